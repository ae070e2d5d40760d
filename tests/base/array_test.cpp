#include <gtest/gtest.h>
#include <cstdlib>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"

using tool::array;

namespace {
struct counted : tool::resource {
  static inline int alive = 0;
  counted() { ++alive; }
  ~counted() override { --alive; }
};
}  // namespace

TEST(Array, CapacityGrowsFromFourByHalf) {
  array<int> a;
  EXPECT_EQ(a.capacity(), 0);
  a.size(1);
  EXPECT_EQ(a.capacity(), 4);
  a.size(5);
  EXPECT_EQ(a.capacity(), 6);
  a.size(7);
  EXPECT_EQ(a.capacity(), 9);
  array<int> b;
  b.size(10);
  EXPECT_EQ(b.capacity(), 10);
  EXPECT_EQ(b[9], 0);  // new cells are empty
  b.size(-3);
  EXPECT_EQ(b.length(), 0);
  EXPECT_EQ(b.capacity(), 10);
}

TEST(Array, OutOfRangeReadsYieldTheSharedDefault) {
  array<int> ints{1, 2, 3};
  const array<int>& ci = ints;
  EXPECT_EQ(ci[-1], 0);
  EXPECT_EQ(ci[3], 0);
  array<tool::ustring> strs;
  EXPECT_TRUE(static_cast<const array<tool::ustring>&>(strs)[0].is_empty());
  // A write out of range lands in scratch space, never in the shared default.
  ints[7] = 42;
  EXPECT_EQ(ci[7], 0);
  EXPECT_EQ(ints.length(), 3);
  tool::slice<int> s = ints();
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(s[size_t(-1)], 0);
}

TEST(Array, InsertRemoveAndSlices) {
  array<int> a{1, 2, 3};
  EXPECT_EQ(a.insert(-5, 0), 0);
  EXPECT_EQ(a.insert(a.length() + 3, 9), 4);
  EXPECT_EQ(a(), tool::slice<int>((const int[]){0, 1, 2, 3, 9}, 5));
  EXPECT_EQ(a.insert(2, a[0]), 2);  // inserting one of our own items
  EXPECT_EQ(a.remove(a.length() - 1), 9);
  EXPECT_EQ(a.length(), 5);
  EXPECT_EQ(a.remove(99), 0);
  EXPECT_EQ(a.index_of(3), 4);
  EXPECT_EQ(a.index_of(7), -1);

  array<int> five{1, 2, 3, 4, 5};
  tool::slice<int> empty = five(2, 1);
  EXPECT_EQ(empty.length, 0u);
  EXPECT_EQ(empty.start, five.head() + 2);
  EXPECT_EQ(five(-3, 100).length, 5u);
  five.assign(five(1, 4));  // overlapping assign from our own block
  EXPECT_EQ(five(), tool::slice<int>((const int[]){2, 3, 4}, 3));
  // An empty slice without storage equals any other empty slice, without touching memory.
  EXPECT_EQ(tool::slice<int>(), empty);
  EXPECT_EQ(tool::wchars(), tool::wchars(u""));
}

TEST(Array, CopiesOwnTheirItemsSharingActsOnTheSharedBlock) {
  array<int> a{1, 2, 3};
  array<int> copy = a;
  copy[0] = 10;
  EXPECT_EQ(a[0], 1);

  array<int> shared;
  shared.share(a);
  EXPECT_EQ(a.use_count(), 2);
  shared[1] = 20;  // the change acts on the shared block
  EXPECT_EQ(a[1], 20);
  shared.size(2);  // shrinking stays in the shared block
  EXPECT_EQ(a.length(), 2);
  shared.size(50);  // a reallocation separates the holders
  EXPECT_EQ(a.length(), 2);
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(shared[1], 20);
  a = a;  // self-assignment does nothing
  EXPECT_EQ(a.length(), 2);
}

TEST(Array, HandlesAreCountedThroughGrowthShrinkAndRemoval) {
  {
    array<tool::handle<counted>> hs;
    for (int i = 0; i < 10; ++i) hs.push(new counted);
    EXPECT_EQ(counted::alive, 10);
    EXPECT_EQ(hs[3]->get_ref_count(), 1);  // growth copied with counting, old block released
    tool::handle<counted> kept = hs[9];
    hs.size(5);  // the cut handles are released
    EXPECT_EQ(counted::alive, 6);
    tool::handle<counted> removed = hs.remove(0);
    EXPECT_EQ(removed->get_ref_count(), 1);
    EXPECT_EQ(hs.length(), 4);
    hs.insert(1, removed);
    EXPECT_EQ(removed->get_ref_count(), 2);
    array<tool::handle<counted>> other;
    other.share(hs);
    hs.release();
    EXPECT_EQ(counted::alive, 6);  // the other holder keeps the block
  }
  EXPECT_EQ(counted::alive, 0);
}

TEST(Array, SliceCopyToIsOverlapSafe) {
  int buf[6] = {1, 2, 3, 4, 5, 6};
  tool::mutable_slice<int> dst(buf + 1, 5);
  auto rest = dst.copy_to(tool::slice<int>(buf, 3));  // destination after source: backwards
  EXPECT_EQ(rest.length, 2u);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[2], 2);
  EXPECT_EQ(buf[3], 3);
  int buf2[5] = {1, 2, 3, 4, 5};
  tool::mutable_slice<int>(buf2, 5).copy_to(tool::slice<int>(buf2 + 2, 3));
  EXPECT_EQ(buf2[0], 3);
  EXPECT_EQ(buf2[2], 5);
}

TEST(Array, MemoryStreamAppends) {
  array<char> out;
  tool::mem_stream_o<char> os(out);
  os.write(tool::chars("abc"));
  os.put('!');
  EXPECT_EQ(out(), tool::chars("abc!"));
}

// A block placed inside its owner's allocation is never freed by the array and never outlives the
// owner: sharing copies it, moving takes the items into a block of the mover's own, and growth
// leaves it behind. The owner's memory is freed first here, so a holder left pointing into it
// shows up under the sanitizers.
TEST(Array, AnInnerBlockStaysWithItsOwner) {
  using strings = array<tool::ustring>;
  void* owner = std::malloc(strings::inner_bytes(3));
  auto* a = new (std::malloc(sizeof(strings))) strings();
  a->place_inner(owner, 3);
  for (const char16_t* s : {u"one", u"two", u"three"}) a->push(tool::ustring(s));
  EXPECT_TRUE(a->is_inner());
  EXPECT_EQ(a->capacity(), 3);

  strings shared;
  shared.share(*a);  // a copy, not a second holder
  EXPECT_EQ(a->use_count(), 1);
  EXPECT_EQ(shared.use_count(), 1);
  strings moved(std::move(*a));
  EXPECT_FALSE(moved.is_inner());
  EXPECT_EQ(a->length(), 0);
  EXPECT_FALSE(a->is_inner());  // the moved-from holder lets go of the block
  strings assigned;
  a->place_inner(owner, 3);  // the owner's memory serves again
  a->push(tool::ustring(u"four"));
  assigned = std::move(*a);
  EXPECT_FALSE(assigned.is_inner());

  a->push(tool::ustring(u"five"));
  a->push(tool::ustring(u"six"));
  a->push(tool::ustring(u"seven"));
  a->push(tool::ustring(u"eight"));  // past the room: a block of its own
  EXPECT_FALSE(a->is_inner());
  a->~strings();
  std::free(a);
  std::free(owner);

  EXPECT_EQ(shared[2], tool::ustring(u"three"));
  EXPECT_EQ(moved.length(), 3);
  EXPECT_EQ(moved[0], tool::ustring(u"one"));
  EXPECT_EQ(assigned.length(), 1);
  EXPECT_EQ(assigned[0], tool::ustring(u"four"));
}
