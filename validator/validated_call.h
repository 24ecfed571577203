/* SPDX-License-Identifier: MIT */
// One validated call: the call claimed as the only one running, each
// argument checked, then passed on to the real plug-in word for word, and
// the records it stored in the host's variables noted.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "validator/one_call.h"
#include "validator/validator_state.h"

namespace jek::validator {

// Checks a text argument ([H3]); stops the process when it is no string value.
void CheckText(std::size_t index, std::size_t slot, const char* value, uint32_t caller) noexcept;
// Checks an output argument ([H2]) and returns the value its variable holds;
// stops the process when the variable cannot be read or holds no string value.
char* CheckOut(std::size_t index, std::size_t slot, char** out, uint32_t caller) noexcept;
// After the call: notes the record the call stored in the variable, when it
// stored another than `before`.
void NoteOut(std::size_t index, char** out, const char* before) noexcept;

namespace detail {

template <class A>
inline constexpr bool kIsText = std::is_same_v<A, char*>;
template <class A>
inline constexpr bool kIsOut = std::is_same_v<A, char**>;

template <std::size_t Index, class... A, std::size_t... I>
void CheckArguments([[maybe_unused]] const uint32_t* words, [[maybe_unused]] uint32_t caller,
                    [[maybe_unused]] char** before, std::index_sequence<I...>) noexcept {
  [[maybe_unused]] const auto check = [&]<class T>(std::size_t slot, uint32_t word) {
    if constexpr (kIsText<T>) {
      CheckText(Index, slot, std::bit_cast<char*>(word), caller);
    } else if constexpr (kIsOut<T>) {
      *before = CheckOut(Index, slot, std::bit_cast<char**>(word), caller);
    }
  };
  (check.template operator()<A>(I, words[I]), ...);
}

template <std::size_t Index, class... A, std::size_t... I>
void NoteOutputs([[maybe_unused]] const uint32_t* words, [[maybe_unused]] const char* before,
                 std::index_sequence<I...>) noexcept {
  [[maybe_unused]] const auto note = [&]<class T>(uint32_t word) {
    if constexpr (kIsOut<T>) NoteOut(Index, std::bit_cast<char**>(word), before);
  };
  (note.template operator()<A>(words[I]), ...);
}

template <class R, class... A, std::size_t... I>
R CallReal(void* function, [[maybe_unused]] const uint32_t* words, std::index_sequence<I...>) {
  const auto real = reinterpret_cast<R(__stdcall*)(A...)>(function);
  return real(std::bit_cast<A>(words[I])...);
}

}  // namespace detail

// The export `Index` of kExportTable, whose type `tag` gives, called with
// the argument slots `words` from the host's return address `caller`.
template <std::size_t Index, class R, class... A>
R ValidatedCall(R(__stdcall*)(A...) /*tag*/, const uint32_t* words, uint32_t caller) {
  using Slots = std::index_sequence_for<A...>;
  CallFrame frame;
  BeginCall(frame, Index, caller);
  EnsureReady(caller);
  char* before = nullptr;
  detail::CheckArguments<Index, A...>(words, caller, &before, Slots{});
  void* real = State().functions[Index];
  if constexpr (std::is_void_v<R>) {
    detail::CallReal<R, A...>(real, words, Slots{});
    detail::NoteOutputs<Index, A...>(words, before, Slots{});
    EndCall(frame);
  } else {
    const R result = detail::CallReal<R, A...>(real, words, Slots{});
    EndCall(frame);
    return result;
  }
}

}  // namespace jek::validator
