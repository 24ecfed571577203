// SPDX-License-Identifier: MIT
#include "util/exception_codes.h"

#include "abi/shared_abi.h"
#include "util/hex.h"

namespace jek::util {

// Puts exception codes into words: a switch hands out string literals, which need neither heap nor
// freeing, and ExceptionCodeText joins the phrase to the hex code.
const char* ExceptionMeaning(uint32_t code) noexcept {
  switch (code) {
    case 0xC0000005:
      return "an access violation";
    case 0xC0000374:
      return "a corrupted heap";
    case 0xC0000409:
      return "a stack buffer overrun";
    case 0xC00000FD:
      return "a stack overflow";
    case 0xC0000094:
      return "an integer division by zero";
    case 0xC000001D:
      return "an illegal instruction";
    case 0x80000003:
      return "a breakpoint";
    case abi::kErrorExceptionCode:
      return "the plug-in's error exception, raised where no call was guarded";
    default:
      return "";
  }
}

std::string ExceptionCodeText(uint32_t code) {
  // An unknown code gives an empty string, not null, and the brackets are then left out.
  const std::string meaning = ExceptionMeaning(code);
  return HexCode(code) + (meaning.empty() ? "" : " (" + meaning + ")");
}

}  // namespace jek::util
