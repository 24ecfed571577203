/* SPDX-License-Identifier: MIT */
// The records in which a PlaylistReader passes its lines to JEK_PL_In, and
// a PlaylistWriter its paths and titles to JEK_PL_InSave.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host_text.h"

namespace jek::host {

// Two records used in turn, each written over in place while its owner is
// its only holder (RefCount 1), as the string protocol allows, and made
// anew otherwise: the plug-in keeps the record passed before (the reader's
// line in LineText and as its path, the writer's path and title in SavePath
// and SaveTitle), which the turn leaves alone.
class LineRecords {
 public:
  explicit LineRecords(const MemoryFunctions& memory) noexcept
      : memory_(&memory), slots_{Slot{HostText(memory), 0}, Slot{HostText(memory), 0}} {}

  // A value holding `line`, null when it is empty; it stays valid until the
  // call after next. Throws std::bad_alloc.
  char* Hold(std::string_view line);

 private:
  struct Slot {
    HostText text;
    std::size_t capacity;  // the characters its record has room for
  };

  const MemoryFunctions* memory_;
  Slot slots_[2];
  std::size_t next_ = 0;
};

}  // namespace jek::host
