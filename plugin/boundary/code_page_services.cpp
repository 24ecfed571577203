// SPDX-License-Identifier: MIT
#include "boundary/code_page_services.h"

#include <cstdint>
#include <string_view>

#include "boundary/windows_api.h"
#include "core/text_ops.h"
#include "core/text_services.h"

namespace jek::boundary {
namespace {

void WindowsLowerCase(char* bytes, uint32_t n) { CharLowerBuffA(bytes, n); }

// The ANSI code page of the thread's locale, or the system's when the locale
// does not name a usable one.
UINT LocaleAnsiCodePage() noexcept {
  char digits[16] = {};
  const int written =
      GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits);
  int32_t code_page = 0;
  // `written` counts the terminating NUL.
  if (written > 1 &&
      TryParseInteger(std::string_view(digits, static_cast<std::size_t>(written - 1)), code_page) &&
      code_page > 0)
    return static_cast<UINT>(code_page);
  return GetACP();
}

void FillLeadBytes(UINT code_page) noexcept {
  LeadByteSet& lead_bytes = ActiveLeadBytes();
  lead_bytes.Clear();
  CPINFO info{};
  if (!GetCPInfo(code_page, &info)) return;
  // Pairs of first and last byte of each range, up to the first 0,0 pair.
  for (int i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
    const BYTE first = info.LeadByte[i];
    const BYTE last = info.LeadByte[i + 1];
    if (first == 0 && last == 0) break;
    lead_bytes.AddRange(first, last);
  }
}

}  // namespace

void InstallCodePageServices() noexcept {
  FillLeadBytes(LocaleAnsiCodePage());
  InstallLowerCaseService(WindowsLowerCase);
}

void RemoveCodePageServices() noexcept {
  InstallLowerCaseService(nullptr);
  ActiveLeadBytes().Clear();
}

}  // namespace jek::boundary
