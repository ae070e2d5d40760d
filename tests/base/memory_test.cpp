#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>
#include "base/memory.h"
#include "base/memory_pool.h"

namespace {

namespace pool = tool::mem::pool;

struct live_block {
  uint8_t* p;
  size_t n;
};

// Fills the block with a pattern of its own, so that two blocks sharing bytes show up.
void stamp(const live_block& b) {
  for (size_t i = 0; i < b.n; ++i) b.p[i] = uint8_t(reinterpret_cast<uintptr_t>(b.p) * 31 + i);
}
bool intact(const live_block& b) {
  for (size_t i = 0; i < b.n; ++i)
    if (b.p[i] != uint8_t(reinterpret_cast<uintptr_t>(b.p) * 31 + i)) return false;
  return true;
}

std::vector<live_block> allocate_all_sizes(int rounds) {
  std::vector<live_block> blocks;
  for (int r = 0; r < rounds; ++r)
    for (size_t n = 1; n <= tool::mem::small_limit; n += 7) {
      live_block b{static_cast<uint8_t*>(pool::allocate(n)), n};
      EXPECT_NE(b.p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b.p) % 16, 0u);  // aligned for any scalar
      stamp(b);
      blocks.push_back(b);
    }
  return blocks;
}

void expect_apart_and_intact(const std::vector<live_block>& blocks) {
  std::set<uint8_t*> seen;
  for (const live_block& b : blocks) {
    EXPECT_TRUE(seen.insert(b.p).second) << "a block was handed out twice";
    EXPECT_TRUE(intact(b)) << "a block of " << b.n << " bytes was overwritten";
  }
}

TEST(MemoryPool, BlocksOfEverySizeStayApart) {
  std::vector<live_block> blocks = allocate_all_sizes(40);
  expect_apart_and_intact(blocks);
  // half back, then as many again: reused blocks must not overlap the ones still held
  std::vector<live_block> kept;
  for (size_t i = 0; i < blocks.size(); ++i)
    if (i % 2)
      pool::release(blocks[i].p, blocks[i].n);
    else
      kept.push_back(blocks[i]);
  std::vector<live_block> more = allocate_all_sizes(20);
  kept.insert(kept.end(), more.begin(), more.end());
  expect_apart_and_intact(kept);
  for (const live_block& b : kept) pool::release(b.p, b.n);
}

// Blocks made on one thread and freed on another go round through the shared depot: with more
// blocks than a thread keeps, the lists pass between the threads and every block stays whole.
TEST(MemoryPool, BlocksFreedOnOtherThreadsComeBackWhole) {
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<live_block> blocks;
    std::thread maker([&] {
      for (int i = 0; i < 40000; ++i) {
        live_block b{static_cast<uint8_t*>(pool::allocate(24)), 24};
        ASSERT_NE(b.p, nullptr);
        stamp(b);
        blocks.push_back(b);
      }
    });
    maker.join();
    expect_apart_and_intact(blocks);
    std::thread freer([&] {
      for (const live_block& b : blocks) pool::release(b.p, b.n);
    });
    freer.join();
    // this thread now draws on what the freeing thread handed back
    std::vector<live_block> again;
    for (int i = 0; i < 40000; ++i) {
      live_block b{static_cast<uint8_t*>(pool::allocate(24)), 24};
      stamp(b);
      again.push_back(b);
    }
    expect_apart_and_intact(again);
    for (const live_block& b : again) pool::release(b.p, b.n);
  }
}

TEST(Memory, LargeAndZeroedBlocks) {
  for (size_t n : {size_t(0), size_t(1), tool::mem::small_limit, tool::mem::small_limit + 1, size_t(100000),
                   tool::mem::large_limit + 3}) {
    auto* p = static_cast<uint8_t*>(tool::mem::allocate_zeroed(n));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << n;
    std::memset(p, 0xAB, n);
    tool::mem::release(p, n);
  }
}

// Large blocks given back serve later ones of a near size, zeroed when asked, and are never handed
// out twice; one much larger than asked for is not used for a small block.
TEST(MemoryLarge, GivenBackBlocksServeAgain) {
  namespace large = tool::mem::large;
  const size_t n = size_t(3) << 20;
  auto* a = static_cast<uint8_t*>(large::allocate(n, true));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(a[0] | a[n - 1], 0);
  std::memset(a, 0xCD, n);
  large::release(a);

  auto* b = static_cast<uint8_t*>(large::allocate(n - 1000, true));  // the same block, zeroed again
  auto* c = static_cast<uint8_t*>(large::allocate(n, false));        // another: b holds the first
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(b, c);
  for (size_t i = 0; i < n - 1000; i += 4096) ASSERT_EQ(b[i], 0) << i;
  std::memset(c, 0x11, n);
  EXPECT_EQ(b[n - 1001], 0);
  large::release(b);
  large::release(c);

  auto* small = static_cast<uint8_t*>(large::allocate(n / 3, false));  // the kept ones are too big
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, b);
  EXPECT_NE(small, c);
  large::release(small);
}

namespace arena = tool::mem::arena;

// Blocks made one after the other in as many chunks as they need.
std::vector<uint8_t*> carve(size_t count, size_t size) {
  std::vector<uint8_t*> blocks;
  for (size_t i = 0; i < count; ++i) {
    auto* p = static_cast<uint8_t*>(arena::allocate(size));
    if (!p) break;
    std::memset(p, int(i & 0xFF), size);
    blocks.push_back(p);
  }
  return blocks;
}

constexpr uintptr_t chunk_bytes = 64 * 1024;
uintptr_t chunk_of(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~(chunk_bytes - 1); }

// Blocks lie one after the other; a chunk comes back once its last block does, and serves again.
TEST(MemoryArena, ChunksComeBackWholeAndServeAgain) {
  arena::close();  // a chunk of its own for this test
  std::vector<uint8_t*> blocks = carve(2000, 100);  // 112 bytes each: four chunks
  ASSERT_EQ(blocks.size(), 2000u);
  std::set<uintptr_t> chunks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(arena::owns(blocks[i]));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
    ASSERT_EQ(blocks[i][99], uint8_t(i & 0xFF)) << i;  // no block overlaps the next
    if (i && chunk_of(blocks[i]) == chunk_of(blocks[i - 1])) {
      ASSERT_EQ(blocks[i], blocks[i - 1] + 112) << i;
    }
    chunks.insert(chunk_of(blocks[i]));
  }
  ASSERT_EQ(chunks.size(), 4u);
  int dummy = 0;
  EXPECT_FALSE(arena::owns(&dummy));

  size_t kept = arena::kept_chunks();
  for (size_t i = 1; i < blocks.size(); ++i) arena::release(blocks[i]);
  arena::flush();
  EXPECT_EQ(arena::kept_chunks(), kept + 2);  // not the first (a block is left) nor the one carved
  arena::release(blocks[0]);
  arena::flush();
  EXPECT_EQ(arena::kept_chunks(), kept + 3);
  arena::close();
  EXPECT_EQ(arena::kept_chunks(), kept + 4);

  std::vector<uint8_t*> again = carve(10, 48);
  ASSERT_EQ(again.size(), 10u);
  EXPECT_EQ(chunks.count(chunk_of(again[0])), 1u);  // a chunk kept from before
  EXPECT_EQ(arena::kept_chunks(), kept + 3);
  for (uint8_t* p : again) arena::release(p);
  arena::close();
}

// Blocks given back on other threads, each ending without a word, bring their chunks back too.
TEST(MemoryArena, BlocksGivenBackOnOtherThreads) {
  arena::close();
  std::vector<uint8_t*> blocks = carve(3000, 200);  // 208 bytes: ten chunks
  ASSERT_EQ(blocks.size(), 3000u);
  arena::close();
  size_t kept = arena::kept_chunks();
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = t; i < blocks.size(); i += 3) arena::release(blocks[i]);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(arena::kept_chunks(), kept + 10);
}

TEST(MemoryArena, ScopesRouteTheThreadsSmallBlocks) {
#ifdef HALVIR_PLAIN_MALLOC
  GTEST_SKIP() << "every block goes to malloc in this build";
#else
  void* outside = tool::mem::allocate(40);
  void* inside = nullptr;
  void* paused = nullptr;
  void* large = nullptr;
  {
    tool::mem::arena_scope scope;
    inside = tool::mem::allocate(40);
    large = tool::mem::allocate(tool::mem::small_limit + 1);
    tool::mem::arena_pause pause;
    paused = tool::mem::allocate(40);
  }
  EXPECT_FALSE(arena::owns(outside));
  EXPECT_TRUE(arena::owns(inside));
  EXPECT_FALSE(arena::owns(large));
  EXPECT_FALSE(arena::owns(paused));
  tool::mem::release(outside, 40);
  tool::mem::release(inside, 40);
  tool::mem::release(large, tool::mem::small_limit + 1);
  tool::mem::release(paused, 40);
#endif
}

}  // namespace
