/*
 * Keeps reference-counted text records, where a HostString points at the first character, just
 * behind the record's header, and empty text is a null pointer. Changing a variable mostly means
 * storing the new value and then giving up the old one; a sole holder's record is resized in place
 * instead. Counts change atomically, because other threads may hold the same record.
 */
#include "core/host_string.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/memory_manager.h"

namespace jek {
namespace {

// The whole block, overhead included, has to fit in an int32_t, which also keeps Length in range.
constexpr int64_t kLongestText = std::numeric_limits<int32_t>::max() - kRecordOverhead;

std::atomic_ref<int32_t> CountOf(HostString s) noexcept {
  return std::atomic_ref<int32_t>(HeaderOf(s)->RefCount);
}

// Stores `s` in the variable with one atomic exchange and yields the old value.
HostString Exchange(HostString* v, HostString s) noexcept {
  // Of two threads that empty the same variable, one gets the record and the other null, so its
  // reference is given up once.
  return HostString{std::atomic_ref<char*>(v->chars).exchange(s.chars, std::memory_order_acq_rel)};
}

// Gives up one reference of a value that has already left its variable.
void GiveUp(HostString old) {
  if (!old) return;
  auto count = CountOf(old);
  if (count.load(std::memory_order_relaxed) < 1) return;  // a constant
  // fetch_sub yields the count before the change, so 1 means this was the last holder. The
  // acquire-release order makes the other holders' earlier work on the record visible before it is
  // freed.
  if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeBlock(HeaderOf(old));
}

HostString CopyOf(std::string_view bytes) {
  HostString fresh = Allocate(static_cast<int64_t>(bytes.size()));
  if (fresh) std::memcpy(fresh.chars, bytes.data(), bytes.size());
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

}  // namespace

int32_t RefCountOf(HostString s) noexcept {
  return s ? CountOf(s).load(std::memory_order_acquire) : 0;
}

void Retain(HostString s) noexcept {
  if (!s) return;
  auto count = CountOf(s);
  // A negative count marks a constant, whose count is left untouched.
  if (count.load(std::memory_order_relaxed) < 0) return;
  count.fetch_add(1, std::memory_order_relaxed);
}

void Release(HostString* v) { GiveUp(Exchange(v, HostString{})); }

void Assign(HostString* v, HostString s) {
  if (s) {
    if (CountOf(s).load(std::memory_order_relaxed) < 0) {
      // A constant is copied, so the variable does not depend on the memory the constant lies in,
      // which goes away with its module.
      s = CopyOf(View(s));
    } else {
      // Counted before the old value is given up, so assigning a variable to itself takes a count
      // of 1 to 2 and back instead of freeing the record.
      CountOf(s).fetch_add(1, std::memory_order_relaxed);
    }
  }
  GiveUp(Exchange(v, s));
}

HostString Allocate(int64_t n) {
  if (n <= 0) return {};
  if (n > kLongestText) RaiseOutOfMemory();
  auto* header = static_cast<StringRecordHeader*>(ObtainBlock(n + kRecordOverhead));
  char* chars = reinterpret_cast<char*>(header + 1);
  chars[n] = '\0';
  header->RefCount = 1;
  header->Length = static_cast<int32_t>(n);
  return HostString{chars};
}

// The copy is complete before the old value goes, so the bytes may lie inside the variable's own
// text.
void FromBytes(HostString* v, std::string_view bytes) { GiveUp(Exchange(v, CopyOf(bytes))); }

void Resize(HostString* v, int64_t n) {
  if (n <= 0) {
    Release(v);
    return;
  }
  if (n > kLongestText) RaiseOutOfMemory();
  HostString s = *v;
  // Only a sole holder may change the record in place; a shared record or a constant is left as it
  // is and the variable gets a new one. Bytes beyond the old length are not filled here, so the
  // caller has to write them.
  if (s && CountOf(s).load(std::memory_order_acquire) == 1) {
    auto* header =
        static_cast<StringRecordHeader*>(ResizeBlock(HeaderOf(s), n + kRecordOverhead));
    char* chars = reinterpret_cast<char*>(header + 1);
    header->Length = static_cast<int32_t>(n);
    chars[n] = '\0';
    v->chars = chars;
    return;
  }
  HostString fresh = Allocate(n);
  // Growing from 5 to 8 and shrinking from 8 to 5 both keep 5 bytes.
  const int64_t kept = std::min<int64_t>(LengthOf(s), n);
  if (kept > 0) std::memcpy(fresh.chars, s.chars, static_cast<std::size_t>(kept));
  GiveUp(Exchange(v, fresh));
}

void Append(HostString* v, HostString s) {
  if (!s) return;
  if (!*v) {
    // An empty variable shares the record of s, unless it is a constant, instead of copying its
    // bytes.
    Assign(v, s);
    return;
  }
  AppendBytes(v, View(s));
}

void AppendBytes(HostString* v, std::string_view bytes) { AppendParts(v, {bytes}); }

void AppendParts(HostString* v, std::initializer_list<std::string_view> parts) {
  const int64_t start = LengthOf(*v);
  int64_t total = start;
  for (std::string_view part : parts) total += static_cast<int64_t>(part.size());
  // Nothing to add leaves the variable as it is, so a shared record is not copied for it.
  if (total == start) return;
  if (total > kLongestText) RaiseOutOfMemory();

  // Parts inside the variable's own text are found again by offset, since the
  // resize may move or copy that text.
  constexpr std::size_t kMaxParts = kMaxJoinParts;
  ptrdiff_t own_offset[kMaxParts];
  const HostString before = *v;
  std::size_t i = 0;
  for (std::string_view part : parts) {
    // In "abcab" a part that views "ca" is kept as offset 2 and read from there after the resize;
    // -1 marks a part from elsewhere.
    own_offset[i] = PointsInto(part, before) ? part.data() - before.chars : -1;
    if (++i == kMaxParts) break;
  }

  Resize(v, total);
  char* out = v->chars + start;
  i = 0;
  for (std::string_view part : parts) {
    const char* from = (i < kMaxParts && own_offset[i] >= 0) ? v->chars + own_offset[i] : part.data();
    if (!part.empty()) std::memmove(out, from, part.size());
    out += part.size();
    ++i;
  }
}

void Concat(HostString* v, std::initializer_list<HostString> parts) {
  const HostString* first = parts.begin();
  bool first_again = false;
  for (const HostString* p = first + 1; p != parts.end(); ++p) first_again |= (*p == *first);
  // Extends in place when the result begins with the variable's own text. For v = v + v with "ab"
  // the lengths are 2 and 2, the record grows to 4 and the front is copied behind itself, giving
  // "abab". With three or more parts, a first part that comes up again goes through a new record
  // below. At least one part is required.
  if (*first && *first == *v && (parts.size() == 2 || !first_again)) {
    // Lengths are read before the resize, which may free the old record.
    constexpr std::size_t kMaxParts = kMaxJoinParts;
    int32_t lengths[kMaxParts];
    int64_t total = 0;
    std::size_t count = 0;
    for (HostString p : parts) {
      if (count == kMaxParts) break;
      lengths[count++] = LengthOf(p);
      total += LengthOf(p);
    }
    if (total > kLongestText) RaiseOutOfMemory();
    Resize(v, total);
    char* out = v->chars + lengths[0];
    for (std::size_t i = 1; i < count; ++i) {
      const HostString p = first[i];
      // A later part equal to the variable's old record now lies at the front.
      const char* from = (p == *first) ? v->chars : p.chars;
      if (lengths[i]) std::memmove(out, from, static_cast<std::size_t>(lengths[i]));
      out += lengths[i];
    }
    return;
  }

  int64_t total = 0;
  int non_empty = 0;
  HostString only{};
  for (HostString p : parts) {
    total += LengthOf(p);
    if (p) {
      ++non_empty;
      only = p;
    }
  }
  // A single non-empty part is shared rather than copied, and with none the variable becomes
  // empty.
  if (non_empty <= 1) {
    Assign(v, only);
    return;
  }
  if (total > kLongestText) RaiseOutOfMemory();
  HostString fresh = Allocate(total);
  char* out = fresh.chars;
  for (HostString p : parts) {
    const auto n = static_cast<std::size_t>(LengthOf(p));
    if (n) std::memcpy(out, p.chars, n);
    out += n;
  }
  // The old value is given up last, because its record may be among the parts just copied.
  GiveUp(Exchange(v, fresh));
}

ScopedText ScopedText::Retained(HostString s) noexcept {
  // Takes the reference that the destructor gives up.
  Retain(s);
  return ScopedText(s);
}

ScopedText::~ScopedText() noexcept(false) {
  // A higher number than the recorded one means the object is being destroyed by unwinding, where
  // a second exception leaving the destructor would end the process. Otherwise an error from
  // Release goes on to the caller, hence noexcept(false).
  if (std::uncaught_exceptions() > uncaught_) {
    try {
      Release(&value_);
    } catch (...) {
      // An error is already on its way out; it is the one the caller sees.
    }
    return;
  }
  Release(&value_);
}

}  // namespace jek
