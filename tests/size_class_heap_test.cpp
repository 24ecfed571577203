// SPDX-License-Identifier: MIT
// The size-class heap that plhost publishes as a host's fast manager:
// the published protocol (obtain, free, resize, resize of null, resize to 0),
// the refusal of blocks that are not live ones, bytes kept across resizes,
// and no two live blocks overlapping, also from several threads.
#include "host/heap/size_class_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace jek {
namespace {

using namespace host;

// Fills a block with bytes that depend on `seed` and the position.
void Fill(void* block, int32_t size, unsigned seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed * 31 + i);
}

// True when the first `size` bytes are still those of Fill(block, size, seed).
bool Holds(const void* block, int32_t size, unsigned seed) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (int32_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(seed * 31 + i)) return false;
  }
  return true;
}

TEST(SizeClassHeapTest, ObtainsAlignedBlocksOfAtLeastTheSizeOnEitherSideOfTheLimit) {
  SizeClassHeap heap;
  const int32_t limit = SizeClassHeap::kLargestSmall;
  std::vector<void*> blocks;
  std::vector<int32_t> sizes{1, 7, 8, 9, 24, 25, 100, limit - 1, limit, limit + 1, 4096, 100000};
  for (int32_t size : sizes) {
    void* block = heap.Obtain(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << size;
    EXPECT_GE(heap.Capacity(block), size) << size;
    blocks.push_back(block);
  }
  // All live at once: writing each in full must leave the others intact.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Fill(blocks[i], heap.Capacity(blocks[i]), static_cast<unsigned>(i));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(Holds(blocks[i], heap.Capacity(blocks[i]), static_cast<unsigned>(i))) << sizes[i];
    EXPECT_EQ(heap.Free(blocks[i]), 0) << sizes[i];
  }
  EXPECT_EQ(heap.Obtain(0), nullptr);
  EXPECT_EQ(heap.Obtain(-5), nullptr);
}

TEST(SizeClassHeapTest, KeepsTheProtocolAndRefusesBlocksThatAreNotLive) {
  SizeClassHeap heap;
  EXPECT_EQ(heap.Free(nullptr), 0) << "nothing to free";

  void* small = heap.Resize(nullptr, 40);
  ASSERT_NE(small, nullptr) << "a resize of null obtains";
  EXPECT_GE(heap.Capacity(small), 40);
  EXPECT_EQ(heap.Resize(small, 0), nullptr) << "a resize to 0 frees";
  EXPECT_EQ(heap.Free(small), 1) << "freed by the resize already";
  EXPECT_EQ(heap.Resize(small, 10), nullptr) << "no resize of a freed block";
  EXPECT_EQ(heap.Capacity(small), 0);

  void* large = heap.Obtain(50000);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(heap.Resize(large, -1), nullptr) << "a resize below 0 frees too";

  void* block = heap.Obtain(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(heap.Free(block), 0);
  EXPECT_EQ(heap.Free(block), 1) << "freed twice";

  // A block this heap did not make, with readable bytes in front of it.
  alignas(8) unsigned char foreign[64] = {};
  EXPECT_EQ(heap.Free(foreign + 16), 1);
  EXPECT_EQ(heap.Resize(foreign + 16, 8), nullptr);
  std::memset(foreign, 0xA5, sizeof foreign);
  EXPECT_EQ(heap.Free(foreign + 16), 1);
}

TEST(SizeClassHeapTest, ReusesAFreedBlockOfTheSameClassOnly) {
  SizeClassHeap heap;
  void* a = heap.Obtain(30);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(heap.Free(a), 0);
  void* other_class = heap.Obtain(200);
  EXPECT_NE(other_class, a);
  void* same_class = heap.Obtain(32);
  EXPECT_EQ(same_class, a) << "the free list gives the block back first";
  EXPECT_EQ(heap.Free(other_class), 0);
  EXPECT_EQ(heap.Free(same_class), 0);
}

// Where a resized block may end up.
enum class Place {
  kInPlace,  // the same address comes back
  kMoved,    // another class: a new block
  kEither,   // the C heap's own resize decides
};

struct ResizeCase {
  const char* label;
  int32_t from;
  int32_t to;
  Place place;
};

TEST(SizeClassHeapTest, ResizeKeepsTheFirstBytesAcrossClassesAndTheLimit) {
  const int32_t limit = SizeClassHeap::kLargestSmall;
  const ResizeCase cases[] = {
      {"within a class", 10, 20, Place::kInPlace},
      {"shrinking within a class", 24, 9, Place::kInPlace},
      {"to the next class", 24, 25, Place::kMoved},
      {"to a smaller class", 500, 10, Place::kMoved},
      {"small to large", 100, 5000, Place::kMoved},
      {"the limit to one byte more", limit, limit + 1, Place::kMoved},
      {"large to small", 5000, 100, Place::kMoved},
      {"large to larger", 2000, 300000, Place::kEither},
      {"large to smaller large", 300000, 2000, Place::kEither},
  };
  SizeClassHeap heap;
  for (const ResizeCase& c : cases) {
    // A neighbour in each class, so that a resize that overran its block shows.
    void* neighbour = heap.Obtain(c.from);
    void* block = heap.Obtain(c.from);
    ASSERT_NE(block, nullptr) << c.label;
    Fill(neighbour, c.from, 7);
    Fill(block, c.from, 3);
    void* resized = heap.Resize(block, c.to);
    ASSERT_NE(resized, nullptr) << c.label;
    const int32_t kept = c.from < c.to ? c.from : c.to;
    EXPECT_TRUE(Holds(resized, kept, 3)) << c.label;
    if (c.place != Place::kEither) {
      EXPECT_EQ(resized == block, c.place == Place::kInPlace) << c.label;
    }
    EXPECT_GE(heap.Capacity(resized), c.to) << c.label;
    Fill(resized, c.to, 5);
    EXPECT_TRUE(Holds(neighbour, c.from, 7)) << c.label;
    // A small block that moved stays in its chunk, tagged as freed (a large
    // one went back to the C heap and cannot be looked at).
    if (c.place == Place::kMoved && c.from <= limit) {
      EXPECT_EQ(heap.Free(block), 1) << c.label << ": the old block is gone";
    }
    EXPECT_EQ(heap.Free(resized), 0) << c.label;
    EXPECT_EQ(heap.Free(neighbour), 0) << c.label;
  }
}

TEST(SizeClassHeapTest, ManyBlocksOverManyChunksStayApart) {
  SizeClassHeap heap;
  // 1000-byte blocks: far more than one 64 KiB chunk holds.
  std::vector<void*> blocks(2000);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = heap.Obtain(1000);
    ASSERT_NE(blocks[i], nullptr) << i;
    Fill(blocks[i], 1000, static_cast<unsigned>(i));
  }
  for (std::size_t i = 0; i < blocks.size(); i += 2) ASSERT_EQ(heap.Free(blocks[i]), 0);
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i] = heap.Obtain(990);
    ASSERT_NE(blocks[i], nullptr) << i;
    Fill(blocks[i], 990, static_cast<unsigned>(i + 1));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(Holds(blocks[i], i % 2 ? 1000 : 990, static_cast<unsigned>(i % 2 ? i : i + 1)))
        << i;
    EXPECT_EQ(heap.Free(blocks[i]), 0);
  }
}

// One thread's share of the test below: `rounds` blocks of a few classes
// obtained, filled with `mark`, and checked and freed eight at a time. The
// number of blocks that could not be had, held another thread's bytes or
// would not be freed.
int CorruptionsOfOneThread(SizeClassHeap& heap, unsigned mark, int rounds) {
  int corrupted = 0;
  std::vector<std::pair<void*, int32_t>> live;
  for (int round = 0; round < rounds; ++round) {
    // Sizes of a few classes, the same ones on every thread.
    const auto size = static_cast<int32_t>(8 + (round % 5) * 40);
    void* block = heap.Obtain(size);
    if (block == nullptr) {
      ++corrupted;
      continue;
    }
    Fill(block, size, mark);
    live.emplace_back(block, size);
    if (live.size() == 8) {
      for (auto [held, held_size] : live) {
        if (!Holds(held, held_size, mark)) ++corrupted;
        if (heap.Free(held) != 0) ++corrupted;
      }
      live.clear();
    }
  }
  for (auto [held, held_size] : live) heap.Free(held);
  return corrupted;
}

TEST(SizeClassHeapTest, ThreadsSharingTheClassesNeverGetTheSameBlock) {
  SizeClassHeap heap;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<int> corrupted(kThreads, 0);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&heap, &corrupted, t] {
      corrupted[t] = CorruptionsOfOneThread(heap, static_cast<unsigned>(t), kRounds);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupted[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace jek
