#include "base/memory.h"
#include "base/memory_pool.h"
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>
#include "sys/kernel/virtual_memory.h"

namespace tool::mem {

namespace {

constexpr size_t granule = 16;
constexpr size_t classes = small_limit / granule;
constexpr size_t chunk_size = 256 * 1024;
// Blocks a thread keeps in one class before it hands the list to the depot.
constexpr uint32_t list_limit = 8192;

struct free_block {
  free_block* next;
};

struct free_list {
  free_block* head = nullptr;
  uint32_t count = 0;
};

// Lists handed over by threads, per class; each entry is a whole list.
struct depot {
  std::mutex lock;
  std::vector<free_list> lists[classes];
  // Lists stored per class, readable without the lock: a thread carving new blocks out of its
  // chunk asks the depot first, and must not take a lock per block to hear that it is empty.
  std::atomic<uint32_t> stored[classes] = {};

  void put(size_t c, free_list& l) {
    if (!l.head) return;
    std::lock_guard<std::mutex> g(lock);
    lists[c].push_back(l);
    stored[c].store(uint32_t(lists[c].size()), std::memory_order_relaxed);
    l = free_list();
  }
  // A stored list for class c moves into l (which is empty); false when there is none.
  bool take(size_t c, free_list& l) {
    if (stored[c].load(std::memory_order_relaxed) == 0)
      return false;  // a list put meanwhile waits for the next ask
    std::lock_guard<std::mutex> g(lock);
    if (lists[c].empty()) return false;
    l = lists[c].back();
    lists[c].pop_back();
    stored[c].store(uint32_t(lists[c].size()), std::memory_order_relaxed);
    return true;
  }
};

depot& shared_depot() {
  static depot* d = new depot();  // never destroyed: threads may end after static destruction
  return *d;
}

// Per class an active list and a spare one: a full active list becomes the spare (the old spare
// goes to the depot), and an empty one takes the spare back, so a thread that allocates and frees
// around the limit does not trade lists with the depot at every block.
struct thread_cache {
  free_list lists[classes];
  free_list spares[classes];
  char* bump = nullptr;  // the rest of the current chunk
  char* bump_end = nullptr;
};

constinit thread_local thread_cache cache;

// Hands the thread's lists to the depot when the thread ends. The rest of its chunk is lost,
// at most one chunk per thread.
struct thread_farewell {
  bool armed = false;
  ~thread_farewell() {
    depot& d = shared_depot();
    for (size_t c = 0; c < classes; ++c) {
      d.put(c, cache.lists[c]);
      d.put(c, cache.spares[c]);
    }
  }
};
thread_local thread_farewell farewell;

size_t class_of(size_t n) { return n ? (n - 1) / granule : 0; }

// The slow paths stay out of line, so that the common cases below are a few instructions with
// nothing to save and restore.
__attribute__((noinline)) void* refill(size_t c) {
  free_list& l = cache.lists[c];
  if (!farewell.armed) farewell.armed = true;  // registers the thread's farewell
  if (cache.spares[c].head) {
    l = cache.spares[c];
    cache.spares[c] = free_list();
  }
  if (l.head || shared_depot().take(c, l)) {
    free_block* b = l.head;
    l.head = b->next;
    --l.count;
    return b;
  }
  size_t size = (c + 1) * granule;
  if (size_t(cache.bump_end - cache.bump) < size) {
    char* chunk = static_cast<char*>(std::malloc(chunk_size));
    if (!chunk) return nullptr;
    cache.bump = chunk;
    cache.bump_end = chunk + chunk_size;
  }
  void* p = cache.bump;
  cache.bump += size;
  return p;
}

// The list was empty (perhaps the thread's first block) or is about to be full.
__attribute__((noinline)) void give_back_slow(void* p, size_t c) noexcept {
  free_list& l = cache.lists[c];
  if (!farewell.armed) farewell.armed = true;  // a thread that only frees hands back too
  auto* b = static_cast<free_block*>(p);
  b->next = l.head;
  l.head = b;
  if (++l.count >= list_limit) {
    free_list& spare = cache.spares[c];
    if (spare.head) shared_depot().put(c, spare);
    spare = l;
    l = free_list();
  }
}

inline void* take(size_t c) {
  free_list& l = cache.lists[c];
  if (free_block* b = l.head) {
    l.head = b->next;
    --l.count;
    __builtin_prefetch(l.head);  // the next block of this size is read on the next call
    return b;
  }
  return refill(c);
}

inline void give_back(void* p, size_t c) noexcept {
  free_list& l = cache.lists[c];
  if (l.head && l.count < list_limit - 1) {
    auto* b = static_cast<free_block*>(p);
    b->next = l.head;
    l.head = b;
    ++l.count;
    return;
  }
  give_back_slow(p, c);
}

}  // namespace

namespace pool {

void* allocate(size_t n) { return take(class_of(n)); }

void release(void* p, size_t n) noexcept { give_back(p, class_of(n)); }

}  // namespace pool

namespace large {

namespace {

// Each large block starts with its room (the bytes after this header), so that a block given
// back can serve a later one of another size.
struct alignas(64) large_header {
  size_t room;
};

// Large blocks given back are kept for reuse, a few and up to a bound in all: a writer that makes
// a long text over and over then finds its block mapped and touched already, as malloc's heap
// would give it, instead of taking page faults through a fresh region each time.
struct large_cache {
  static constexpr size_t most_blocks = 4;
  static constexpr size_t most_bytes = size_t(64) << 20;
  std::mutex lock;
  large_header* blocks[most_blocks] = {};  // oldest first
  size_t count = 0;
  size_t bytes = 0;

  // The smallest kept block with room for n bytes and not more than twice that; null when none.
  large_header* take(size_t n) {
    std::lock_guard<std::mutex> g(lock);
    size_t best = count;
    for (size_t i = 0; i < count; ++i) {
      size_t room = blocks[i]->room;
      if (room >= n && room / 2 <= n && (best == count || room < blocks[best]->room)) best = i;
    }
    return best == count ? nullptr : remove(best);
  }
  // Keeps h, letting the oldest blocks go while the bound is passed; false when h itself is too
  // large to keep.
  bool keep(large_header* h) {
    if (h->room > most_bytes) return false;
    large_header* freed[most_blocks];
    size_t n_freed = 0;
    {
      std::lock_guard<std::mutex> g(lock);
      while (count && (count == most_blocks || bytes + h->room > most_bytes)) freed[n_freed++] = remove(0);
      blocks[count++] = h;
      bytes += h->room;
    }
    for (size_t i = 0; i < n_freed; ++i) VirtualFree(freed[i], 0, MEM_RELEASE);
    return true;
  }

 private:
  // Takes kept block i out of the list (the lock is held).
  large_header* remove(size_t i) {
    large_header* h = blocks[i];
    for (; i + 1 < count; ++i) blocks[i] = blocks[i + 1];
    --count;
    bytes -= h->room;
    return h;
  }
};

large_cache& cache_of_large() {
  static large_cache* c = new large_cache();  // never destroyed: threads may free after exit
  return *c;
}

}  // namespace

void* allocate(size_t n, bool zeroed) {
  if (large_header* h = cache_of_large().take(n)) {
    if (zeroed) std::memset(h + 1, 0, n);
    return h + 1;
  }
  if (n > SIZE_MAX - sizeof(large_header)) return nullptr;
  void* p = VirtualAlloc(nullptr, sizeof(large_header) + n, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return nullptr;
  auto* h = static_cast<large_header*>(p);  // fresh pages read as zeros
  h->room = n;
  return h + 1;
}

void release(void* p) noexcept {
  large_header* h = static_cast<large_header*>(p) - 1;
  if (!cache_of_large().keep(h)) VirtualFree(h, 0, MEM_RELEASE);
}

}  // namespace large

#ifdef HALVIR_PLAIN_MALLOC

void* allocate(size_t n) { return std::malloc(n ? n : 1); }
void* allocate_zeroed(size_t n) { return std::calloc(1, n ? n : 1); }
void release(void* p, size_t) noexcept { std::free(p); }

#else

void* allocate(size_t n) {
  if (n <= small_limit) return take(class_of(n));
  return n < large_limit ? std::malloc(n) : large::allocate(n, false);
}

void* allocate_zeroed(size_t n) {
  if (n >= large_limit) return large::allocate(n, true);
  if (n > small_limit) return std::calloc(1, n);
  void* p = take(class_of(n));
  if (p) std::memset(p, 0, n);
  return p;
}

void release(void* p, size_t n) noexcept {
  if (!p) return;
  if (n >= large_limit)
    large::release(p);
  else if (n > small_limit)
    std::free(p);
  else
    give_back(p, class_of(n));
}

#endif

void* pooled::operator new(size_t n) {
  void* p = allocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace tool::mem
