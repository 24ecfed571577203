// SPDX-License-Identifier: MIT
#include "identity/identity_texts.h"

#include "identity/identity_config.h"

namespace jek {
namespace {

// Two carriage returns without a line feed: one ends the line, the other leaves a blank one. It
// has to be a macro, since only literals join with their neighbours at compile time.
#define JEK_PARAGRAPH_BREAK "\r\r"
#define JEK_CONTACT_BORDER "|||||***************M3U***************|||||"

const ConstantRecord kPluginDescription("Velmora PlayList {Winamp M3U ver. 1.0}");
const ConstantRecord kPattern("*.M3U");
const ConstantRecord kDescription("Winamp PlayList");

const ConstantRecord kCredits(JEK_TRADEMARK_LINE JEK_PARAGRAPH_BREAK                 //
                                  JEK_COPYRIGHT_LINE JEK_PARAGRAPH_BREAK             //
                              "Library Velmora PlayList Plugin" JEK_PARAGRAPH_BREAK  //
                              "Version 1.0");

// Windows-1251: "Поддержка списков воспроизведения: M3U", "Сайт разработчика: ",
// "Электронная почта: ".
const ConstantRecord kContact(
    JEK_CONTACT_BORDER JEK_PARAGRAPH_BREAK
    "\xcf\xee\xe4\xe4\xe5\xf0\xe6\xea\xe0\x20\xf1\xef\xe8\xf1\xea\xee\xe2\x20\xe2\xee\xf1\xef"
    "\xf0\xee\xe8\xe7\xe2\xe5\xe4\xe5\xed\xe8\xff\x3a\x20\x4d\x33\x55" JEK_PARAGRAPH_BREAK
    "\xd1\xe0\xe9\xf2\x20\xf0\xe0\xe7\xf0\xe0\xe1\xee\xf2\xf7\xe8\xea\xe0\x3a\x20" JEK_WEB_SITE
        JEK_PARAGRAPH_BREAK
    "\xdd\xeb\xe5\xea\xf2\xf0\xee\xed\xed\xe0\xff\x20\xef\xee\xf7\xf2\xe0\x3a\x20" JEK_EMAIL
        JEK_PARAGRAPH_BREAK JEK_CONTACT_BORDER);

#undef JEK_CONTACT_BORDER
#undef JEK_PARAGRAPH_BREAK

// The mask drops the upper 24 bits: 0x101 gives 1 and passes, 0x100 gives 0 and fails.
constexpr bool IsFirstFormat(uint32_t format) noexcept { return (format & 0xFFu) == 1; }

}  // namespace

std::string_view PluginDescriptionText() noexcept { return View(kPluginDescription.Value()); }
std::string_view FormatPatternText() noexcept { return View(kPattern.Value()); }
std::string_view FormatDescriptionText() noexcept { return View(kDescription.Value()); }
std::string_view CreditsText() noexcept { return View(kCredits.Value()); }
std::string_view ContactText() noexcept { return View(kContact.Value()); }

// Assign copies a constant instead of sharing it, so this can throw OutOfMemory where the view
// functions cannot.
void StorePluginDescription(HostString* out) { Assign(out, kPluginDescription.Value()); }
void StoreCredits(HostString* out) { Assign(out, kCredits.Value()); }
void StoreContact(HostString* out) { Assign(out, kContact.Value()); }

void StoreFormatPattern(HostString* out, uint32_t format) {
  // For format 2, say, the old text stays and is not released, so the caller must not take a
  // non-empty variable as a sign of success.
  if (IsFirstFormat(format)) Assign(out, kPattern.Value());
}

void StoreFormatDescription(HostString* out, uint32_t format) {
  if (IsFirstFormat(format)) Assign(out, kDescription.Value());
}

}  // namespace jek
