// SPDX-License-Identifier: MIT
#include "host/heap/size_class_heap.h"

#include <cstdlib>
#include <cstring>

namespace jek::host {
namespace {

// What lies in front of every block; 8 bytes, so blocks stay 8-byte aligned.
struct Header {
  // Free, Resize and Capacity choose their path by this tag, which also decides how word is read.
  uint32_t tag;
  int32_t word;  // small: the size class; large: the size asked for
};
// The class arithmetic relies on this size: the + 7 in Obtain and Resize and the - 8 in Capacity
// both account for an 8-byte header.
static_assert(sizeof(Header) == 8);

constexpr uint32_t kSmallTag = 0x534D4C31;  // a live block of a size class
constexpr uint32_t kLargeTag = 0x4C524731;  // a live block of the C heap
constexpr uint32_t kFreedTag = 0x46524545;  // a block on a free list
// A chunk's first bytes link it to the class's previous chunk.
constexpr std::size_t kChunkLink = 16;

// The block must be an address with a readable header in front of it; null is to be handled before
// this call.
Header* HeaderOf(const void* block) noexcept {
  return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(block)) - sizeof(Header));
}

void* BlockAfter(Header* header) noexcept {
  return reinterpret_cast<char*>(header) + sizeof(Header);
}

// Holds a size class's lock for a scope: one exchange to take it, a plain
// store to give it back.
class ClassLock {
 public:
  explicit ClassLock(std::atomic<bool>& busy) noexcept : busy_(busy) {
    // Acquire pairs with the release in the destructor, so the new holder sees the lists as the
    // last one left them. The inner loop only reads while waiting, which avoids contending for the
    // cache line with repeated writes.
    while (busy_.exchange(true, std::memory_order_acquire)) {
      while (busy_.load(std::memory_order_relaxed)) {
      }
    }
  }
  ~ClassLock() { busy_.store(false, std::memory_order_release); }
  ClassLock(const ClassLock&) = delete;
  ClassLock& operator=(const ClassLock&) = delete;

 private:
  std::atomic<bool>& busy_;
};

}  // namespace

// Frees the chunks, and with them every small block, live or not. Large blocks are on no list and
// stay allocated. No other thread may be using the heap by now.
SizeClassHeap::~SizeClassHeap() {
  for (SizeClass& size_class : classes_) {
    void* chunk = size_class.chunks;
    while (chunk != nullptr) {
      // The link lies inside the chunk, so it must be read before the chunk is freed.
      void* previous = *static_cast<void**>(chunk);
      std::free(chunk);
      chunk = previous;
    }
  }
}

void* SizeClassHeap::Obtain(int32_t size) noexcept {
  if (size < 1) return nullptr;
  if (size > kLargestSmall) return ObtainLarge(size);
  // Class i serves sizes up to (i + 1) * kClassStep - 8, the stride less the header. That size
  // plus 7 is one short of the next multiple and still divides to i; one byte more moves to class
  // i + 1.
  return ObtainSmall((size + 7) / kClassStep);
}

// Takes the most recently freed block of the class first, then carves from the current chunk, and
// calls malloc only when the rest of that chunk is too short.
void* SizeClassHeap::ObtainSmall(int index) noexcept {
  SizeClass& size_class = classes_[index];
  Header* header;
  {
    const ClassLock hold(size_class.busy);
    if (size_class.free != nullptr) {
      FreeBlock* block = size_class.free;
      size_class.free = block->next;
      header = HeaderOf(block);
    } else {
      const auto stride = static_cast<std::size_t>(index + 1) * kClassStep;
      // What is left of the old chunk is not carved again. The new chunk is not tested, so
      // kChunkBytes must hold kChunkLink plus the largest stride.
      if (static_cast<std::size_t>(size_class.carve_end - size_class.carve) < stride) {
        auto* chunk = static_cast<char*>(std::malloc(kChunkBytes));
        if (chunk == nullptr) return nullptr;
        *reinterpret_cast<void**>(chunk) = size_class.chunks;
        size_class.chunks = chunk;
        size_class.carve = chunk + kChunkLink;
        size_class.carve_end = chunk + kChunkBytes;
      }
      header = reinterpret_cast<Header*>(size_class.carve);
      size_class.carve += stride;
    }
  }
  *header = {kSmallTag, index};
  // The header is written outside the lock because the block is already off the list and belongs
  // to this thread alone.
  return BlockAfter(header);
}

void* SizeClassHeap::ObtainLarge(int32_t size) noexcept {
  void* memory = std::malloc(sizeof(Header) + static_cast<std::size_t>(size));
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<Header*>(memory);
  *header = {kLargeTag, size};
  return BlockAfter(header);
}

void SizeClassHeap::FreeSmall(void* block, int index) noexcept {
  SizeClass& size_class = classes_[index];
  // The tag must change before the block is listed: once the lock is released another thread may
  // take the block and mark it live, and a late write here would undo that.
  HeaderOf(block)->tag = kFreedTag;
  auto* freed = static_cast<FreeBlock*>(block);
  const ClassLock hold(size_class.busy);
  // The link overwrites the first bytes of the freed block's contents; the header in front stays
  // intact.
  freed->next = size_class.free;
  size_class.free = freed;
}

int32_t SizeClassHeap::Free(void* block) noexcept {
  if (block == nullptr) return 0;
  Header* header = HeaderOf(block);
  if (header->tag == kSmallTag) {
    FreeSmall(block, header->word);
    return 0;
  }
  if (header->tag == kLargeTag) {
    header->tag = kFreedTag;
    std::free(header);
    return 0;
  }
  // An unknown tag, or that of a small block still on its free list, is answered with 1 and
  // nothing is changed.
  return 1;
}

// For a small block this is the room its class offers, which may exceed the size asked for; for a
// large block it is the exact size.
int32_t SizeClassHeap::Capacity(const void* block) const noexcept {
  const Header* header = HeaderOf(block);
  if (header->tag == kSmallTag) return (header->word + 1) * kClassStep - 8;
  if (header->tag == kLargeTag) return header->word;
  return 0;
}

// When no new block can be had, the old one stays live and unchanged, and the caller still owns
// it.
void* SizeClassHeap::Move(void* block, int32_t keep, int32_t size) noexcept {
  void* moved = Obtain(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(keep < size ? keep : size));
  Free(block);
  return moved;
}

void* SizeClassHeap::Resize(void* block, int32_t size) noexcept {
  if (block == nullptr) return Obtain(size);
  // Null here means the block was freed, unlike the null of a failed resize, which leaves it live.
  if (size < 1) {
    Free(block);
    return nullptr;
  }
  Header* header = HeaderOf(block);
  if (header->tag == kSmallTag) {
    if (size <= kLargestSmall && (size + 7) / kClassStep == header->word) return block;
    // The size asked for is not recorded for small blocks, so the whole capacity counts as
    // contents to keep.
    return Move(block, Capacity(block), size);
  }
  if (header->tag != kLargeTag) return nullptr;
  if (size <= kLargestSmall) return Move(block, header->word, size);
  // The tag and contents travel with the header, so only word needs updating. If realloc fails,
  // the old block remains valid with its old size.
  void* grown = std::realloc(header, sizeof(Header) + static_cast<std::size_t>(size));
  if (grown == nullptr) return nullptr;
  auto* grown_header = static_cast<Header*>(grown);
  grown_header->word = size;
  return BlockAfter(grown_header);
}

}  // namespace jek::host
