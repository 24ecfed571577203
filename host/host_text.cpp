// SPDX-License-Identifier: MIT
#include "host/host_text.h"

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "abi/string_record.h"
#include "host/seh_guard.h"
#include "host/windows_api.h"

namespace jek::host {
namespace {

using abi::kStringHeaderBytes;
using abi::kStringLengthOffset;

int32_t* RefCountWord(const char* value) noexcept {
  return reinterpret_cast<int32_t*>(const_cast<char*>(value) + abi::kStringRefCountOffset);
}

int32_t LengthWord(const char* value) noexcept {
  int32_t length;
  std::memcpy(&length, value + kStringLengthOffset, sizeof length);
  return length;
}

// The first block of a record of `bytes`, its RefCount `ref_count`: the
// header, the characters and the terminator, `size` bytes in all.
char* WriteRecord(char* block, std::size_t size, int32_t ref_count,
                  std::string_view bytes) noexcept {
  const abi::StringHeader header{ref_count, static_cast<int32_t>(bytes.size())};
  std::memcpy(block, &header, sizeof header);
  std::memcpy(block + kStringHeaderBytes, bytes.data(), bytes.size());
  block[size - 1] = 0;
  return block + kStringHeaderBytes;
}

// The smallest page x86 Windows maps: touching one byte in every such step
// touches every page of a range.
constexpr uintptr_t kPageBytes = 4096;

// Runs ProbeText under a guard of its own: a fault leaves `whole` false.
struct RecordProbe {
  const char* value;
  bool whole = false;
};

void ProbeRecord(void* context) noexcept {
  auto* probe = static_cast<RecordProbe*>(context);
  probe->whole = ProbeText(probe->value);
}

}  // namespace

bool ProbeText(const char* value) noexcept {
  const auto address = reinterpret_cast<uintptr_t>(value);
  if (address == 0) return true;
  if (address < kStringHeaderBytes) return false;
  const auto byte_at = [](uintptr_t at) {
    return *reinterpret_cast<const volatile unsigned char*>(at);
  };
  byte_at(address - kStringHeaderBytes);
  int32_t length;
  unsigned char word[sizeof length];
  const uintptr_t length_at = address - static_cast<uintptr_t>(-kStringLengthOffset);
  for (std::size_t i = 0; i < sizeof word; ++i) word[i] = byte_at(length_at + i);
  std::memcpy(&length, word, sizeof length);
  if (length < 0) return false;
  const uintptr_t end = address + static_cast<uintptr_t>(length);  // the byte after the characters
  if (end < address) return false;  // past the end of the address space
  for (uintptr_t page = address; page < end; page += kPageBytes) byte_at(page);
  byte_at(end);
  return true;
}

bool IsReadableText(const char* value) noexcept {
  if (value == nullptr) return true;
  RecordProbe probe{value};
  CaughtException caught;
  if (RunGuarded(&ProbeRecord, &probe, kEveryException, &caught)) return false;
  return probe.whole;
}

// Believes the header without checking it, so the pointer must be null or a real record. The
// length comes from the header, so zeros within the text are kept.
std::string_view TextOf(const char* value) noexcept {
  if (value == nullptr) return {};
  return {value, static_cast<std::size_t>(LengthWord(value))};
}

int32_t RefCountOf(const char* value) noexcept {
  if (value == nullptr) return 0;
  return std::atomic_ref<int32_t>(*RefCountWord(value)).load();
}

const void* BlockOf(const char* value) noexcept {
  return value == nullptr ? nullptr : value - kStringHeaderBytes;
}

HostText::HostText(const MemoryFunctions& memory, std::string_view bytes) : memory_(&memory) {
  if (bytes.empty()) return;
  const std::size_t size = bytes.size() + static_cast<std::size_t>(abi::kStringOverhead);
  if (size > 0x7FFFFFFFu) throw std::bad_alloc();
  auto* block = static_cast<char*>(memory.obtain(static_cast<int32_t>(size)));
  if (block == nullptr) throw std::bad_alloc();
  value_ = WriteRecord(block, size, 1, bytes);
}

HostText::HostText(HostText&& other) noexcept
    : memory_(other.memory_), value_(std::exchange(other.value_, nullptr)) {}

HostText& HostText::operator=(HostText&& other) noexcept {
  if (this != &other) {
    // The old text must go back to the memory it came from, so this precedes the change of
    // memory_. Without the self-test, it would drop the very text being assigned.
    Reset();
    memory_ = other.memory_;
    value_ = std::exchange(other.value_, nullptr);
  }
  return *this;
}

HostText HostText::Share() const noexcept {
  HostText copy(*memory_);
  // Constants are not counted, and writing to their read-only page would fault. For a counted
  // text, this object's own reference keeps the record alive meanwhile.
  if (value_ != nullptr && RefCountOf(value_) > 0) {
    std::atomic_ref<int32_t>(*RefCountWord(value_)).fetch_add(1);
  }
  copy.value_ = value_;
  return copy;
}

// Gives false only when the memory manager refuses the free. The pointer is cleared first, so a
// second call does nothing.
bool HostText::Reset() noexcept {
  char* const value = std::exchange(value_, nullptr);
  if (value == nullptr) return true;
  std::atomic_ref<int32_t> count(*RefCountWord(value));
  const int32_t holders = count.load(std::memory_order_acquire);
  if (holders < 1) return true;  // a constant
  // The last holder frees at once: with no other reference left, nobody can
  // take a new one, so the bus-locked decrement would change nothing anyone sees.
  if (holders != 1 && count.fetch_sub(1, std::memory_order_acq_rel) != 1) return true;
  return memory_->free(RefCountWord(value)) == 0;
}

HostConstant::HostConstant(std::string_view bytes) {
  if (bytes.empty()) throw std::invalid_argument("a constant record holds at least one character");
  const std::size_t size = bytes.size() + static_cast<std::size_t>(abi::kStringOverhead);
  page_ = UniquePages(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!page_.valid()) throw std::bad_alloc();
  char* const value =
      WriteRecord(static_cast<char*>(page_.get()), size, abi::kStringConstant, bytes);
  DWORD previous = 0;
  if (!VirtualProtect(page_.get(), size, PAGE_READONLY, &previous)) {
    throw std::bad_alloc();
  }
  value_ = value;
}

HostConstant::~HostConstant() = default;

}  // namespace jek::host
