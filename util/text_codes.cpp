// SPDX-License-Identifier: MIT
#include "util/text_codes.h"

#include "util/windows_api.h"

namespace jek::util {
namespace {

int Length(std::size_t size) { return static_cast<int>(size); }

}  // namespace

std::wstring Widen(std::string_view bytes, uint32_t code_page) {
  // Windows treats a source length of zero as an error, so an empty text is answered here.
  if (bytes.empty()) return {};
  const int length =
      MultiByteToWideChar(code_page, 0, bytes.data(), Length(bytes.size()), nullptr, 0);
  // The source length is given explicitly, so the count includes no terminating zero.
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), Length(bytes.size()), wide.data(), length);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), Length(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), Length(wide.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

std::string ToUtf8(std::string_view bytes, uint32_t code_page) {
  return WideToUtf8(Widen(bytes, code_page));
}

std::wstring Utf8ToWide(std::string_view utf8) { return Widen(utf8, CP_UTF8); }

// WideCharToMultiByte into CP_ACP without best-fit mapping.
std::string WideToAnsiReplacing(std::wstring_view wide, bool* replaced) {
  if (wide.empty()) return {};
  BOOL used_default = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                         Length(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length), '\0');
  // The flags match those of the measuring call, so the text fits the length found there; only
  // this call reports used_default.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), Length(wide.size()), ansi.data(),
                      length, nullptr, &used_default);
  *replaced = used_default != FALSE;
  // A code page may give a character a replacement of its own without
  // reporting it; a round trip shows that too.
  if (!*replaced && Widen(ansi, CP_ACP) != wide) *replaced = true;
  return ansi;
}

uint32_t AnsiCodePage() noexcept { return GetACP(); }

}  // namespace jek::util
