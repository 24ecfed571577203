/* SPDX-License-Identifier: MIT */
// The host's reference-counted 8-bit string and the operations on it.
//
// A value is one pointer-sized word: null for the empty text, otherwise the
// address of the first character of a record laid out as
//
//   -8  int32  RefCount   holders of the record; -1 marks a constant
//   -4  int32  Length     number of characters, at least 1
//    0  bytes  characters (any byte value, 0 included)
//    n  byte   0          terminator, not counted in Length
//
// The block of a record starts at RefCount and is at least Length + 9 bytes
// (abi/string_record.h, the one definition of the layout).
// Every block goes through the routed memory manager (memory_manager.h).
// Reference counts change only by atomic increments and decrements, and
// Assign stores with an atomic exchange, so records may be shared with other
// threads. A variable holding a record owns one reference to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "abi/string_record.h"

namespace jek {

struct HostString {
  char* chars = nullptr;

  explicit operator bool() const noexcept { return chars != nullptr; }
  friend bool operator==(HostString, HostString) = default;
};

static_assert(sizeof(HostString) == sizeof(void*), "a host string value is one word");
static_assert(alignof(HostString) == alignof(void*));

using StringRecordHeader = abi::StringHeader;

// The most parts that one AppendPartsGrowing joins.
inline constexpr std::size_t kMaxJoinParts = 16;

// Bytes a record of n characters needs besides its characters: header and terminator.
inline constexpr int32_t kRecordOverhead = abi::kStringOverhead;

// The header of a record; `s` must not be null.
inline StringRecordHeader* HeaderOf(HostString s) noexcept {
  return reinterpret_cast<StringRecordHeader*>(s.chars - abi::kStringHeaderBytes);
}

// Number of characters of `s`; 0 for null.
inline int32_t LengthOf(HostString s) noexcept { return s ? HeaderOf(s)->Length : 0; }

// The characters of `s` as a byte span; empty for null.
inline std::string_view View(HostString s) noexcept {
  return s ? std::string_view(s.chars, static_cast<std::size_t>(HeaderOf(s)->Length))
           : std::string_view();
}

// The reference count of `s` (atomic read); 0 for null.
int32_t RefCountOf(HostString s) noexcept;

// A constant record: RefCount -1, in read-only storage when declared `static const`.
// It is never counted, changed or freed; storing it copies it.
template <std::size_t N>
struct ConstantRecord {
  int32_t RefCount = abi::kStringConstant;
  int32_t Length = static_cast<int32_t>(N - 1);
  char chars[N] = {};

  static_assert(N >= 2, "a record holds at least one character");

  constexpr explicit ConstantRecord(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  HostString Value() const noexcept { return HostString{const_cast<char*>(chars)}; }
};
static_assert(offsetof(ConstantRecord<2>, chars) == abi::kStringHeaderBytes);

// Adds a reference to `s`; nothing for null or a constant. Never throws.
void Retain(HostString s) noexcept;

// Adds a reference to `s`, a value that a variable of the caller's holds;
// nothing for null or a constant. While that variable is the record's only
// holder (RefCount 1, read with an acquire load) no other thread can reach the
// record, so the count becomes 2 with a plain store; a shared record is
// counted with the bus-locked increment of Retain. Never throws.
void RetainHeld(HostString s) noexcept;

// Empties the variable and gives up its reference, freeing the record when it
// was the last. Throws PluginError(InvalidPointer) when the free is refused.
void Release(HostString* v);

// Releases each variable in turn, all of them even when a free is refused;
// then throws the first refusal, PluginError(InvalidPointer), if there was one.
void ReleaseEvery(std::span<HostString* const> variables);

// The variable holds `s`: a new reference, or a private copy when `s` is a
// constant. The new reference is taken before the old one is given up.
// Throws OutOfMemory (copying a constant) or InvalidPointer (freeing the old).
void Assign(HostString* v, HostString s);

// A new record of `n` characters (undefined until written) with RefCount 1 and
// its terminator in place; null for n <= 0. The caller owns the reference.
// Throws OutOfMemory when the manager has none or n + 9 exceeds the 32-bit range.
HostString Allocate(int64_t n);

// A new record as Allocate(n) makes it, in a block of `block_size` bytes or
// n + 9 when that is more, so that the one who holds it alone can write up to
// block_size - 9 characters into it later. Throws as Allocate, and OutOfMemory
// when block_size exceeds the 32-bit range.
HostString AllocateInBlock(int64_t n, int64_t block_size);

// The variable holds a new record with the bytes of `bytes` (null when empty).
// `bytes` may point into the variable's own old text.
void FromBytes(HostString* v, std::string_view bytes);

// The variable holds `owned`, a reference that the caller hands over (a new
// record, or null), and its old value is given up after. Throws
// PluginError(InvalidPointer) when the old block's free is refused; the
// variable then holds `owned` all the same.
void Adopt(HostString* v, HostString owned);

// The variable holds `s`, a record (RefCount above 0) that it does not hold
// now, with two references taken in one atomic increment of 2: the second is
// the caller's, to hand to another variable with Adopt, before anything can
// throw, in place of a second Assign. The old value is given up after; when
// that throws (InvalidPointer), the second reference is given back first and
// the variable holds `s` all the same.
void AssignTwice(HostString* v, HostString s);

// Appends up to kMaxJoinParts byte spans (each may point into the variable's
// own text) to the variable's text, in a block that grows geometrically. `block_size` is the size
// in bytes of the variable's block when this function made or last grew it, 0 when unknown; it is
// kept up to date. While the record has a single holder and its block has room, the parts are
// written in place without asking the manager. Otherwise the block is resized (single holder) or
// the text copied once into a new record (null, constant or shared); either way to twice its size
// or more, within the 32-bit range, and when the manager has no block that large, to exactly the
// size the text needs. The record ends with its new Length, its terminator and RefCount 1; only
// its block may be larger than Length + 9.
// Throws OutOfMemory (when that exact size fails too) / InvalidPointer; `block_size` then still
// describes the variable's block.
void AppendPartsGrowing(HostString* v, int32_t& block_size,
                        std::initializer_list<std::string_view> parts);

}  // namespace jek
