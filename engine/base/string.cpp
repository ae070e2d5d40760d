/*
 * Case changes, case-insensitive comparison, wildcard matching, splitting and trimming for the
 * engine's strings and slices. The case changers write in place, so they first make the shared
 * block their own. The wildcard functions all run through like_impl, which leaves bracket sets to
 * in_set. The splitting and trimming functions return views into the caller's characters, which
 * must outlive them.
 */
#include "base/string.h"
#include <cctype>
#include "base/char_table.h"
#include "base/locale.h"
#include "sys/windows.h"

namespace tool {

template <>
string& string::to_lower() {
  // If the copy can't be allocated, the text stays as it was; writing anyway would change every
  // holder of the block.
  if (!make_unique()) return *this;
  // The cast matters: std::tolower is undefined for negative values, which a signed char gives for
  // bytes above 127.
  for (size_t i = 0; i < length(); ++i) buffer()[i] = char(std::tolower(uint8_t(buffer()[i])));
  return *this;
}
template <>
string& string::to_upper() {
  if (!make_unique()) return *this;
  for (size_t i = 0; i < length(); ++i) buffer()[i] = char(std::toupper(uint8_t(buffer()[i])));
  return *this;
}
template <>
ustring& ustring::to_lower() {
  if (!make_unique()) return *this;
  for (size_t i = 0; i < length(); ++i) buffer()[i] = char16_t(char_table::to_lower(buffer()[i]));
  return *this;
}
template <>
ustring& ustring::to_upper() {
  if (!make_unique()) return *this;
  for (size_t i = 0; i < length(); ++i) buffer()[i] = char16_t(char_table::to_upper(buffer()[i]));
  return *this;
}

bool eq_ci(wchars a, wchars b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i)
    if (a.start[i] != b.start[i] && char_table::to_lower(a.start[i]) != char_table::to_lower(b.start[i]))
      return false;
  return true;
}

bool eq_ci_z(wchars a, const char16_t* z) {
  if (!z) return a.length == 0;
  for (size_t i = 0; i < a.length; ++i) {
    // Tested before the characters are compared, so z is never read past its terminator.
    if (!z[i]) return false;
    if (a.start[i] != z[i] && char_table::to_lower(a.start[i]) != char_table::to_lower(z[i])) return false;
  }
  return z[a.length] == 0;
}

bool eq_ci(chars a, chars b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i) {
    unsigned char x = uint8_t(a.start[i]), y = uint8_t(b.start[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

int compare_ci(wchars a, wchars b) {
  size_t n = a.length < b.length ? a.length : b.length;
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = char_table::to_lower(a.start[i]), y = char_table::to_lower(b.start[i]);
    // The folded values decide the order; when they run out equal, the shorter text sorts first,
    // so "ab" comes before "ABC".
    if (x != y) return x < y ? -1 : 1;
  }
  return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

int compare_on_ignore_case(const char* text) {
  if (!text) text = "";
  int r = CompareStringA(locale::lcid_of(wchars()), NORM_IGNORECASE, text, -1, "on", -1);
  // CompareStringA answers 1, 2 or 3, and 0 on failure. Subtracting CSTR_EQUAL (2) gives -1, 0 or
  // 1; a failure gives -1, so it never reads as equal.
  return r == 0 ? -1 : r - CSTR_EQUAL;
}

void copy_z256(char (&buffer)[256], const char* source) {
  buffer[0] = 0;
  if (!source) return;
  size_t n = 0;
  while (n < 255 && source[n]) ++n;
  std::memcpy(buffer, source, n);
  buffer[n] = 0;
}

namespace {

// Whether the character belongs to the set that starts right after '[' (and '^', when inverted);
// `end` receives the pattern position after the closing ']'.
template <typename C>
bool in_set(slice<C> pat, size_t p, C ch, bool escapes, size_t& end) {
  bool found = false;
  bool first = true;
  // A ']' in first place is a member, not the end: "[^]a]" excludes both ']' and 'a'.
  while (p < pat.length && !(pat.start[p] == C(']') && !first)) {
    C lo = pat.start[p];
    if (first && lo == C('-')) {  // a leading '-' is a member
      found |= ch == lo;
      ++p;
      first = false;
      continue;
    }
    first = false;
    if (escapes && lo == C('\\') && p + 1 < pat.length) {
      found |= ch == pat.start[p + 1];
      p += 2;
      continue;
    }
    // A '-' just before the closing ']' makes no range, so "[a-]" holds 'a' and '-'.
    if (p + 2 < pat.length && pat.start[p + 1] == C('-') && pat.start[p + 2] != C(']')) {
      C hi = pat.start[p + 2];
      if (escapes && hi == C('\\') && p + 3 < pat.length) {
        hi = pat.start[p + 3];
        // Makes up for the backslash: a-\z takes four characters, not three.
        ++p;
      }
      found |= lo <= hi && ch >= lo && ch <= hi;  // a reversed range adds nothing
      p += 3;
      continue;
    }
    found |= ch == lo;
    ++p;
  }
  // An unclosed set runs to the end of the pattern and still counts its members.
  end = p < pat.length ? p + 1 : p;
  return found;
}

template <typename C>
int like_impl(slice<C> text, slice<C> pat, bool escapes) {
  const size_t none = SIZE_MAX;
  size_t t = 0, p = 0, star_p = none, star_t = 0;
  // A zero character ends the text even when the slice is longer.
  auto text_end = [&](size_t i) { return i >= text.length || text.start[i] == 0; };
  for (;;) {
    if (text_end(t)) {
      while (p < pat.length && pat.start[p] == C('*')) ++p;
      return p == pat.length ? 0 : -1;
    }
    bool matched = false;
    size_t np = p + 1;
    if (p < pat.length) {
      C pc = pat.start[p];
      C tc = text.start[t];
      if (pc == C('*')) {
        while (p < pat.length && pat.start[p] == C('*')) ++p;
        // Only the latest star is remembered, as an earlier one never needs to take more once the
        // part after it has matched.
        star_p = p;
        star_t = t;
        continue;
      }
      if (escapes && pc == C('\\')) {  // skipped; the next character keeps its meaning
        ++p;
        continue;
      }
      if (pc == C('?')) {
        matched = true;
      } else if (pc == C('#')) {
        matched = tc >= C('0') && tc <= C('9');
      } else if (pc == C('[') && p + 1 < pat.length && pat.start[p + 1] != C(']')) {
        size_t q = p + 1;
        bool invert = pat.start[q] == C('^');
        if (invert) ++q;
        // in_set moves np past the closing bracket; the other cases keep p + 1.
        matched = in_set(pat, q, tc, escapes, np) != invert;
      } else {
        matched = pc == tc;
      }
    }
    if (matched) {
      ++t;
      p = np;
      continue;
    }
    if (star_p == none) return -1;
    // The star takes one more character and the rest of the pattern starts over. With "aab" and
    // "*ab", the first try fails at t = 1, where 'a' meets 'b'; the retry from t = 1 matches to
    // the end.
    t = ++star_t;
    p = star_p;
  }
}

}  // namespace

int like(wchars text, wchars pattern) { return like_impl(text, pattern, true); }
int like(chars text, chars pattern) { return like_impl(text, pattern, true); }
int like_noescape(wchars text, wchars pattern) { return like_impl(text, pattern, false); }

template <>
bool ustring::like(tool::wchars pattern) const {
  return tool::like((*this)(), pattern) == 0;
}
template <>
bool string::like(tool::chars pattern) const {
  return tool::like((*this)(), pattern) == 0;
}

template class string_t<char16_t, char>;
template class string_t<char, char16_t>;

wchars next_line(wchars& text, bool* had_terminator) {
  size_t i = 0;
  while (i < text.length && text.start[i] != u'\r' && text.start[i] != u'\n') ++i;
  wchars line(text.start, i);
  bool term = i < text.length;
  if (term) {
    // "\r\n" counts as one terminator: "a\r\nb" gives "a" and leaves "b".
    if (text.start[i] == u'\r' && i + 1 < text.length && text.start[i + 1] == u'\n') ++i;
    ++i;
  }
  text = text.sub(i);
  if (had_terminator) *had_terminator = term;
  return line;
}

wchars next_chunk(wchars& text) {
  size_t n = text.length < 0x7FFF ? text.length : 0x7FFF;
  wchars piece(text.start, n);
  // Looks back for the last '.' and cuts after it, even when the whole text fits: "ab.cd" gives
  // "ab." and then "cd". Index 0 is not looked at, and without a '.' the piece keeps its full
  // length.
  for (size_t i = n; i-- > 1;)
    if (piece.start[i] == u'.') {
      n = i + 1;
      break;
    }
  piece.length = n;
  text = text.sub(n);
  return piece;
}

bool is_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

wchars trim(wchars text) {
  while (text.length && is_space(text.start[0])) ++text;
  while (text.length && is_space(text.start[text.length - 1])) --text.length;
  // A text of nothing but spaces is used up by the first loop, and the length test stops the
  // second from reading before the start.
  return text;
}

chars trim(chars text) {
  while (text.length && std::isspace(uint8_t(text.start[0]))) ++text;
  while (text.length && std::isspace(uint8_t(text.start[text.length - 1]))) --text.length;
  return text;
}

}  // namespace tool
