// Non-owning views {start, length} over arrays, strings and buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "base/default_item.h"

namespace tool {

template <typename T>
struct slice;
bool eq_ci(slice<char16_t> a, slice<char16_t> b);
bool eq_ci(slice<char> a, slice<char> b);
bool eq_ci_z(slice<char16_t> a, const char16_t* z);

template <typename T>
struct slice {
  const T* start = nullptr;
  size_t length = 0;

  constexpr slice() = default;
  constexpr slice(const T* s, size_t n) : start(s), length(n) {}
  // Zero-terminated text; null gives an empty slice.
  template <typename U = T, typename = std::enable_if_t<std::is_same_v<U, T> && (std::is_same_v<U, char> ||
                                                                                 std::is_same_v<U, char16_t>)>>
  constexpr slice(const U* z) : start(z), length(z ? zlength(z) : 0) {}

  constexpr size_t size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  constexpr const T* begin() const { return start; }
  constexpr const T* end() const { return start + length; }
  explicit constexpr operator bool() const { return length != 0; }

  // Out-of-range access yields the element type's shared default item.
  const T& operator[](size_t i) const { return i < length ? start[i] : default_item<T>(); }
  const T& first() const { return (*this)[0]; }
  const T& last() const { return length ? start[length - 1] : default_item<T>(); }

  // Items from `from` to `to`, both clamped into the slice.
  slice sub(size_t from, size_t to = SIZE_MAX) const {
    if (from > length) from = length;
    if (to > length) to = length;
    if (to < from) to = from;
    return slice(start + from, to - from);
  }
  // Drop n items from the front and m from the back.
  slice prune(size_t n, size_t m = 0) const {
    if (n > length) n = length;
    size_t rest = length - n;
    if (m > rest) m = rest;
    return slice(start + n, rest - m);
  }
  slice& operator++() {
    if (length) {
      ++start;
      --length;
    }
    return *this;
  }

  int index_of(const T& item, size_t from = 0) const {
    for (size_t i = from; i < length; ++i)
      if (start[i] == item) return int(i);
    return -1;
  }
  int last_index_of(const T& item) const {
    for (size_t i = length; i-- > 0;)
      if (start[i] == item) return int(i);
    return -1;
  }
  int index_of(slice what, size_t from = 0) const {
    if (what.length == 0) return from <= length ? int(from) : -1;
    for (size_t i = from; i + what.length <= length; ++i)
      if (slice(start + i, what.length) == what) return int(i);
    return -1;
  }
  bool starts_with(slice s) const { return s.length <= length && slice(start, s.length) == s; }
  bool ends_with(slice s) const {
    return s.length <= length && slice(start + length - s.length, s.length) == s;
  }
  // The part after the last occurrence of the item (the whole slice when it does not occur).
  slice after_last(const T& item) const {
    int i = last_index_of(item);
    return i < 0 ? *this : sub(size_t(i) + 1);
  }

  friend bool operator==(slice a, slice b) {
    if (a.length != b.length) return false;
    if (a.length == 0 || a.start == b.start) return true;
    if constexpr (std::is_trivially_copyable_v<T> && std::is_integral_v<T>)
      return std::memcmp(a.start, b.start, a.length * sizeof(T)) == 0;
    for (size_t i = 0; i < a.length; ++i)
      if (!(a.start[i] == b.start[i])) return false;
    return true;
  }

  // Case-insensitive equality (wchars::eq_ci, chars::eq_ci).
  static bool eq_ci(slice a, slice b) { return tool::eq_ci(a, b); }
  static bool eq_ci_z(slice a, const T* z) { return tool::eq_ci_z(a, z); }

  template <typename U>
  static constexpr size_t zlength(const U* z) {
    size_t n = 0;
    while (z[n]) ++n;
    return n;
  }
};

// Writable view used by copy_to: copies min(length, source length) items and returns the rest.
template <typename T>
struct mutable_slice {
  T* start = nullptr;
  size_t length = 0;
  mutable_slice() = default;
  mutable_slice(T* s, size_t n) : start(s), length(n) {}
  operator slice<T>() const { return slice<T>(start, length); }
  T& operator[](size_t i) { return i < length ? start[i] : scratch_item<T>(); }

  // Overlap-safe: forwards when the destination lies before the source, backwards otherwise.
  mutable_slice copy_to(slice<T> src) {
    size_t n = src.length < length ? src.length : length;
    if (start < src.start) {
      for (size_t i = 0; i < n; ++i) start[i] = src.start[i];
    } else if (start > src.start) {
      for (size_t i = n; i-- > 0;) start[i] = src.start[i];
    }
    return mutable_slice(start + n, length - n);
  }
};

using chars = slice<char>;
using wchars = slice<char16_t>;
using bytes = slice<uint8_t>;

inline chars operator""_cs(const char* s, size_t n) { return chars(s, n); }
inline wchars operator""_ws(const char16_t* s, size_t n) { return wchars(s, n); }

// Line and chunk cutting used by parsers of wide text.
// Cuts the next line off the front; CR, LF and CRLF end a line and are consumed.
wchars next_line(wchars& text, bool* had_terminator = nullptr);
// Cuts at most 0x7FFF characters off the front, ending after the last '.' past the first character.
wchars next_chunk(wchars& text);
// White space of wide text: the C0 spaces and the Unicode space characters.
bool is_space(char16_t c);
// Without leading and trailing white space.
wchars trim(wchars text);
chars trim(chars text);

}  // namespace tool
