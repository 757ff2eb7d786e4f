// The size-class pool behind objects and components.
#include "platform/scene/object_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zirh::test {

// Many live allocations of every class: each aligned, none overlapping another, and each keeps
// what was written into it while the others are written.
TEST(ObjectPoolTest, LiveAllocationsAreAlignedAndApart) {
  SizeClassPool pool;
  std::vector<std::pair<unsigned char*, size_t>> live;
  for (int round = 0; round < 3; ++round)
    for (size_t size = 1; size <= SizeClassPool::kLargest + 64; size += 37) {
      auto* p = static_cast<unsigned char*>(pool.Allocate(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
      std::memset(p, static_cast<int>(live.size() & 0xff), size);
      live.emplace_back(p, size);
    }
  for (size_t i = 0; i < live.size(); ++i) {
    const auto [p, size] = live[i];
    EXPECT_TRUE(std::all_of(p, p + size, [&](unsigned char b) { return b == (i & 0xff); })) << "allocation " << i;
  }
  std::sort(live.begin(), live.end());
  for (size_t i = 1; i < live.size(); ++i) EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first);
  for (auto [p, size] : live) pool.Free(p, size);
}

// Freed memory serves the next allocation of its class, so a world that spawns and destroys
// shells all match long does not grow; other classes do not take it.
TEST(ObjectPoolTest, FreedMemoryIsReusedWithinItsClass) {
  SizeClassPool pool;
  void* a = pool.Allocate(200);
  void* b = pool.Allocate(200);
  pool.Free(a, 200);
  void* other = pool.Allocate(64);
  EXPECT_NE(other, a);
  EXPECT_EQ(pool.Allocate(193), a);  // the same 208-byte class
  pool.Free(b, 200);
  for (int i = 0; i < 100000; ++i) pool.Free(pool.Allocate(200), 200);
  EXPECT_EQ(pool.blockCount(), 1u);
}

// Blocks are taken as they fill, and whatever does not fit the rest of one starts the next.
TEST(ObjectPoolTest, NewBlocksAsTheOldOnesFill) {
  SizeClassPool pool;
  const size_t size = SizeClassPool::kLargest;
  const size_t perBlock = SizeClassPool::kBlock / size;
  std::vector<void*> live;
  for (size_t i = 0; i < perBlock; ++i) live.push_back(pool.Allocate(size));
  EXPECT_EQ(pool.blockCount(), 1u);
  live.push_back(pool.Allocate(size));
  EXPECT_EQ(pool.blockCount(), 2u);
  for (void* p : live) pool.Free(p, size);
}

}  // namespace zirh::test
