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
struct arena_chunk;

struct thread_cache {
  free_list lists[classes];
  free_list spares[classes];
  char* bump = nullptr;  // the rest of the current chunk
  char* bump_end = nullptr;
  // The arena: open scopes, the chunk being carved and the blocks handed out of it, and the
  // blocks given back to one chunk whose count is not yet lowered.
  int arena_scopes = 0;
  arena_chunk* carving = nullptr;
  char* arena_bump = nullptr;
  char* arena_end = nullptr;
  uint32_t carved_blocks = 0;
  arena_chunk* pending = nullptr;
  uint32_t pending_blocks = 0;
  bool ended = false;  // the thread's farewell ran: counts are lowered at once
};

constinit thread_local thread_cache cache;

void end_thread_arena() noexcept;

// Hands the thread's lists to the depot when the thread ends. The rest of its chunk is lost,
// at most one chunk per thread. Its arena chunk is closed.
struct thread_farewell {
  bool armed = false;
  ~thread_farewell() {
    depot& d = shared_depot();
    for (size_t c = 0; c < classes; ++c) {
      d.put(c, cache.lists[c]);
      d.put(c, cache.spares[c]);
    }
    end_thread_arena();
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

// ---- the arena ----
//
// Chunks of one reserved range, so that a block is known to be the arena's by its address alone.
// A chunk is carved by one thread; its count of live blocks starts high by open_bias while it is
// carved, and comes down by what was not handed out when the thread moves on. Blocks given back
// lower it on any thread, in batches: a tree is torn down in about the order it was built, so
// most blocks given back in a row share a chunk and its count takes one atomic step per run.
// The chunk whose count reaches 0 is kept for reuse.
namespace {

constexpr size_t arena_chunk_bytes = size_t(64) << 10;
constexpr size_t arena_header_bytes = 64;  // keeps the blocks aligned as the pool's
constexpr uint32_t open_bias = 1u << 31;
// Committed chunks kept for reuse beyond this give their pages back to the system, all but the
// first page (of x86-64 and of Windows alike), which holds the link.
constexpr size_t arena_kept_bytes = size_t(256) << 20;
constexpr size_t link_page_bytes = 4096;

struct arena_chunk {
  std::atomic<uint32_t> live;
  arena_chunk* next;  // while kept for reuse
  bool reset;         // its pages after the first went back to the system
};
static_assert(sizeof(arena_chunk) <= arena_header_bytes);

// The range, set once and read without a lock by every release of a small block.
std::atomic<uintptr_t> arena_base{0};
std::atomic<size_t> arena_size{0};

struct arena_region {
  std::mutex lock;
  bool tried = false;  // to reserve the range
  size_t carved = 0;   // bytes of the range made into chunks
  arena_chunk* kept = nullptr;
  size_t kept_count = 0;
  size_t reset_count = 0;  // kept chunks whose pages went back
  // No chunk to give: asked without the lock, so that the blocks of a scope go to the pool
  // meanwhile at no cost.
  std::atomic<bool> exhausted{false};

  // A chunk to carve, committed; null when the range is used up or memory is exhausted.
  arena_chunk* take() {
    std::lock_guard<std::mutex> g(lock);
    if (!tried) reserve();
    if (arena_chunk* c = kept) {
      kept = c->next;
      --kept_count;
      if (c->reset) --reset_count;
      return c;
    }
    size_t size = arena_size.load(std::memory_order_relaxed);
    char* at = reinterpret_cast<char*>(arena_base.load(std::memory_order_relaxed)) + carved;
    if (carved + arena_chunk_bytes > size || !VirtualAlloc(at, arena_chunk_bytes, MEM_COMMIT, PAGE_READWRITE)) {
      exhausted.store(true, std::memory_order_relaxed);
      return nullptr;
    }
    carved += arena_chunk_bytes;
    return reinterpret_cast<arena_chunk*>(at);
  }
  void keep(arena_chunk* c) noexcept {
    std::lock_guard<std::mutex> g(lock);
    c->reset = (kept_count - reset_count) * arena_chunk_bytes >= arena_kept_bytes;
    if (c->reset) {
      VirtualAlloc(reinterpret_cast<char*>(c) + link_page_bytes, arena_chunk_bytes - link_page_bytes, MEM_RESET,
                   PAGE_READWRITE);
      ++reset_count;
    }
    c->next = kept;
    kept = c;
    ++kept_count;
    exhausted.store(false, std::memory_order_relaxed);
  }

 private:
  // The largest range the system lets us reserve, from 64 GiB down: address space only.
  void reserve() {
    tried = true;
    for (size_t size = size_t(64) << 30; size >= (size_t(256) << 20); size /= 2) {
      if (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        arena_base.store(reinterpret_cast<uintptr_t>(p), std::memory_order_relaxed);
        arena_size.store(size, std::memory_order_release);
        return;
      }
    }
  }
};

arena_region& region_of_arena() {
  static arena_region* r = new arena_region();  // never destroyed: threads may free after exit
  return *r;
}

inline bool arena_owns(const void* p) {
  size_t size = arena_size.load(std::memory_order_acquire);  // 0 until the base is set
  return uintptr_t(p) - arena_base.load(std::memory_order_relaxed) < size;
}

inline arena_chunk* chunk_of(const void* p) {
  return reinterpret_cast<arena_chunk*>(uintptr_t(p) & ~uintptr_t(arena_chunk_bytes - 1));
}

// Lowers a chunk's count by n, keeping the chunk when that was the last of its blocks.
void lower(arena_chunk* c, uint32_t n) noexcept {
  if (c->live.fetch_sub(n, std::memory_order_acq_rel) == n) region_of_arena().keep(c);
}

void flush_pending() noexcept {
  if (arena_chunk* c = cache.pending) {
    cache.pending = nullptr;
    lower(c, cache.pending_blocks);
  }
}

// The thread stops carving its chunk: the count loses the bias, less the blocks handed out.
void close_carving() noexcept {
  if (arena_chunk* c = cache.carving) {
    cache.carving = nullptr;
    cache.arena_bump = cache.arena_end = nullptr;
    lower(c, open_bias - cache.carved_blocks);
  }
}

// What the thread still owes its chunks is settled, and it carves no chunk any more.
void settle_arena() noexcept {
  flush_pending();
  close_carving();
}

void end_thread_arena() noexcept {
  settle_arena();
  cache.ended = true;
}

__attribute__((noinline)) bool open_chunk() {
  if (!farewell.armed) farewell.armed = true;
  arena_region& r = region_of_arena();
  if (r.exhausted.load(std::memory_order_relaxed)) return false;
  arena_chunk* c = r.take();
  if (!c) return false;
  close_carving();
  c->live.store(open_bias, std::memory_order_relaxed);
  cache.carving = c;
  cache.carved_blocks = 0;
  cache.arena_bump = reinterpret_cast<char*>(c) + arena_header_bytes;
  cache.arena_end = reinterpret_cast<char*>(c) + arena_chunk_bytes;
  return true;
}

inline void* arena_take(size_t n) {
  size_t size = n ? (n + granule - 1) & ~(granule - 1) : granule;
  if (size_t(cache.arena_end - cache.arena_bump) < size && !open_chunk()) return nullptr;
  void* p = cache.arena_bump;
  cache.arena_bump += size;
  ++cache.carved_blocks;
  return p;
}

__attribute__((noinline)) void arena_give_back_slow(arena_chunk* c) noexcept {
  if (cache.ended) {
    lower(c, 1);
    return;
  }
  if (!farewell.armed) farewell.armed = true;
  flush_pending();
  cache.pending = c;
  cache.pending_blocks = 1;
}

inline void arena_give_back(void* p) noexcept {
  arena_chunk* c = chunk_of(p);
  if (c == cache.pending) {
    ++cache.pending_blocks;
    return;
  }
  arena_give_back_slow(c);
}

}  // namespace

namespace arena {

void* allocate(size_t n) { return arena_take(n); }
void release(void* p) noexcept { arena_give_back(p); }
bool owns(const void* p) { return arena_owns(p); }
void flush() noexcept { flush_pending(); }
void close() noexcept { settle_arena(); }
size_t kept_chunks() {
  arena_region& r = region_of_arena();
  std::lock_guard<std::mutex> g(r.lock);
  return r.kept_count;
}

}  // namespace arena

arena_scope::arena_scope() { ++cache.arena_scopes; }
arena_scope::~arena_scope() { --cache.arena_scopes; }
arena_pause::arena_pause() : scopes_(cache.arena_scopes) { cache.arena_scopes = 0; }
arena_pause::~arena_pause() { cache.arena_scopes = scopes_; }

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

namespace {

// A small block: the arena's while a scope is open on the thread (the pool's when the arena has no
// room left), the pool's otherwise.
inline void* take_small(size_t n) {
  if (cache.arena_scopes > 0)
    if (void* p = arena_take(n)) return p;
  return take(class_of(n));
}

}  // namespace

void* allocate(size_t n) {
  if (n <= small_limit) return take_small(n);
  return n < large_limit ? std::malloc(n) : large::allocate(n, false);
}

void* allocate_zeroed(size_t n) {
  if (n >= large_limit) return large::allocate(n, true);
  if (n > small_limit) return std::calloc(1, n);
  void* p = take_small(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void release(void* p, size_t n) noexcept {
  if (!p) return;
  if (n >= large_limit)
    large::release(p);
  else if (n > small_limit)
    std::free(p);
  else if (arena_owns(p))
    arena_give_back(p);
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
