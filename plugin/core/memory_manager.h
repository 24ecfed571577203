/* SPDX-License-Identifier: MIT */
// The three block operations that every host-string record goes through, and
// the routing that decides which manager serves them.
//
// Inside the plug-in every block is obtained, freed and resized here. Before the
// library has joined the host's shared manager (and after it has left) the
// routing points at a private manager built on the C heap; while joined it
// points at the host's. Nothing here knows what platform it runs on.
#pragma once

#include <cstdint>

namespace jek {

// One memory manager, as plain function pointers so that any side (a C host,
// a test, the platform's shared-manager record) can supply one.
struct MemoryManager {
  // A new block of at least `size` bytes (size >= 1), or null when no memory is left.
  void* (*obtain)(int32_t size);
  // 0 when the block was freed; non-zero when it does not belong to the manager.
  int32_t (*free)(void* block);
  // The block grown or shrunk to `size` bytes (size >= 1), possibly moved, its
  // first bytes kept; null when no memory is left (the old block then stays valid).
  void* (*resize)(void* block, int32_t size);
};

// The manager that serves the plug-in when nothing else is routed: the C heap.
const MemoryManager& PrivateHeapManager() noexcept;

// Routes every later block operation to `manager`, which must outlive the routing.
// Not thread-safe: called only while the library is being loaded or unloaded.
void RouteMemory(const MemoryManager& manager) noexcept;

// The manager that block operations currently go to.
const MemoryManager& RoutedMemory() noexcept;

// A new block of `size` bytes. Gives null without asking the manager for a size
// of 0 or less. Throws PluginError(OutOfMemory) when the manager has no memory
// or when `size` is beyond the signed 32-bit range.
void* ObtainBlock(int64_t size);

// Frees `block` (null is ignored). Throws PluginError(InvalidPointer) when the
// manager refuses it.
void FreeBlock(void* block);

// Resizes `block` to `size` bytes, possibly moving it. A null block is obtained
// anew; a size of 0 or less frees the block and gives null. Throws
// PluginError(OutOfMemory) when the manager has no memory (the old block then
// stays valid) or when `size` is beyond the signed 32-bit range.
void* ResizeBlock(void* block, int64_t size);

}  // namespace jek
