// The size-class pool behind tool::mem (see memory.h), reachable on its own so that tests exercise
// it in sanitizer builds too, where tool::mem gives every block to malloc instead.
#pragma once
#include <cstddef>

namespace tool::mem::pool {

// A block of at least n bytes, n from 1 to small_limit; null when memory is exhausted.
void* allocate(size_t n);
// Gives back a block of the pool on any thread; n is the size it was asked for.
void release(void* p, size_t n) noexcept;

}  // namespace tool::mem::pool
