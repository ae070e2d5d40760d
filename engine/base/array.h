// tool::array: a growable array over one reference-counted heap block, null when never used.
//
// Several holders may share one block (see share()); resizing and item changes act on the block the
// holder points to, and only a reallocation moves a holder to a block of its own.
//
// A block may also live inside its owner's own allocation (see place_inner()): containers made at
// their final size (a parsed array or map) then cost one heap block instead of two. Such a block is
// never freed by the array and never shared: a holder that would share or take it over gets a
// block of its own with the items instead, so the block dies with its owner.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "base/memory.h"
#include "base/slice.h"

namespace tool {

// Types whose objects may move to another address by copying their bytes, the source then
// forgotten without running its destructor (value specialises it: a tag, a unit word and a
// counted pointer).
template <typename T>
inline constexpr bool relocates_by_bytes = std::is_trivially_copyable_v<T>;

// Destroys n items in a row, for blocks being freed or cut short. Types whose items point
// elsewhere (values) overload it with a loop that fetches the payloads ahead of their turn.
template <typename T>
inline void destroy_run(T* items, size_t n) noexcept {
  for (size_t i = 0; i < n; ++i) items[i].~T();
}

template <typename T>
class array {
  struct block {
    std::atomic<int32_t> count;
    uint32_t inner;  // 1: the block lives inside its owner's allocation
    uint32_t length;
    uint32_t capacity;  // at most INT32_MAX: lengths are ints
  };
  static constexpr size_t items_offset = (sizeof(block) + alignof(T) - 1) / alignof(T) * alignof(T);
  static constexpr bool plain = std::is_trivially_copyable_v<T>;

  block* blk_ = nullptr;

  static T* items_of(block* b) { return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + items_offset); }
  T* items() const { return blk_ ? items_of(blk_) : nullptr; }

  static void destroy_items(T* p, size_t from, size_t to) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>)
      if (to > from) destroy_run(p + from, to - from);
  }
  static void drop(block* b) noexcept {
    // a sole holder needs no atomic step: nobody else can take a reference to the block meanwhile
    if (b && (b->count.load(std::memory_order_acquire) == 1 ||
              b->count.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
      destroy_items(items_of(b), 0, size_t(b->length));
      size_t bytes = block_bytes(size_t(b->capacity));
      b->length = 0;
      if (b->inner) return;  // its owner frees it
      b->~block();
      mem::release(b, bytes);
    }
  }
  static size_t block_bytes(size_t capacity) { return items_offset + capacity * sizeof(T); }
  static block* allocate(size_t capacity) {
    if (capacity > size_t(INT32_MAX) || capacity > (SIZE_MAX - items_offset) / sizeof(T)) return nullptr;
    void* mem = mem::allocate(block_bytes(capacity));
    if (!mem) return nullptr;
    block* b = new (mem) block;
    b->count.store(1, std::memory_order_relaxed);
    b->inner = 0;
    b->length = 0;
    b->capacity = capacity;
    return b;
  }
  // Fills a new block's first n cells from this holder's items. A block no other holder shares
  // gives its items up (moving counted items costs no count changes); a shared one is copied.
  void relocate(T* dst, size_t n) {
    if (!n) return;
    if constexpr (std::is_nothrow_move_constructible_v<T>) {
      if (blk_->count.load(std::memory_order_acquire) == 1) {
        for (size_t i = 0; i < n; ++i) new (dst + i) T(std::move(items()[i]));
        return;
      }
    }
    for (size_t i = 0; i < n; ++i) new (dst + i) T(items()[i]);
  }
  // The items of an inner block taken over by moving move on into a block of this holder's own;
  // the inner block is left empty for its owner. A move cannot fail: without memory for the
  // items the process stops rather than lose them.
  void take_out_of_owner() noexcept {
    block* inner = blk_;
    size_t n = size_t(inner->length);
    block* b = allocate(n ? n : 1);
    if (!b) std::abort();
    T* dst = items_of(b);
    T* src = items_of(inner);
    if constexpr (plain)
      std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
    else
      for (size_t i = 0; i < n; ++i) new (dst + i) T(std::move(src[i]));
    b->length = n;
    blk_ = b;
    drop(inner);
  }
  // Copies n items from src to dst inside or across blocks; overlap-safe, counted items assigned.
  static void move_items(T* dst, const T* src, size_t n) {
    if (n == 0 || dst == src) return;
    if constexpr (plain) {
      // GCC 12 at -O2 reasons about the block's flexible item storage as if it were empty and warns
      // on every inlined copy; the bounds are checked by the callers above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
      std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
#pragma GCC diagnostic pop
    } else if (dst < src) {
      for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    } else {
      for (size_t i = n; i-- > 0;) dst[i] = src[i];
    }
  }

 public:
  using value_type = T;

  array() = default;
  explicit array(int n) { size(n); }
  array(slice<T> s) { assign(s); }
  array(std::initializer_list<T> items) { assign(slice<T>(items.begin(), items.size())); }
  // A copy has items of its own; share() makes two holders use one block.
  array(const array& other) { assign(other()); }
  array(array&& other) noexcept : blk_(other.blk_) {
    other.blk_ = nullptr;
    if (blk_ && blk_->inner) take_out_of_owner();
  }
  ~array() { release(); }

  array& operator=(const array& other) {
    if (this != &other && blk_ != other.blk_) assign(other());
    return *this;
  }
  array& operator=(array&& other) noexcept {
    if (this != &other) {
      release();
      blk_ = other.blk_;
      other.blk_ = nullptr;
      if (blk_ && blk_->inner) take_out_of_owner();
    }
    return *this;
  }
  array& operator=(slice<T> s) {
    assign(s);
    return *this;
  }

  // Makes this holder use the other's block (one more reference).
  void share(const array& other) {
    if (blk_ == other.blk_) return;
    if (other.blk_ && other.blk_->inner) {
      assign(other());
      return;
    }
    if (other.blk_) other.blk_->count.fetch_add(1, std::memory_order_relaxed);
    drop(blk_);
    blk_ = other.blk_;
  }
  // Bytes of a block with room for n items, for owners that place it inside their allocation.
  static size_t inner_bytes(size_t n) { return block_bytes(n); }
  // Makes the array use an empty block with room for n items placed at `at` (inner_bytes(n)
  // bytes, aligned for T). The owner frees that memory after the array is gone.
  void place_inner(void* at, size_t n) {
    release();  // a holder that had items lets them go rather than leak them
    block* b = new (at) block;
    b->count.store(1, std::memory_order_relaxed);
    b->inner = 1;
    b->length = 0;
    b->capacity = n;
    blk_ = b;
  }
  bool is_inner() const { return blk_ && blk_->inner; }

  bool is_shared() const { return blk_ && blk_->count.load(std::memory_order_relaxed) > 1; }
  int use_count() const { return blk_ ? blk_->count.load(std::memory_order_relaxed) : 0; }

  int length() const { return blk_ ? int(blk_->length) : 0; }
  int capacity() const { return blk_ ? int(blk_->capacity) : 0; }
  bool is_empty() const { return length() == 0; }
  T* head() { return items(); }
  const T* head() const { return items(); }
  T* begin() { return items(); }
  T* end() { return items() + length(); }
  const T* begin() const { return items(); }
  const T* end() const { return items() + length(); }

  // Sets the length; false (array unchanged) when the block cannot be allocated.
  bool size(int n) { return resize(n, true); }

 private:
  // Sets the length; new cells of plain items are left unset unless `value_init` (callers that
  // overwrite them at once skip the zero-filling).
  bool resize(int n, bool value_init) {
    if (n < 0) n = 0;
    size_t want = size_t(n);
    size_t len = blk_ ? size_t(blk_->length) : 0;
    if (want == len) return true;
    if (want < len) {
      destroy_items(items(), want, len);  // handles released, values cleared; growth reconstructs the cells
      blk_->length = want;
      return true;
    }
    size_t cap = blk_ ? size_t(blk_->capacity) : 0;
    bool construct = value_init || !plain;
    if (want <= cap) {
      if (construct)
        for (size_t i = len; i < want; ++i) new (items() + i) T();
      blk_->length = want;
      return true;
    }
    size_t new_cap = cap ? cap + cap / 2 : (want < 4 ? 4 : want);
    if (new_cap > size_t(INT32_MAX)) new_cap = size_t(INT32_MAX);
    if (new_cap < want) new_cap = want;
    block* nb = allocate(new_cap);
    if (!nb) return false;
    T* dst = items_of(nb);
    size_t keep = len < want ? len : want;
    if constexpr (plain) {
      if (keep) std::memcpy(static_cast<void*>(dst), static_cast<const void*>(items()), keep * sizeof(T));
      if (construct)
        for (size_t i = keep; i < want; ++i) new (dst + i) T();
    } else {
      relocate(dst, keep);
      for (size_t i = keep; i < want; ++i) new (dst + i) T();
    }
    nb->length = want;
    drop(blk_);
    blk_ = nb;
    return true;
  }

 public:
  // Makes room for n items without changing the length; false when the block cannot grow.
  bool reserve(int n) {
    if (n <= capacity()) return true;
    block* nb = allocate(size_t(n));
    if (!nb) return false;
    size_t len = size_t(length());
    T* dst = items_of(nb);
    if constexpr (plain) {
      if (len) std::memcpy(static_cast<void*>(dst), static_cast<const void*>(items()), len * sizeof(T));
    } else {
      relocate(dst, len);
    }
    nb->length = len;
    drop(blk_);
    blk_ = nb;
    return true;
  }

  // In-range items by reference; out of range the shared default (reads) or a scratch item (writes).
  T& operator[](int i) { return unsigned(i) < unsigned(length()) ? items()[i] : scratch_item<T>(); }
  const T& operator[](int i) const {
    return unsigned(i) < unsigned(length()) ? items()[i] : default_item<T>();
  }
  const T& last() const { return (*this)[length() - 1]; }
  T& last() { return (*this)[length() - 1]; }

  // Appends n items relocated from src: their bytes move in, and the source cells are dead storage
  // afterwards, which the caller must not destroy. False (nothing moved) when the block cannot grow.
  bool push_relocated(T* src, int n) requires relocates_by_bytes<T> {
    if (n <= 0) return true;
    if (!reserve(length() + n)) return false;
    std::memcpy(static_cast<void*>(items() + blk_->length), static_cast<const void*>(src),
                size_t(n) * sizeof(T));
    blk_->length += size_t(n);
    return true;
  }

  // Returns the new item's index, or -1 when the block cannot grow.
  int push(const T& item) {
    if (blk_ && blk_->length < blk_->capacity) {  // room in the block: construct in the empty cell
      int n = int(blk_->length);
      new (items() + n) T(item);
      blk_->length = uint32_t(n + 1);
      return n;
    }
    int n = length();
    if (blk_ && items() <= &item && &item < items() + n) {  // pushing one of our own items
      T copy(item);
      if (!size(n + 1)) return -1;
      items()[n] = std::move(copy);
      return n;
    }
    if (!size(n + 1)) return -1;
    items()[n] = item;
    return n;
  }
  int push(T&& item) {
    if (blk_ && blk_->length < blk_->capacity) {
      int n = int(blk_->length);
      new (items() + n) T(std::move(item));
      blk_->length = uint32_t(n + 1);
      return n;
    }
    int n = length();
    if (!size(n + 1)) return -1;
    items()[n] = std::move(item);
    return n;
  }
  bool push(const T* p, int count) {
    if constexpr (plain) {
      // appending plain items: copied straight into the room, with no construction first
      if (count > 0 && blk_ && blk_->length + size_t(count) <= blk_->capacity) {
        std::memcpy(static_cast<void*>(items() + blk_->length), static_cast<const void*>(p),
                    size_t(count) * sizeof(T));
        blk_->length += size_t(count);
        return true;
      }
    }
    return insert(length(), p, count) >= 0;
  }
  bool push(slice<T> s) { return s.length <= size_t(INT32_MAX) && push(s.start, int(s.length)); }

  int insert(int index, const T& item) {
    T copy(item);  // the item may live in this array
    int n = length();
    if (index < 0) index = 0;
    if (index >= n) return push(std::move(copy));
    if (!size(n + 1)) return -1;
    T* p = items();
    move_items(p + index + 1, p + index, size_t(n - index));
    p[index] = std::move(copy);
    return index;
  }
  // Inserts count items (the items must not point into this array).
  int insert(int index, const T* src, int count) {
    if (count <= 0) return index < 0 ? 0 : index;
    int n = length();
    if (index < 0) index = 0;
    if (index > n) index = n;
    if (!size(n + count)) return -1;
    T* p = items();
    move_items(p + index + count, p + index, size_t(n - index));
    for (int i = 0; i < count; ++i) p[index + i] = src[i];
    return index;
  }

  T remove(int index) {
    int n = length();
    if (unsigned(index) >= unsigned(n)) return T();
    T* p = items();
    T out(std::move(p[index]));
    blk_->length = size_t(n - 1);
    move_items(p + index, p + index + 1, size_t(n - 1 - index));
    p[n - 1].~T();
    return out;
  }
  bool remove(int index, int count) {
    int n = length();
    if (index < 0 || count <= 0 || index >= n) return false;
    if (count > n - index) count = n - index;
    T* p = items();
    move_items(p + index, p + index + count, size_t(n - index - count));
    return size(n - count);
  }
  T pop() { return remove(length() - 1); }

  int index_of(const T& item) const {
    for (int i = 0, n = length(); i < n; ++i)
      if (items()[i] == item) return i;
    return -1;
  }

  slice<T> operator()() const { return slice<T>(items(), size_t(length())); }
  slice<T> operator()(int start, int end) const {
    int n = length();
    if (start < 0) start = 0;
    if (start > n) start = n;
    if (end < start) end = start;
    if (end > n) end = n;
    return slice<T>(items() + start, size_t(end - start));
  }
  operator slice<T>() const { return (*this)(); }
  mutable_slice<T> target() { return mutable_slice<T>(items(), size_t(length())); }

  // Replaces the items; overlap-safe when the slice points into this block.
  bool assign(slice<T> s) {
    if (s.length > size_t(INT32_MAX)) return false;  // lengths are 32-bit: refuse, never truncate
    const T* b = items();
    if (b && s.start >= b && s.start < b + length()) {
      size_t off = size_t(s.start - b);
      move_items(items(), items() + off, s.length);
      return size(int(s.length));
    }
    if (!resize(int(s.length), false)) return false;  // every cell is written next
    move_items(items(), s.start, s.length);
    return true;
  }

  void clear() { size(0); }
  void release() noexcept {
    drop(blk_);
    blk_ = nullptr;
  }

  friend bool operator==(const array& a, const array& b) { return a() == b(); }
};

// Output streams over arrays: writers (JSON, value text) produce their text through them.
template <typename T>
struct stream_o {
  virtual ~stream_o() = default;
  virtual bool write(const T* items, size_t count) = 0;
  bool write(slice<T> s) { return write(s.start, s.length); }
  bool put(T item) { return write(&item, 1); }
};

template <typename T>
struct mem_stream_o : stream_o<T> {
  array<T>& out;
  explicit mem_stream_o(array<T>& a) : out(a) {}
  using stream_o<T>::write;
  bool write(const T* items, size_t count) override {
    out.push(items, int(count));
    return true;
  }
};

}  // namespace tool
