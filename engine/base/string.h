// tool::string_t: the engine's string, one pointer to a shared, reference-counted, copy-on-write block.
//
// tool::ustring holds UTF-16 (the engine's text type); tool::string holds bytes: UTF-8, ASCII or the
// ANSI code page, as each conversion says. Every empty string points to one static block per
// character type, so an empty string costs no allocation.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include "base/array.h"
#include "base/memory.h"
#include "base/slice.h"

namespace tool {

template <typename C, typename OC>
class string_t {
  struct block {
    std::atomic<int32_t> count;
    uint32_t flags;  // wipe_flag: the characters are zeroed before the block is freed
    uint64_t capacity;
    uint64_t length;
    C chars[1];  // capacity + 1 cells; the one after the last character holds 0
  };
  block* blk_;

  // A block counted this high is permanent: copies and holders that let go leave its count alone
  // (no atomic step), and it is never freed. The empty block is one; so are the blocks of
  // make_permanent.
  static constexpr int32_t permanent_count = int32_t(1) << 30;
  // Constant-initialised, so reaching it costs no guard check: every empty string points here.
  static inline constinit block empty_{{permanent_count}, 0, 0, 0, {0}};
  static block* empty_block() { return &empty_; }
  static size_t block_bytes(size_t capacity) { return sizeof(block) + capacity * sizeof(C); }
  static block* allocate(size_t capacity) {
    if (capacity > (SIZE_MAX - sizeof(block)) / sizeof(C) - 1) return nullptr;
    void* mem = mem::allocate(block_bytes(capacity));
    if (!mem) return nullptr;
    block* b = new (mem) block;
    b->count.store(1, std::memory_order_relaxed);
    b->flags = 0;
    b->capacity = capacity;
    b->length = 0;
    b->chars[0] = 0;
    return b;
  }
  static void add_ref(block* b) {
    if (b->count.load(std::memory_order_relaxed) < permanent_count)
      b->count.fetch_add(1, std::memory_order_relaxed);
  }
  static void drop(block* b) noexcept {
    int32_t count = b->count.load(std::memory_order_acquire);
    if (count >= permanent_count) return;
    // a sole holder needs no atomic step: nobody else can take a reference to the block meanwhile
    if (count == 1 || b->count.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block(b);
  }
  static void free_block(block* b) noexcept {
    if (b->flags & wipe_flag) wipe(b);
    size_t bytes = block_bytes(size_t(b->capacity));
    b->~block();
    mem::release(b, bytes);
  }
  static constexpr uint32_t wipe_flag = 1;
  static void wipe(block* b) noexcept {
    volatile C* p = b->chars;
    for (size_t i = 0, n = size_t(b->capacity); i < n; ++i) p[i] = 0;
    if (wipe_observer) wipe_observer(b->chars, size_t(b->capacity));
  }
  // Blocks made from a wiped block's characters are wiped too.
  void inherit_flags(block* nb) const { nb->flags = blk_ == empty_block() ? 0 : blk_->flags; }
  void set_block(block* b) noexcept {
    block* old = blk_;
    blk_ = b;
    drop(old);
  }

 public:
  using char_type = C;
  using chars_type = slice<C>;

  string_t() : blk_(empty_block()) {}
  string_t(slice<C> s) : blk_(empty_block()) { assign(s); }
  string_t(const C* p, size_t n) : blk_(empty_block()) { assign(slice<C>(p, n)); }
  string_t(const C* z) : blk_(empty_block()) {
    if (z) assign(slice<C>(z));
  }
  string_t(C c, size_t n) : blk_(empty_block()) {
    if (n && set_length(n, false))
      for (size_t i = 0; i < n; ++i) blk_->chars[i] = c;
  }
  string_t(const string_t& other) : blk_(other.blk_) { add_ref(blk_); }
  string_t(string_t&& other) noexcept : blk_(other.blk_) { other.blk_ = empty_block(); }
  ~string_t() { drop(blk_); }

  string_t& operator=(const string_t& other) {
    if (blk_ != other.blk_) {
      add_ref(other.blk_);
      set_block(other.blk_);
    }
    return *this;
  }
  string_t& operator=(string_t&& other) noexcept {
    if (this != &other) {
      set_block(other.blk_);
      other.blk_ = empty_block();
    }
    return *this;
  }
  string_t& operator=(slice<C> s) {
    assign(s);
    return *this;
  }
  string_t& operator=(const C* z) {
    assign(slice<C>(z));
    return *this;
  }

  void clear() { set_block(empty_block()); }
  size_t length() const { return size_t(blk_->length); }
  size_t size() const { return length(); }
  size_t capacity() const { return size_t(blk_->capacity); }
  bool is_empty() const { return blk_->length == 0; }
  explicit operator bool() const { return blk_->length != 0; }
  const C* c_str() const { return blk_->chars; }
  const C* chars() const { return blk_->chars; }
  // Writable characters; call make_unique (or set_length) first.
  C* buffer() { return blk_->chars; }
  slice<C> operator()() const { return slice<C>(blk_->chars, size_t(blk_->length)); }
  slice<C> operator()(size_t start, size_t end = SIZE_MAX) const { return (*this)().sub(start, end); }
  operator slice<C>() const { return (*this)(); }
  const C* begin() const { return blk_->chars; }
  const C* end() const { return blk_->chars + blk_->length; }
  C operator[](size_t i) const { return i < blk_->length ? blk_->chars[i] : C(0); }
  // Marks the block so its characters are zeroed when its last holder, whoever that is, lets go
  // (secret texts). Copies made from it to change it carry the mark.
  void wipe_when_freed() {
    if (blk_ != empty_block()) blk_->flags |= wipe_flag;
  }
  bool wipes_when_freed() const { return (blk_->flags & wipe_flag) != 0; }
  // Test hook: called with a wiped block's characters after zeroing, before the block is freed.
  static inline void (*wipe_observer)(const C* chars, size_t length) = nullptr;

  bool is_shared() const { return blk_ != empty_block() && blk_->count.load(std::memory_order_relaxed) > 1; }

  // Holders' references let go of with few atomic steps, for tearing down trees whose strings
  // share blocks (the repeated texts of a parsed document): an atomic step waits for the stores
  // before it, and a teardown is mostly stores. The references to one block are tallied in a slot
  // and given back in one step when the slot is wanted for another block or at flush(); until
  // then the block only looks shared. A block whose other references are all tallied is freed at
  // once: no other holder is left to take one meanwhile.
  class release_batch {
   public:
    // Lets go of s's reference; s is left empty.
    void release(string_t& s) noexcept {
      block* b = s.blk_;
      s.blk_ = empty_block();
      int32_t count = b->count.load(std::memory_order_acquire);
      if (count >= permanent_count) return;
      if (count == 1)
        free_block(b);
      else
        tally(b, count);
    }
    // Gives back every tallied reference.
    void flush() noexcept {
      for (slot* sl = slots_; used_; ++sl)
        if (sl->blk) {
          give_back(*sl);
          --used_;
        }
    }
    bool is_empty() const { return used_ == 0; }

   private:
    static constexpr size_t slot_count = 32;
    struct slot {
      block* blk;
      uint32_t n;
    };
    void tally(block* b, int32_t count) noexcept {
      slot& sl = slots_[(uintptr_t(b) >> 5) % slot_count];
      if (sl.blk != b) {
        if (sl.blk)
          give_back(sl);
        else
          ++used_;
        sl.blk = b;
        sl.n = 0;
      }
      if (uint32_t(count) == sl.n + 1) {  // the other references are tallied: all are ours
        sl.blk = nullptr;
        --used_;
        free_block(b);
        return;
      }
      ++sl.n;
    }
    static void give_back(slot& sl) noexcept {
      if (sl.blk->count.fetch_sub(int32_t(sl.n), std::memory_order_acq_rel) == int32_t(sl.n)) free_block(sl.blk);
      sl.blk = nullptr;
    }
    slot slots_[slot_count] = {};
    uint32_t used_ = 0;
  };

  // Counting in bulk, for a reader that hands one block to many holders: take_references adds n
  // references in one step, adopt makes a holder that uses up one of them with no count change,
  // and give_back_references returns those not used. The count never falls below the holders, so
  // the block stays alive; until the rest is given back it only looks shared.
  void take_references(uint32_t n) const {
    if (!is_permanent()) blk_->count.fetch_add(int32_t(n), std::memory_order_relaxed);
  }
  void give_back_references(uint32_t n) const {
    if (!is_permanent()) blk_->count.fetch_sub(int32_t(n), std::memory_order_acq_rel);
  }
  // The same for a block that no other thread can reach yet (one a reader made for the tree it is
  // building and has not handed over): plain steps, no atomic ones.
  void take_unpublished_references(uint32_t n) const {
    if (!is_permanent())
      blk_->count.store(blk_->count.load(std::memory_order_relaxed) + int32_t(n), std::memory_order_relaxed);
  }
  // Gives back n unused references and lets go of this holder's own, leaving it empty.
  void release_unpublished(uint32_t n) {
    if (!is_permanent()) {
      int32_t count = blk_->count.load(std::memory_order_relaxed);
      if (count > int32_t(n) + 1) {
        blk_->count.store(count - int32_t(n) - 1, std::memory_order_relaxed);
        blk_ = empty_block();
        return;
      }
      blk_->count.store(1, std::memory_order_relaxed);  // the last holder: freed below
    }
    *this = string_t();
  }
  // A string whose block lives until the process ends, for tables of names that many holders
  // share: holding, copying and letting go of it touch no count. It is shared for good, so
  // changing a holder copies the characters first. Keep it in a table that lives as long.
  static string_t make_permanent(slice<C> s) {
    string_t out(s);
    if (out.blk_ != empty_block()) out.blk_->count.store(permanent_count, std::memory_order_relaxed);
    return out;
  }
  bool is_permanent() const { return blk_->count.load(std::memory_order_relaxed) >= permanent_count; }
  static string_t adopt(const string_t& s) {
    string_t out;
    out.blk_ = s.blk_;
    return out;
  }
  bool shares_block_with(const string_t& other) const { return blk_ == other.blk_; }

  // Sets the length to n. n = 0 empties the string and answers false (the Windows-era contract
  // callers test). A new block is exactly n long when growing from empty, else max(n, n + n/2).
  bool set_length(size_t n, bool keep = true) {
    if (n == 0) {
      clear();
      return false;
    }
    if (blk_ != empty_block() && blk_->count.load(std::memory_order_acquire) <= 1 && blk_->capacity >= n) {
      blk_->length = n;
      blk_->chars[n] = 0;
      return true;
    }
    size_t cap = blk_ == empty_block() ? n : n + n / 2;
    block* nb = allocate(cap);
    if (!nb) return false;
    nb->length = n;
    nb->chars[n] = 0;
    if (keep) inherit_flags(nb);
    if (keep) {
      size_t k = length() < n ? length() : n;
      std::memcpy(nb->chars, blk_->chars, k * sizeof(C));
    }
    set_block(nb);
    return true;
  }

  bool make_unique() {
    if (blk_ == empty_block() || blk_->count.load(std::memory_order_acquire) <= 1) return true;
    block* nb = allocate(size_t(blk_->length));
    if (!nb) return false;
    inherit_flags(nb);
    nb->length = blk_->length;
    std::memcpy(nb->chars, blk_->chars, (size_t(blk_->length) + 1) * sizeof(C));
    set_block(nb);
    return true;
  }

  bool assign(slice<C> s) {
    if (s.length == 0) {
      clear();
      return true;
    }
    if (blk_ != empty_block() && blk_->count.load(std::memory_order_acquire) <= 1 && s.start >= blk_->chars &&
        s.start + s.length <= blk_->chars + blk_->length) {
      std::memmove(blk_->chars, s.start, s.length * sizeof(C));
      blk_->length = s.length;
      blk_->chars[s.length] = 0;
      return true;
    }
    block* nb = allocate(s.length);
    if (!nb) return false;
    std::memcpy(nb->chars, s.start, s.length * sizeof(C));
    nb->length = s.length;
    nb->chars[s.length] = 0;
    set_block(nb);  // the old block goes last: the slice may point into it
    return true;
  }

  string_t& append(slice<C> s) {
    if (s.length == 0) return *this;
    size_t old = length();
    // The slice may point into our own block, which set_length can replace.
    if (s.start >= blk_->chars && s.start < blk_->chars + blk_->length) {
      string_t copy(s);
      return append(copy());
    }
    if (set_length(old + s.length, true)) std::memcpy(blk_->chars + old, s.start, s.length * sizeof(C));
    return *this;
  }
  string_t& append(C c) { return append(slice<C>(&c, 1)); }
  string_t& append(const C* z) { return append(slice<C>(z)); }
  string_t& append(const string_t& s) {
    if (is_empty()) return *this = s;
    return append(s());
  }
  string_t& operator+=(slice<C> s) { return append(s); }
  string_t& operator+=(const string_t& s) { return append(s); }
  string_t& operator+=(C c) { return append(c); }
  string_t& operator+=(const C* z) { return append(slice<C>(z)); }

  friend string_t operator+(const string_t& a, slice<C> b) {
    if (b.length == 0) return a;
    if (a.is_empty()) return string_t(b);
    string_t r;
    if (r.set_length(a.length() + b.length, false)) {
      std::memcpy(r.buffer(), a.chars(), a.length() * sizeof(C));
      std::memcpy(r.buffer() + a.length(), b.start, b.length * sizeof(C));
    }
    return r;
  }
  friend string_t operator+(const string_t& a, const string_t& b) {
    if (b.is_empty()) return a;
    if (a.is_empty()) return b;
    return a + b();
  }
  friend string_t operator+(const string_t& a, const C* b) { return a + slice<C>(b); }
  friend string_t operator+(const string_t& a, C c) { return a + slice<C>(&c, 1); }
  friend string_t operator+(slice<C> a, const string_t& b) {
    if (a.length == 0) return b;
    return string_t(a) + b();
  }

  // A negative position counts from the end.
  string_t& insert(long pos, slice<C> s) {
    if (s.length == 0) return *this;
    size_t len = length();
    if (pos < 0) pos += long(len);
    if (pos < 0) pos = 0;
    if (size_t(pos) > len) pos = long(len);
    string_t copy(s);  // the slice may point into our own block
    if (!make_unique() || !set_length(len + s.length, true)) return *this;
    std::memmove(blk_->chars + pos + s.length, blk_->chars + pos, (len - size_t(pos)) * sizeof(C));
    std::memcpy(blk_->chars + pos, copy.chars(), s.length * sizeof(C));
    return *this;
  }

  int replace_char(C from, C to) {
    int n = 0;
    for (size_t i = 0; i < length(); ++i)
      if (blk_->chars[i] == from) {
        if (n == 0 && !make_unique()) return 0;
        blk_->chars[i] = to;
        ++n;
      }
    return n;
  }

  string_t& to_lower();
  string_t& to_upper();

  // printf-style formatting through the engine's formatter (base/format.h lists the conversions).
  static string_t format(const C* fmt, ...);
  static string_t format_args(const C* fmt, va_list args);
  // Text from bytes in a named charset (wide strings only, see charset.h); false when the
  // charset is unknown or its bytes do not convert.
  static bool from_charset(slice<uint8_t> data, slice<char> charset, string_t& out);

  // Wildcard match (see like in string.cpp for the pattern rules).
  bool like(slice<C> pattern) const;

  friend bool operator==(const string_t& a, const string_t& b) {
    if (a.blk_ == b.blk_) return true;
    if (a.blk_->length != b.blk_->length) return false;
    for (size_t i = a.blk_->length; i-- > 0;)
      if (a.blk_->chars[i] != b.blk_->chars[i]) return false;
    return true;
  }
  friend bool operator==(const string_t& a, slice<C> b) { return a() == b; }
  friend bool operator==(const string_t& a, const C* b) { return a() == slice<C>(b); }
  friend auto operator<=>(const string_t& a, const string_t& b) {
    size_t n = a.length() < b.length() ? a.length() : b.length();
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] < b[i] ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.length() <=> b.length();
  }
};

using ustring = string_t<char16_t, char>;
using string = string_t<char, char16_t>;

template <>
ustring& ustring::to_lower();
template <>
ustring& ustring::to_upper();
template <>
string& string::to_lower();
template <>
string& string::to_upper();
template <>
bool ustring::like(tool::wchars pattern) const;
template <>
ustring ustring::format(const char16_t* fmt, ...);
template <>
ustring ustring::format_args(const char16_t* fmt, va_list args);
template <>
string string::format(const char* fmt, ...);
template <>
string string::format_args(const char* fmt, va_list args);
template <>
bool ustring::from_charset(tool::bytes data, tool::chars charset, ustring& out);
template <>
bool string::like(tool::chars pattern) const;

extern template class string_t<char16_t, char>;
extern template class string_t<char, char16_t>;

// Case-insensitive comparison of wide texts through the character case tables.
bool eq_ci(wchars a, wchars b);
// The same against zero-terminated text, which must end exactly where the slice ends.
bool eq_ci_z(wchars a, const char16_t* z);
// ASCII-only case folding of bytes (for protocol and markup names).
bool eq_ci(chars a, chars b);
int compare_ci(wchars a, wchars b);

// Compares narrow text with "on" through the system's locale-aware, case-insensitive comparison.
int compare_on_ignore_case(const char* text);

// Wildcard match: 0 when the text matches the pattern, -1 otherwise.
//  *  any run of characters   ?  one character   #  one decimal digit
//  [set] [^set] with ranges a-z and \x for a literal; a leading '-' is literal; "[]" is a literal '['
//  \  outside a set is skipped. The whole text must be consumed.
int like(wchars text, wchars pattern);
int like(chars text, chars pattern);
// The same without backslash handling.
int like_noescape(wchars text, wchars pattern);

// Copies zero-terminated text into a 256-byte buffer, truncating at 255 bytes; null gives "".
void copy_z256(char (&buffer)[256], const char* source);

// Delimiter tokenizer: "a,,b" gives a, "", b; "a," gives only a; "" gives nothing.
template <typename C>
class tokens_t {
  slice<C> text_;
  slice<C> delimiters_;
  size_t pos_ = 0;

 public:
  tokens_t(slice<C> text, slice<C> delimiters) : text_(text), delimiters_(delimiters) {}
  bool next(slice<C>& token) {
    if (pos_ >= text_.length) return false;
    size_t start = pos_;
    while (pos_ < text_.length && delimiters_.index_of(text_.start[pos_]) < 0) ++pos_;
    token = slice<C>(text_.start + start, pos_ - start);
    if (pos_ < text_.length) ++pos_;  // past the delimiter
    return true;
  }
};
using tokens = tokens_t<char16_t>;
using atokens = tokens_t<char>;

}  // namespace tool
