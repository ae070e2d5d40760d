// The size-class pool and the large blocks behind tool::mem (see memory.h), reachable on their own
// so that tests exercise them in sanitizer builds too, where tool::mem gives every block to malloc
// instead.
#pragma once
#include <cstddef>

namespace tool::mem::pool {

// A block of at least n bytes, n from 1 to small_limit; null when memory is exhausted.
void* allocate(size_t n);
// Gives back a block of the pool on any thread; n is the size it was asked for.
void release(void* p, size_t n) noexcept;

}  // namespace tool::mem::pool

namespace tool::mem::large {

// A block of at least n bytes from the system, or one given back before, zeroed when asked; null
// when memory is exhausted.
void* allocate(size_t n, bool zeroed);
// Gives back a block of large::allocate, kept for reuse or returned to the system.
void release(void* p) noexcept;

}  // namespace tool::mem::large
