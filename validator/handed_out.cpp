// SPDX-License-Identifier: MIT
#include "validator/handed_out.h"

#include "host/host_text.h"
#include "host/plugin_exports.h"
#include "host/seh_guard.h"
#include "host/windows_api.h"
#include "util/hex.h"
#include "validator/string_value.h"

namespace jek::validator {
namespace {

struct BusyQuestion {
  const void* block;
  bool busy = false;
};

void AskProcessHeap(void* context) noexcept {
  auto* question = static_cast<BusyQuestion*>(context);
  question->busy = HeapValidate(GetProcessHeap(), 0, question->block) != FALSE;
}

// Whether the process heap holds `block` as a block in use: the one manager
// that lets the validator tell a freed block from a held one.
bool BusyInProcessHeap(const void* block) noexcept {
  BusyQuestion question{block};
  host::CaughtException caught;
  return !host::RunGuarded(&AskProcessHeap, &question, host::kEveryException, &caught) &&
         question.busy;
}

}  // namespace

void HandedOut::Add(const char* value, std::size_t index) {
  // A record the plug-in has just stored: readable, and never a constant ([S6]).
  const auto* header = reinterpret_cast<const int32_t*>(value - 8);
  if (header[0] < 1) return;
  texts_.insert_or_assign(value, Text{index, header[1]});
}

void HandedOut::Released(const char* value, int32_t ref_count) {
  if (ref_count == 1 && !texts_.empty()) texts_.erase(value);
}

const char* HandedOut::HandedOutBy(const char* value) const {
  const auto found = texts_.find(value);
  return found == texts_.end() ? nullptr : host::kExportTable[found->second.index].name;
}

std::vector<std::string> HandedOut::StillHeld(std::size_t most, std::size_t* count) const {
  std::vector<std::string> held;
  *count = 0;
  for (const auto& [value, text] : texts_) {
    const std::optional<RecordHeader> header = ReadHeader(value);
    if (!header || header->ref_count < 1 || header->ref_count > kMostHolders ||
        header->length != text.length || !host::IsReadableText(value) ||
        !BusyInProcessHeap(value - 8)) {
      continue;
    }
    ++*count;
    if (held.size() < most) {
      held.push_back(util::HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value))) +
                     " (" + host::kExportTable[text.index].name + ", " +
                     std::to_string(text.length) + " characters, RefCount " +
                     std::to_string(header->ref_count) + ")");
    }
  }
  return held;
}

}  // namespace jek::validator
