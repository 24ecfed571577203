// The references an exported function holds on its text arguments.
#pragma once

#include <concepts>
#include <cstddef>
#include <exception>

#include "core/host_string.h"

namespace jek::boundary {

// Holds one reference on each text argument for the length of a call: taken
// first to last when constructed, given up first to last when destroyed, on
// a normal return and while an error unwinds alike.
template <std::size_t N>
class HeldArguments {
 public:
  // Takes a reference on each text, in order (a constant is held as it is). Never throws.
  template <std::same_as<HostString>... Texts>
  requires(sizeof...(Texts) == N) explicit HeldArguments(Texts... texts) noexcept
      : held_{ScopedText::Retained(texts)...} {}

  HeldArguments(const HeldArguments&) = delete;
  HeldArguments& operator=(const HeldArguments&) = delete;

  // Gives up every reference, first to last. Throws the first refused free
  // (InvalidPointer) after all have been given up, unless another error is
  // already unwinding, which then wins.
  ~HeldArguments() noexcept(false) {
    const bool unwinding = std::uncaught_exceptions() > uncaught_;
    std::exception_ptr refused;
    for (ScopedText& text : held_) {
      try {
        Release(text.Var());
      } catch (...) {
        if (!refused) refused = std::current_exception();
      }
    }
    if (refused && !unwinding) std::rethrow_exception(refused);
  }

 private:
  // Emptied by the destructor above, so their own destructors find nothing to do.
  ScopedText held_[N];
  int uncaught_ = std::uncaught_exceptions();
};

template <std::same_as<HostString>... Texts>
HeldArguments(Texts...) -> HeldArguments<sizeof...(Texts)>;

}  // namespace jek::boundary
