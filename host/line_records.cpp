// SPDX-License-Identifier: MIT
#include "host/line_records.h"

#include <cstdint>
#include <cstring>

#include "abi/string_record.h"
#include "util/byte_scan.h"

namespace jek::host {
namespace {

// The room a record is made with at least, enough for most lines; and the
// most that a record keeps for later lines, so that one long line does not
// hold its block to the end of the playlist.
constexpr std::size_t kLeastRoom = 256;
constexpr std::size_t kMostKept = std::size_t{64} << 10;

// The bytes a record of kLeastRoom characters is made from before the
// line is written into it.
constexpr char kBlankRoom[kLeastRoom] = {};

}  // namespace

char* LineRecords::Hold(std::string_view line) {
  if (line.empty()) return nullptr;
  Slot& slot = slots_[next_];
  next_ ^= 1;
  const bool fits =
      line.size() <= slot.capacity && (slot.capacity <= kMostKept || line.size() > kMostKept / 2);
  if (!fits || slot.text.RefCount() != 1) {
    slot.text.Reset();
    if (line.size() <= kLeastRoom) {
      slot.text = HostText(*memory_, std::string_view(kBlankRoom, kLeastRoom));
      slot.capacity = kLeastRoom;
    } else {
      slot.text = HostText(*memory_, line);
      slot.capacity = line.size();
      return slot.text.Get();
    }
  }
  // The reader alone holds the record: no other side reads it meanwhile.
  char* const value = slot.text.Get();
  util::CopyBytes(value, line.data(), line.size());
  value[line.size()] = '\0';
  const auto length = static_cast<int32_t>(line.size());
  std::memcpy(value + abi::kStringLengthOffset, &length, sizeof length);
  return value;
}

}  // namespace jek::host
