// SPDX-License-Identifier: MIT
#include "core/host_string.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>

#include "core/byte_copy.h"
#include "core/errors.h"
#include "core/memory_manager.h"

namespace jek {
namespace {

constexpr int64_t kLongestText = std::numeric_limits<int32_t>::max() - kRecordOverhead;

std::atomic_ref<int32_t> CountOf(HostString s) noexcept {
  return std::atomic_ref<int32_t>(HeaderOf(s)->RefCount);
}

// Stores `s` in the variable with one atomic exchange and yields the old value.
HostString Exchange(HostString* v, HostString s) noexcept {
  return HostString{std::atomic_ref<char*>(v->chars).exchange(s.chars, std::memory_order_acq_rel)};
}

// Stores `s` in a variable that no other thread writes, yielding the old value.
// Only Assign needs the exchange to be one atomic step.
HostString Replace(HostString* v, HostString s) noexcept {
  std::atomic_ref<char*> var(v->chars);
  const HostString old{var.load(std::memory_order_relaxed)};
  var.store(s.chars, std::memory_order_release);
  return old;
}

// Frees the block of a record whose last reference is given up. Kept out of
// line so that what leads to it stays small enough to be inlined.
[[gnu::noinline]] void FreeRecord(HostString last) { FreeBlock(HeaderOf(last)); }

// Gives up one reference of a value that has already left its variable.
void GiveUp(HostString old) {
  if (!old) return;
  auto count = CountOf(old);
  const int32_t holders = count.load(std::memory_order_acquire);
  if (holders < 1) return;  // a constant
  // The last holder frees at once: with no other reference left, nobody can
  // take a new one, so the bus-locked decrement would change nothing anyone sees.
  if (holders == 1 || count.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeRecord(old);
}

// A record of n >= 1 characters in a new block of `block_size` >= n + 9 bytes.
HostString NewRecord(int64_t n, int64_t block_size) {
  auto* header = static_cast<StringRecordHeader*>(ObtainBlock(block_size));
  // ObtainBlock gives null only for a size below 1, never asked for here;
  // saying so lets the optimiser see across it that the block is there.
  if (header == nullptr) RaiseOutOfMemory();
  char* chars = reinterpret_cast<char*>(header + 1);
  chars[n] = '\0';
  header->RefCount = 1;
  header->Length = static_cast<int32_t>(n);
  return HostString{chars};
}

HostString CopyOf(std::string_view bytes) {
  HostString fresh = Allocate(static_cast<int64_t>(bytes.size()));
  if (fresh) CopyDistinct(fresh.chars, bytes.data(), bytes.size());
  return fresh;
}

bool PointsInto(std::string_view part, HostString s) noexcept {
  if (!s || part.empty()) return false;
  const char* begin = s.chars;
  const char* end = s.chars + LengthOf(s);
  // Compare addresses as integers: the part may come from an unrelated object.
  auto p = reinterpret_cast<uintptr_t>(part.data());
  return p >= reinterpret_cast<uintptr_t>(begin) && p < reinterpret_cast<uintptr_t>(end);
}

// Copies n bytes to `out` from a source that does not overlap them. Short
// parts (a comma, a line break, a number) are copied inline: a library call
// would cost more than the copy.
void CopyBytes(char* out, const char* from, std::size_t n) noexcept {
  if (n > 16) {
    CopyDistinct(out, from, n);
  } else if (n >= 8) {  // two words that may overlap in the middle
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  }
}

}  // namespace

int32_t RefCountOf(HostString s) noexcept {
  return s ? CountOf(s).load(std::memory_order_acquire) : 0;
}

void Retain(HostString s) noexcept {
  if (!s) return;
  auto count = CountOf(s);
  if (count.load(std::memory_order_relaxed) < 0) return;
  count.fetch_add(1, std::memory_order_relaxed);
}

void Release(HostString* v) {
  if (!*v) return;
  GiveUp(Replace(v, HostString{}));
}

void ReleaseEvery(std::span<HostString* const> variables) {
  std::exception_ptr first_refusal;
  for (HostString* v : variables) {
    try {
      Release(v);
    } catch (...) {
      if (!first_refusal) first_refusal = std::current_exception();
    }
  }
  if (first_refusal) std::rethrow_exception(first_refusal);
}

void RetainHeld(HostString s) noexcept {
  if (!s) return;
  auto count = CountOf(s);
  // Count 1 is the caller's variable alone: nobody else holds a reference
  // through which to change the count while it is set.
  const int32_t holders = count.load(std::memory_order_acquire);
  if (holders == 1) {
    count.store(2, std::memory_order_relaxed);
  } else if (holders > 1) {
    count.fetch_add(1, std::memory_order_relaxed);
  }
}

namespace {

// What Assign does besides a new reference to a record: a constant copied,
// the empty text stored, a variable that holds the record already.
[[gnu::noinline]] void AssignOtherwise(HostString* v, HostString s) {
  // The variable already holds this reference (or both are empty): taking a
  // new one and giving up the old would leave everything as it is.
  if (*v == s && (!s || CountOf(s).load(std::memory_order_relaxed) > 0)) return;
  if (s) {
    if (CountOf(s).load(std::memory_order_relaxed) < 0) {
      s = CopyOf(View(s));
    } else {
      CountOf(s).fetch_add(1, std::memory_order_relaxed);
    }
  }
  GiveUp(Exchange(v, s));
}

}  // namespace

void Assign(HostString* v, HostString s) {
  // The common case, small enough to be inlined into its callers: another
  // record than the one the variable holds, not a constant.
  if (s && *v != s && CountOf(s).load(std::memory_order_relaxed) > 0) {
    CountOf(s).fetch_add(1, std::memory_order_relaxed);
    GiveUp(Exchange(v, s));
    return;
  }
  AssignOtherwise(v, s);
}

void AssignTwice(HostString* v, HostString s) {
  auto count = CountOf(s);
  count.fetch_add(2, std::memory_order_relaxed);
  try {
    GiveUp(Replace(v, s));
  } catch (...) {
    // The variable holds one of the two references, so this never frees.
    count.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
}

HostString Allocate(int64_t n) {
  if (n <= 0) return {};
  if (n > kLongestText) RaiseOutOfMemory();
  return NewRecord(n, n + kRecordOverhead);
}

HostString AllocateInBlock(int64_t n, int64_t block_size) {
  if (n <= 0) return {};
  if (n > kLongestText) RaiseOutOfMemory();
  return NewRecord(n, std::max(block_size, n + kRecordOverhead));
}

void FromBytes(HostString* v, std::string_view bytes) { Adopt(v, CopyOf(bytes)); }

void Adopt(HostString* v, HostString owned) { GiveUp(Replace(v, owned)); }

namespace {

// Parts that lie inside the variable's own text are found again by offset,
// since making room may move or copy that text.
class PartOrigins {
 public:
  PartOrigins(std::initializer_list<std::string_view> parts, HostString own) noexcept {
    std::size_t i = 0;
    for (std::string_view part : parts) {
      own_offset_[i] = PointsInto(part, own) ? part.data() - own.chars : -1;
      if (++i == kMaxJoinParts) break;
    }
  }

  // Copies the parts behind the first `start` characters of `now`, the
  // variable's text after making room.
  void WriteBehind(std::initializer_list<std::string_view> parts, HostString now,
                   int64_t start) const noexcept {
    char* out = now.chars + start;
    std::size_t i = 0;
    for (std::string_view part : parts) {
      const bool own = i < kMaxJoinParts && own_offset_[i] >= 0;
      const char* from = own ? now.chars + own_offset_[i] : part.data();
      CopyBytes(out, from, part.size());
      out += part.size();
      ++i;
    }
  }

 private:
  ptrdiff_t own_offset_[kMaxJoinParts];
};

int64_t AddedLength(std::initializer_list<std::string_view> parts) noexcept {
  int64_t added = 0;
  for (std::string_view part : parts) added += static_cast<int64_t>(part.size());
  return added;
}

// The block size to grow to: at least `needed`, twice `current` (as
// std::string grows: each byte is copied about once in all), never beyond the
// 32-bit range.
int64_t GrownBlockSize(int64_t current, int64_t needed) noexcept {
  constexpr int64_t kLargestBlock = std::numeric_limits<int32_t>::max();
  return std::min(std::max(needed, 2 * current), kLargestBlock);
}

}  // namespace

void AppendPartsGrowing(HostString* v, int32_t& block_size,
                        std::initializer_list<std::string_view> parts) {
  const HostString before = *v;
  if (!before) block_size = 0;
  const int64_t start = LengthOf(before);
  const int64_t total = start + AddedLength(parts);
  if (total == start) return;
  if (total > kLongestText) RaiseOutOfMemory();
  const int64_t needed = total + kRecordOverhead;

  const bool single_holder = before && CountOf(before).load(std::memory_order_acquire) == 1;
  // A size that cannot hold the record describes some other block: unknown.
  const bool size_known = single_holder && block_size >= start + kRecordOverhead;
  if (size_known && block_size >= needed) {
    // Room behind the text: nothing moves, so every part is read where it is.
    HeaderOf(before)->Length = static_cast<int32_t>(total);
    before.chars[total] = '\0';
    char* out = before.chars + start;
    for (std::string_view part : parts) {
      CopyBytes(out, part.data(), part.size());
      out += part.size();
    }
    return;
  }

  const PartOrigins origins(parts, before);
  int64_t size = GrownBlockSize(size_known ? block_size : start + kRecordOverhead, needed);
  // The larger block is asked for first; when the manager has none of that
  // size, exactly what the text needs is asked for once more (a failed
  // request leaves everything as it was).
  auto obtain = [&](auto&& request) {
    try {
      return request(size);
    } catch (const PluginError& error) {
      if (error.Kind() != ErrorKind::OutOfMemory || size == needed) throw;
      size = needed;
      return request(size);
    }
  };
  if (!single_holder) {
    // Copy on write: a shared record or a constant stays as its holders see
    // it. The new record is complete before the old value is given up.
    HostString fresh = obtain([&](int64_t n) { return NewRecord(total, n); });
    if (start > 0) std::memcpy(fresh.chars, before.chars, static_cast<std::size_t>(start));
    origins.WriteBehind(parts, fresh, start);
    block_size = static_cast<int32_t>(size);
    GiveUp(Replace(v, fresh));
    return;
  }
  auto* header = static_cast<StringRecordHeader*>(
      obtain([&](int64_t n) { return ResizeBlock(HeaderOf(before), n); }));
  v->chars = reinterpret_cast<char*>(header + 1);
  block_size = static_cast<int32_t>(size);
  header->Length = static_cast<int32_t>(total);
  v->chars[total] = '\0';
  origins.WriteBehind(parts, *v, start);
}

}  // namespace jek
