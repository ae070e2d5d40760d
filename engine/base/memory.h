// tool::mem: the allocator of the base library's small blocks (string and array blocks, value
// payloads). Small sizes come from per-thread free lists of fixed size classes, carved from
// large chunks, so building and dropping a tree of values costs no trip through malloc per node.
// Larger sizes go to malloc, and blocks of large_limit and more (long texts, the output of a
// writer, big arrays) straight to the system, in regions that may use huge pages: their first
// touch costs far fewer page faults. The host process's malloc is never replaced.
//
// A block may be freed on any thread: it joins that thread's list. Lists that grow long, and the
// lists of a thread that ends, move to a shared depot that other threads draw from.
//
// Readers that build a whole tree at once (a parsed JSON document) open an arena scope: the
// thread's small blocks then come one after the other out of 64 KiB chunks, by a pointer bump, and
// a chunk goes back whole once all its blocks are given back, on whatever thread. The tree lies in
// memory in the order it is read, taking and giving back its blocks reads no free list, and tearing
// it down lowers one count per run of blocks rather than linking each. A block kept after the rest
// of its tree went keeps its chunk.
//
// Sanitizer builds (HALVIR_PLAIN_MALLOC) send every block to malloc, so AddressSanitizer still
// sees each block's life and finds use after free.
#pragma once
#include <cstddef>

namespace tool::mem {

// Largest size served from the size classes.
constexpr size_t small_limit = 512;
// Smallest size taken from the system directly.
constexpr size_t large_limit = size_t(2) << 20;

// At least n bytes aligned for any scalar, or null when memory is exhausted.
void* allocate(size_t n);
// n zeroed bytes.
void* allocate_zeroed(size_t n);
// Gives back a block of this allocator; n is the size it was asked for.
void release(void* p, size_t n) noexcept;

// While one lives on a thread, that thread's small blocks come from the arena.
class arena_scope {
 public:
  arena_scope();
  ~arena_scope();
  arena_scope(const arena_scope&) = delete;
  arena_scope& operator=(const arena_scope&) = delete;
};

// Within an arena scope, small blocks come from the size classes again while one lives: for what
// outlives any tree, such as the tables of the process, which would keep arena chunks for good.
class arena_pause {
 public:
  arena_pause();
  ~arena_pause();
  arena_pause(const arena_pause&) = delete;
  arena_pause& operator=(const arena_pause&) = delete;

 private:
  int scopes_;
};

// A class whose objects come from the allocator (value payloads, built by the thousand).
struct pooled {
  static void* operator new(size_t n);
  static void operator delete(void* p, size_t n) noexcept { release(p, n); }
};

}  // namespace tool::mem
