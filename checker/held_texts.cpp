// SPDX-License-Identifier: MIT
#include "checker/held_texts.h"

namespace jek::check {

std::string RecordFault(const char* value) {
  if (value == nullptr) return "";
  const void* block = host::BlockOf(value);
  const int32_t size = CheckMemory::Instance().BlockSize(block);
  // Comes before any read through the record: its Length and RefCount mean something only in a
  // live block.
  if (size == 0) return "is no live block of the host's manager";
  const auto length = static_cast<int32_t>(host::TextOf(value).size());
  if (length < 1) return "has Length " + std::to_string(length);
  // Nine bytes go to the header and the zero byte, so a text of 4 bytes needs a block of at least
  // 13. This must hold before value[length] is read below.
  if (size - 9 < length) {
    return "has Length " + std::to_string(length) + " in a block of " + std::to_string(size) +
           " bytes";
  }
  if (host::RefCountOf(value) < 1) return "has RefCount " + std::to_string(host::RefCountOf(value));
  if (value[length] != '\0') {
    return "has no zero byte after its " + std::to_string(length) + " bytes";
  }
  return "";
}

std::string HeldTexts::Hold(host::HostText text, const std::string& label) {
  const std::string fault = RecordFault(text.Get());
  c_.Expect(Rule::S2, fault.empty(), label + " " + fault);
  // Copied before the record is moved into held_, so that later comparisons have bytes the plug-in
  // cannot reach.
  std::string bytes(text.View());
  held_.push_back({std::move(text), bytes, label});
  return bytes;
}

void HeldTexts::ExpectUnchanged(Rule rule, const std::string& when) const {
  for (const Held& h : held_) {
    c_.ExpectText(rule, h.text.View(), h.bytes, h.label + ", " + when);
    // A null value is the empty text and has no zero byte to look at.
    const char* value = h.text.Get();
    c_.Expect(rule, value == nullptr || value[h.bytes.size()] == '\0',
              h.label + ", " + when + ": its zero byte is gone");
  }
}

}  // namespace jek::check
