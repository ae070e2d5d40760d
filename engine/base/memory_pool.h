// The size-class pool, the arena and the large blocks behind tool::mem (see memory.h), reachable
// on their own so that tests exercise them in sanitizer builds too, where tool::mem gives every
// block to malloc instead.
#pragma once
#include <cstddef>

namespace tool::mem::pool {

// A block of at least n bytes, n from 1 to small_limit; null when memory is exhausted.
void* allocate(size_t n);
// Gives back a block of the pool on any thread; n is the size it was asked for.
void release(void* p, size_t n) noexcept;

}  // namespace tool::mem::pool

namespace tool::mem::arena {

// A block of at least n bytes, n from 1 to small_limit, carved from the thread's chunk; null when
// the arena's range is used up or memory is exhausted.
void* allocate(size_t n);
// Gives back a block of the arena on any thread.
void release(void* p) noexcept;
// Whether p lies in the arena's range.
bool owns(const void* p);
// Lowers the count of the chunk this thread gave blocks back to last, which it otherwise does on
// the next block given back to another chunk.
void flush() noexcept;
// flush(), and the thread stops carving its chunk, as when it ends.
void close() noexcept;
// Chunks whose blocks have all come back, kept for reuse.
size_t kept_chunks();

}  // namespace tool::mem::arena

namespace tool::mem::large {

// A block of at least n bytes from the system, or one given back before, zeroed when asked; null
// when memory is exhausted.
void* allocate(size_t n, bool zeroed);
// Gives back a block of large::allocate, kept for reuse or returned to the system.
void release(void* p) noexcept;

}  // namespace tool::mem::large
