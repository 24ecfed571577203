/* SPDX-License-Identifier: MIT */
// The references an exported function holds on its text arguments.
#pragma once

#include <concepts>
#include <cstddef>

#include "core/host_string.h"

namespace jek::boundary {
namespace detail {

// Holds one reference on each text argument for the length of a call: taken
// first to last when constructed, given up first to last by GiveUp on the
// normal return, or by the destructor while an error unwinds. Used only
// through CallHolding, which makes the call to GiveUp.
//
// The two paths are told apart by the call to GiveUp rather than by asking
// the runtime whether an exception is in flight: that question is a
// thread-local lookup, paid twice on every call.
template <std::size_t N>
class HeldArguments {
 public:
  // Takes a reference on each text, in order (a constant is held as it is). Never throws.
  template <std::same_as<HostString>... Texts>
  requires(sizeof...(Texts) == N) explicit HeldArguments(Texts... texts) noexcept
      : held_{texts...} {
    for (HostString text : held_) Retain(text);
  }

  HeldArguments(const HeldArguments&) = delete;
  HeldArguments& operator=(const HeldArguments&) = delete;

  // Gives up every reference, first to last, on the normal return. Throws the
  // first refused free (InvalidPointer) after all have been given up.
  void GiveUp() {
    HostString* variables[N];
    for (std::size_t i = 0; i < N; ++i) variables[i] = &held_[i];
    ReleaseEvery(variables);
  }

  // Gives up what GiveUp did not, first to last: the error already on its way
  // out is the one the host sees, so a refused free is not reported. Never throws.
  ~HeldArguments() {
    try {
      GiveUp();
    } catch (...) {
    }
  }

 private:
  HostString held_[N];
};

}  // namespace detail

// Runs body() holding one reference on each of `texts` for its length, so
// that a text the body replaces in the plug-in's state stays valid until the
// body is done. The references are given up on either path: when body()
// returns, and a refused free then throws InvalidPointer (after every
// reference is given up); and while an error of body() unwinds, which is the
// error that leaves (a refused free is not reported then).
template <class Body, std::same_as<HostString>... Texts>
void CallHolding(Body&& body, Texts... texts) {
  detail::HeldArguments<sizeof...(Texts)> held(texts...);
  body();
  held.GiveUp();
}

}  // namespace jek::boundary
