/* SPDX-License-Identifier: MIT */
// The plug-ins loaded through the C interface, reached by handle. A handle
// names a slot of the table and the generation of the load that filled it,
// so a handle kept from an unloaded plug-in, or a value that jek_host_load
// never returned, finds nothing instead of memory that is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/plugin.h"

struct JekHostPlugin;  // never defined: a handle is a slot and a generation

namespace jek::host {

class PluginHandles {
 public:
  // Stores `plugin` and gives the handle that reaches it, never null.
  // Throws std::length_error when every slot is taken, std::bad_alloc.
  JekHostPlugin* Add(std::shared_ptr<const Plugin> plugin);
  // The plug-in of a handle that Add gave and Remove has not taken back;
  // null for any other value. Does not throw.
  std::shared_ptr<const Plugin> Find(const JekHostPlugin* handle) const noexcept;
  // Takes the plug-in out of the table: the handle finds nothing from now on.
  // Null when the handle found nothing. Does not throw.
  std::shared_ptr<const Plugin> Remove(const JekHostPlugin* handle) noexcept;

  // The slots a handle can name, and the generations that tell their loads
  // apart (a generation comes back after 2^20 loads).
  static constexpr uint32_t kSlotBits = 12;
  static constexpr uint32_t kMaxSlots = uint32_t{1} << kSlotBits;

 private:
  struct Slot {
    uint32_t generation = 0;  // 0 while the slot is free
    std::shared_ptr<const Plugin> plugin;
  };
  // The slot a handle names, when its generation is that slot's; null else.
  const Slot* Named(const JekHostPlugin* handle) const noexcept;

  mutable std::mutex lock_;
  std::vector<Slot> slots_;
  uint32_t last_generation_ = 0;
};

}  // namespace jek::host
