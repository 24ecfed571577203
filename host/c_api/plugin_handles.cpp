// SPDX-License-Identifier: MIT
#include "host/c_api/plugin_handles.h"

#include <stdexcept>
#include <utility>

namespace jek::host {
namespace {

// With kSlotBits at 12, the low 12 bits of a handle (0xFFF) are the slot index and the 20 bits
// above them the generation.
constexpr uint32_t kSlotMask = PluginHandles::kMaxSlots - 1;
constexpr uint32_t kGenerationMask = (uint32_t{1} << (32 - PluginHandles::kSlotBits)) - 1;

uint32_t Value(const JekHostPlugin* handle) noexcept {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace

// Reuses the lowest free slot and grows the table only when none is free. A throw leaves the table
// and last_generation_ as they were.
JekHostPlugin* PluginHandles::Add(std::shared_ptr<const Plugin> plugin) {
  const std::lock_guard<std::mutex> held(lock_);
  std::size_t index = 0;
  while (index < slots_.size() && slots_[index].generation != 0) ++index;
  if (index == slots_.size()) {
    if (slots_.size() == kMaxSlots) throw std::length_error("too many plug-ins loaded at once");
    slots_.emplace_back();
  }
  last_generation_ = (last_generation_ & kGenerationMask) + 1;
  // After 0xFFFFF the sum is 0x100000, which no longer fits in 20 bits, so counting restarts at 1.
  if (last_generation_ > kGenerationMask) last_generation_ = 1;  // never 0: 0 marks a free slot
  slots_[index] = Slot{last_generation_, std::move(plugin)};
  // Generation 3 in slot 5 gives 0x3005. As the generation is at least 1, even slot 0 yields a
  // non-null handle.
  const uint32_t value = last_generation_ << kSlotBits | static_cast<uint32_t>(index);
  // A handle is a number that the C caller keeps as an opaque pointer.
  return reinterpret_cast<JekHostPlugin*>(uintptr_t{value});  // NOLINT(performance-no-int-to-ptr)
}

// The caller must hold lock_ and use the result only while holding it, since Add may reallocate
// slots_.
const PluginHandles::Slot* PluginHandles::Named(const JekHostPlugin* handle) const noexcept {
  const uint32_t value = Value(handle);
  const uint32_t index = value & kSlotMask;
  const uint32_t generation = value >> kSlotBits;
  // A free slot has generation 0, so without the second test a null handle would match a free slot
  // 0.
  if (index >= slots_.size() || generation == 0) return nullptr;
  const Slot& slot = slots_[index];
  return slot.generation == generation ? &slot : nullptr;
}

std::shared_ptr<const Plugin> PluginHandles::Find(const JekHostPlugin* handle) const noexcept {
  const std::lock_guard<std::mutex> held(lock_);
  const Slot* slot = Named(handle);
  // The copy is made under the lock, so the caller's reference keeps the plug-in alive even if
  // another thread removes it next.
  return slot != nullptr ? slot->plugin : nullptr;
}

std::shared_ptr<const Plugin> PluginHandles::Remove(const JekHostPlugin* handle) noexcept {
  const std::lock_guard<std::mutex> held(lock_);
  const Slot* named = Named(handle);
  if (named == nullptr) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(named - slots_.data())];
  slot.generation = 0;
  // Hands the table's reference to the caller, so a final release runs the plug-in's destructor
  // after lock_ is given up.
  return std::exchange(slot.plugin, nullptr);
}

}  // namespace jek::host
