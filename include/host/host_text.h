/* SPDX-License-Identifier: MIT */
// The host's side of the shared string records: making them, reading the
// plug-in's results in place, and owning references.
//
// A value is the address of the first character (char*), null for the empty
// text; RefCount lies 8 bytes and Length 4 bytes before it, a 0 byte after the
// characters. Counts change only by atomic increments and decrements.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/memory_functions.h"
#include "host/unique_resource.h"

namespace jek::host {

// The characters of a value, read in place; empty for null. Never throws.
std::string_view TextOf(const char* value) noexcept;

// Whether `value` is null or a record that can be read whole: its RefCount
// and Length words, Length characters (Length not negative) and the byte
// after them lie in readable memory. For a text that a plug-in handed out,
// before the host reads it: reads the two words and one byte a page under a
// structured-exception guard, never the characters one by one. Never
// throws.
bool IsReadableText(const char* value) noexcept;

// The same reads as IsReadableText without a guard of its own, for code that
// runs inside a structured-exception guard that catches every exception: a
// record in unreadable memory faults there. Returns false for a record that
// cannot be whole (Length negative, or its end past the address space), true
// for null and a whole record.
bool ProbeText(const char* value) noexcept;

// The RefCount of a value (atomic read); 0 for null, -1 for a constant.
int32_t RefCountOf(const char* value) noexcept;

// The start of the record's block (its RefCount word); null for null.
const void* BlockOf(const char* value) noexcept;

// A host variable holding a string value: it owns one reference to the record
// it holds (none for null or a constant) and gives it up when it goes. Its
// address (Var()) is what an exported function's output argument takes.
class HostText {
 public:
  // A null variable whose records are freed through `memory`.
  explicit HostText(const MemoryFunctions& memory) noexcept : memory_(&memory) {}
  // A variable holding a new record with `bytes` and RefCount 1 (null when
  // `bytes` is empty). Throws std::bad_alloc when the manager has no block.
  HostText(const MemoryFunctions& memory, std::string_view bytes);
  HostText(HostText&& other) noexcept;
  HostText& operator=(HostText&& other) noexcept;
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  ~HostText() { Reset(); }

  char* Get() const noexcept { return value_; }
  // The variable's address, for an output argument. It must keep holding a
  // valid value (null, a constant or a record) for as long as this lives.
  char** Var() noexcept { return &value_; }
  std::string_view View() const noexcept { return TextOf(value_); }
  int32_t RefCount() const noexcept { return RefCountOf(value_); }

  // A second variable holding the same record: one more reference.
  HostText Share() const noexcept;
  // Gives up the reference now and leaves the variable null. Returns false
  // when the manager refused to free the last reference's block.
  bool Reset() noexcept;

 private:
  const MemoryFunctions* memory_;
  char* value_ = nullptr;
};

// A constant record (RefCount -1) with `bytes`, in a read-only page of its
// own, so that any write to it faults. Throws std::invalid_argument for empty
// `bytes` (a record has at least one character) and std::bad_alloc when no
// page can be had.
class HostConstant {
 public:
  explicit HostConstant(std::string_view bytes);
  HostConstant(const HostConstant&) = delete;
  HostConstant& operator=(const HostConstant&) = delete;
  ~HostConstant();

  char* Get() const noexcept { return value_; }
  std::string_view View() const noexcept { return TextOf(value_); }

 private:
  UniquePages page_;
  char* value_;
};

}  // namespace jek::host
