#include "base/xjson.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include "base/datetime.h"
#include "base/hash.h"
#include "base/memory.h"
#include "base/number_read.h"
#include "base/number_text.h"
#include "base/utf.h"
#include "base/value.h"
#include "base/value_text.h"
#include "base/xjson_lexer.h"

namespace tool::xjson {

namespace {

// Where the lexer stands: line feeds before it, and characters since the last of them.
ustring position_message(const char16_t* what, wchars before) {
  int line = 0;
  size_t line_start = 0;
  for (size_t i = 0; i < before.length; ++i)
    if (before.start[i] == u'\n') {
      ++line;
      line_start = i + 1;
    }
  ustring m(what);
  m += u" in line ";
  m += int_to_wstring(line)();
  m += u" at ";
  m += int_to_wstring(int64_t(before.length - line_start))();
  m += u" position";
  return m;
}

unsigned hex_digit(char16_t c) { return c <= u'9' ? unsigned(c - u'0') : unsigned((c | 0x20) - u'a' + 10); }

// #rgb, #rgba (each digit n as n * 17), #rrggbb, #rrggbbaa; the fourth number is stored as the
// transparency byte as it stands.
value color_value(wchars digits) {
  unsigned part[4] = {0, 0, 0, 0};
  switch (digits.length) {
    case 3:
    case 4:
      for (size_t i = 0; i < digits.length; ++i) part[i] = hex_digit(digits.start[i]) * 17;
      break;
    case 6:
    case 8:
      for (size_t i = 0; i < digits.length / 2; ++i)
        part[i] = hex_digit(digits.start[2 * i]) << 4 | hex_digit(digits.start[2 * i + 1]);
      break;
    default:
      return value();
  }
  return value::make_color(uint64_t(part[0] | part[1] << 8 | part[2] << 16 | part[3] << 24));
}

// Keys of maps come from a small vocabulary in most documents: the process keeps one permanent
// string per short key, so the maps of every document share it, and holding or letting go of it
// touches no count. The table is bounded; once full, new keys are plain strings.
class permanent_keys {
 public:
  static constexpr size_t max_keys = 4096;

  static permanent_keys& process() {
    static permanent_keys* table = new permanent_keys();  // never destroyed: its strings live on
    return *table;
  }

  ustring get(wchars text) {
    mem::arena_pause outside_any_tree;  // kept strings live on
    std::lock_guard<std::mutex> g(lock_);
    std::u16string_view key(text.start, text.length);
    auto it = keys_.find(key);
    if (it != keys_.end()) return it->second;
    if (keys_.size() >= max_keys) return ustring(text);
    ustring kept = ustring::make_permanent(text);
    keys_.emplace(std::u16string_view(kept.chars(), kept.length()), kept);
    return kept;
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::u16string_view, ustring> keys_;  // views into the kept strings
};

// Short texts compare faster in place than through a call: eight bytes at a time, the last word
// overlapping the one before.
template <typename W>
W word_at(const char* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline __attribute__((always_inline)) bool same_text(wchars a, wchars b) {
  if (a.length != b.length) return false;
  const char* p = reinterpret_cast<const char*>(a.start);
  const char* q = reinterpret_cast<const char*>(b.start);
  size_t n = a.length * sizeof(char16_t);
  if (n < 8) {
    if (n < 4) return n == 0 || word_at<uint16_t>(p) == word_at<uint16_t>(q);
    return word_at<uint32_t>(p) == word_at<uint32_t>(q) &&
           word_at<uint32_t>(p + n - 4) == word_at<uint32_t>(q + n - 4);
  }
  for (size_t i = 0; i + 8 < n; i += 8)
    if (word_at<uint64_t>(p + i) != word_at<uint64_t>(q + i)) return false;
  return word_at<uint64_t>(p + n - 8) == word_at<uint64_t>(q + n - 8);
}

// The literal names, compared in place (each is a handful of characters).
template <size_t N>
bool is_word(wchars name, const char16_t (&word)[N]) {
  if (name.length != N - 1) return false;
  for (size_t i = 0; i < N - 1; ++i)
    if (name.start[i] != word[i]) return false;
  return true;
}

// Short texts repeat from record to record: keys, and short string values ("red", "yes", units).
// One string block per distinct short text and kind serves them all (strings are copy-on-write,
// so sharing is invisible to the holders), which saves the allocations and keeps the shared
// blocks in the cache for whoever reads the values. A slot is picked by a few characters of the
// text. A slot of a counted block takes references in batches, so handing the block out costs no
// atomic step each time; the rest goes back when the slot changes or the reader ends. A slot that
// keeps being used is not given up to a text seen once. Keys' hashes are kept with them, so the
// map that stores a key does not hash it again.
template <unsigned slot_bits, size_t max_length, bool keys>
class string_cache {
  struct slot {
    ustring text;
    string_kind kind = string_kind::plain;
    uint32_t hash = 0;   // of the text, for keys
    uint32_t pick = 0;   // what picked the slot: a text with another cannot be this one
    uint32_t spare = 0;  // references taken and not yet handed out
    uint32_t batch = 0;  // size of the last batch; grows while the text keeps coming
    uint8_t heat = 0;    // recent uses, spent by texts that would take the slot
    bool permanent = false;
    bool holds(uint32_t p, wchars t, string_kind k) const {
      return pick == p && kind == k && same_text(text(), t);
    }
    // Returns the references not handed out. A value's block is the reader's own until the tree
    // is returned, so the slot lets go of it with plain steps (a key's may be a shared table's).
    void give_back() {
      if constexpr (keys) {
        if (spare) text.give_back_references(spare);
      } else {
        text.release_unpublished(spare);
      }
      spare = 0;
    }
  };

 public:
  string_cache() = default;
  string_cache(const string_cache&) = delete;
  string_cache& operator=(const string_cache&) = delete;
  ~string_cache() {
    for (slot& s : slots_) s.give_back();
  }

  // For keys, the text's hash (as values hash) is stored in key_hash.
  value make(wchars text, string_kind kind, uint32_t* key_hash) {
    if (text.length > max_length || text.length == 0) {
      if constexpr (keys) *key_hash = pjw_hash(text);
      return value::make_string(text, kind);
    }
    const char16_t* t = text.start;
    uint32_t pick = ((uint32_t(text.length) * 31 + t[0]) * 31 + t[text.length / 2]) * 31 + t[text.length - 1];
    // two slots per text, so two texts that pick alike do not take turns
    unsigned at = ((pick ^ uint32_t(kind)) * 0x9E3779B1u) >> (32 - slot_bits) & ~1u;
    slot* s = &slots_[at];
    if (!s->holds(pick, text, kind)) {
      slot* other = &slots_[at + 1];
      if (other->holds(pick, text, kind)) {
        s = other;
      } else {
        if (other->heat < s->heat) s = other;
        if (s->heat) {
          --s->heat;
          if constexpr (keys) *key_hash = pjw_hash(text);
          return value::make_string(text, kind);
        }
        fill(*s, text, kind, pick);
      }
    }
    if (s->heat < 3) ++s->heat;
    return hand_out(*s, key_hash);
  }

 private:
  static constexpr unsigned slots = 1u << slot_bits;

  void fill(slot& s, wchars text, string_kind kind, uint32_t pick) {
    s.give_back();
    s.pick = pick;
    if constexpr (keys) {
      s.text = permanent_keys::process().get(text);
      s.permanent = s.text.is_permanent();
      s.hash = pjw_hash(text);
    } else {
      s.text = ustring(text);
      s.permanent = false;
    }
    s.kind = kind;
    s.batch = 0;
  }
  value hand_out(slot& s, uint32_t* key_hash) {
    string_kind kind = s.kind;
    if constexpr (keys) *key_hash = s.hash;
    if (s.permanent) return value(ustring(s.text), kind);  // no count to keep
    if (!s.spare) {
      s.batch = s.batch ? (s.batch < 1024 ? s.batch * 2 : s.batch) : 8;
      if constexpr (keys)
        s.text.take_references(s.batch);
      else
        s.text.take_unpublished_references(s.batch);
      s.spare = s.batch;
    }
    --s.spare;
    return value(ustring::adopt(s.text), kind);
  }

  slot slots_[slots];
};

// The common forms of numbers read directly: an integer of up to 18 digits, and a decimal whose
// digits fit a double's mantissa with a power of ten that is exact in a double, where one
// multiplication or division rounds correctly. Anything else takes the general path.
struct plain_number {
  bool is_int = false;
  int integer = 0;
  double real = 0;

  value value_of() const { return is_int ? value(integer) : value::make_float(real); }

  // Reads the number that starts at p and moves p past it; false (p anywhere) for other forms.
  bool read(const char16_t*& p, const char16_t* end) {
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    uint64_t m = 0;
    int digits = 0, scale = 0;
    const char16_t* first = p;
    for (; p < end && is_digit(*p); ++p, ++digits) m = m * 10 + unsigned(*p - u'0');
    if (p == first || digits > 18) return false;
    bool fraction = p < end && *p == u'.';
    bool exponent = false;
    if (fraction) {
      const char16_t* f = ++p;
      for (; p < end && is_digit(*p); ++p, ++digits) m = m * 10 + unsigned(*p - u'0');
      if (p == f || digits > 18) return false;
      scale = int(p - f);
    }
    if (p < end && (*p == u'e' || *p == u'E')) {
      exponent = true;
      ++p;
      bool negative_exp = false;
      if (p < end && (*p == u'-' || *p == u'+')) negative_exp = *p++ == u'-';
      int e = 0;
      const char16_t* d = p;
      for (; p < end && is_digit(*p) && e < 1000; ++p) e = e * 10 + int(*p - u'0');
      if (p == d || (p < end && is_digit(*p))) return false;
      scale += negative_exp ? e : -e;
    }
    if (!fraction && !exponent) {
      int64_t n = negative ? -int64_t(m) : int64_t(m);
      is_int = n >= INT32_MIN && n <= INT32_MAX;
      if (is_int)
        integer = int(n);
      else
        real = double(n);
      return true;
    }
    if (m > (uint64_t(1) << 53)) return false;
    double x = double(m);
    if (scale > 0 && scale <= 22)
      x /= powers[scale];
    else if (scale < 0 && -scale <= 22 && m == 0)
      x = 0;
    else if (scale < 0 && -scale <= 22 && double(m) * powers[-scale] < 9007199254740992.0)
      x *= powers[-scale];  // still exact
    else if (scale != 0)
      return false;
    real = negative ? -x : x;
    return true;
  }

  static constexpr auto is_digit = lexer::is_digit;
};

// The reader's pending items and entries: a bare stack whose cells move out by their bytes into
// the finished array or map, so gathering costs no counting and no checks beyond the room.
template <typename T>
class gather_stack {
 public:
  gather_stack() = default;
  gather_stack(const gather_stack&) = delete;
  gather_stack& operator=(const gather_stack&) = delete;
  ~gather_stack() {
    for (T* p = begin_; p < top_; ++p) p->~T();
    std::free(begin_);
  }

  int size() const { return int(top_ - begin_); }
  T* at(int i) { return begin_ + i; }
  void push(T&& item) {
    if (top_ == end_) grow();
    new (top_++) T(std::move(item));
  }
  template <typename... A>
  void emplace(A&&... parts) {
    if (top_ == end_) grow();
    new (top_++) T{std::forward<A>(parts)...};
  }
  // The cells from `base` on were relocated elsewhere: they are dropped without destruction.
  void forget_from(int base) { top_ = begin_ + base; }
  // The cells from `base` on are destroyed.
  void pop_to(int base) {
    T* to = begin_ + base;
    while (top_ > to) (--top_)->~T();
  }

 private:
  void grow() {
    static_assert(relocates_by_bytes<T>);
    size_t n = size_t(top_ - begin_), cap = n ? n * 2 : 64;
    if (cap > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = std::realloc(static_cast<void*>(begin_), cap * sizeof(T));  // the cells move by their bytes
    if (!p) throw std::bad_alloc();
    begin_ = static_cast<T*>(p);
    top_ = begin_ + n;
    end_ = begin_ + cap;
  }
  T* begin_ = nullptr;
  T* top_ = nullptr;
  T* end_ = nullptr;
};

class reader {
 public:
  explicit reader(wchars text) : lx_(text) {}

  value top() { return value_of(lx_.next()); }

  // Entries gather on the stack with their keys' hashes, so the map is made at its final size.
  value map_body(bool items_only) {
    int base = entries_.size();
    record_shape& shape = shapes_[depth_ < max_shape_depth ? depth_ : max_shape_depth - 1];
    // Keys found at their places in the shape, while it stays the same (a map nested deeper than
    // the shapes go shares the last one and may change it meanwhile).
    int from_shape = 0;
    uint32_t shape_version = shape.version;
    for (;;) {
      int t;
      uint32_t hash = 0;
      value key = read_key(entries_.size() - base, shape, from_shape, hash, t);
      if (t != more) {
        if (t == '}') break;
        if (items_only) break;
        fail();
      }
      if (lx_.peek() == u':')
        lx_.skip();
      else if (lx_.next() != ':')
        fail();
      value item = sequence(t);
      entries_.emplace(std::move(key), std::move(item));
      hashes_.push(uint32_t(hash));
      if (t == ',' || t == ';' || t == token_end) continue;
      if (t == '}') break;
      fail();
    }
    int n = entries_.size() - base;
    map_entry* entries = entries_.at(base);
    uint32_t* hashes = hashes_.at(base);
    bool distinct = from_shape == n && n == shape.count && shape_version == shape.version;
    if (!distinct && (distinct = distinct_keys(entries, hashes, n))) shape.remember(entries, hashes, n);
    // distinct keys are the final count: the entries go into the map's own block
    value map = distinct ? value::make_map_with_room(n) : value::make_map();
    auto& args = map.get_function()->args;
    if (distinct) {
      if (!args.adopt_distinct(entries, hashes, n)) throw std::bad_alloc();
      entries_.forget_from(base);
    } else {
      // a repeated key keeps its first place and takes the last value
      args.reserve(n);
      for (int i = 0; i < n; ++i)
        args.set_hashed(std::move(entries[i].key), hashes[i], std::move(entries[i].value));
      entries_.pop_to(base);
    }
    hashes_.forget_from(base);
    return map;
  }

 private:
  using map_entry = dictionary_entry<value, value>;

  // Records of one kind repeat their keys in one order. Per depth the reader keeps the keys (and
  // their hashes) of the last map whose keys it found distinct: each key read is first tried
  // against the one kept at its place, and a map whose keys are the very ones kept is known
  // distinct without comparing them pairwise. The kept keys are held, so no block they name can
  // be freed and reused meanwhile.
  struct record_shape {
    static constexpr int size = 16;
    value keys[size];
    uint32_t hashes[size] = {};
    bool verbatim[size] = {};  // the key is a quoted one that reads as it stands
    int count = -1;
    uint32_t version = 0;  // changes with every new set of keys

    static bool has_escape_char(wchars text) {
      for (char16_t c : text)
        if (c == u'\\' || c == u'"') return true;
      return false;
    }

    // Whether the text at `at` is the key kept at `place` in double quotes, as it stands (kept
    // keys with a backslash or a quote are read as usual).
    bool is_quoted_at(int place, const char16_t* at, const char16_t* end) const {
      if (place >= count || !verbatim[place]) return false;
      wchars k = keys[place].get_chars();
      return size_t(end - at) > k.length + 1 && at[k.length + 1] == u'"' && same_text(wchars(at + 1, k.length), k);
    }

    void remember(const map_entry* entries, const uint32_t* h, int n) {
      if (n > size) return;
      for (int i = 0; i < n; ++i) {
        keys[i] = entries[i].key;
        hashes[i] = h[i];
        verbatim[i] = keys[i].units() == uint32_t(string_kind::plain) && keys[i].is_string() &&
                      !has_escape_char(keys[i].get_chars());
      }
      count = n;
      ++version;
    }
  };
  static constexpr int max_shape_depth = 8;

  // Records are small: comparing hashes pairwise is cheaper than any index. Larger maps, and
  // positional keys, take the dictionary's own lookups.
  static bool distinct_keys(const map_entry* entries, const uint32_t* hashes, int n) {
    if (n > 16) return false;
    for (int i = 0; i < n; ++i) {
      if (entries[i].key.is_undefined()) return false;
      for (int j = 0; j < i; ++j)
        if (hashes[i] == hashes[j] && entries[i].key == entries[j].key) return false;
    }
    return true;
  }

  [[noreturn]] void fail(const char16_t* what = u"JSON parsing error") {
    throw parse_error(position_message(what, wchars(lx_.begin, size_t(lx_.cur - lx_.begin))));
  }

  // Each level of [ and { costs a few frames of the reader.
  struct nesting {
    reader& r;
    explicit nesting(reader& r) : r(r) {
      if (++r.depth_ > max_depth) r.fail(u"JSON nesting too deep");
    }
    ~nesting() { --r.depth_; }
  };

  // The key at the given place of the map being read, with `t` set to `more`; or the end of the
  // map, undefined, with `t` the token that ended it.
  [[gnu::always_inline]] value read_key(int place, const record_shape& shape, int& from_shape, uint32_t& hash,
                                        int& t) {
    char16_t c = lx_.peek();
    if (c == u'"' && shape.is_quoted_at(place, lx_.cur, lx_.end)) {
      // the key of the last record, as it stands in the text: it needs no reading
      lx_.cur += shape.keys[place].get_chars().length + 2;
      ++from_shape;
      hash = shape.hashes[place];
      t = more;
      return shape.keys[place];
    }
    int token = c == u'"' ? lx_.quoted_here() : lx_.next();
    t = token == '}' || token == token_end ? token : more;
    if (t != more) return value();
    return key_of(token, hash, place, from_shape);
  }

  // The key at the given place of the map being read.
  value key_of(int t, uint32_t& hash, int place, int& from_shape) {
    string_kind kind;
    if (t == token_string) {
      kind = string_kind::plain;
    } else if (t == token_name && !is_literal_name(lx_.text())) {
      kind = string_kind::plain_narrow;
    } else {
      value key = value_of(t);
      hash = key.hash();
      return key;
    }
    wchars text = lx_.text();
    const record_shape& shape = shapes_[depth_ < max_shape_depth ? depth_ : max_shape_depth - 1];
    if (place < record_shape::size) {
      const value& k = shape.keys[place];
      if (k.units() == uint32_t(kind) && k.is_string() && same_text(k.get_chars(), text)) {
        hash = shape.hashes[place];
        ++from_shape;
        return k;
      }
    }
    return keys_.make(text, kind, &hash);
  }

  static bool is_literal_name(wchars name) {
    return is_word(name, u"true") || is_word(name, u"false") || is_word(name, u"null") ||
           is_word(name, u"undefined");
  }

  value value_of(int t) {
    switch (t) {
      case '[': {
        nesting n(*this);
        return array_body();
      }
      case '{': {
        nesting n(*this);
        return map_body(false);
      }
      case token_number:
        return number(lx_.text());
      case token_number_unit: {
        // digits with letters that are no unit ("5foo", "1e") are no number of ours
        value v = parse_number(trim(lx_.text()));
        if (v.is_undefined()) fail();
        return v;
      }
      case token_date: {
        datetime dt;
        unsigned flags = 0;
        datetime::parse_iso(lx_.text(), dt, flags);
        return value::make_date(dt.ticks, flags);
      }
      case token_color:
        return color_value(lx_.text());
      case token_string:
        return strings_.make(lx_.text(), string_kind::plain, nullptr);
      case token_name: {
        wchars name = lx_.text();
        if (is_word(name, u"true")) return value(true);
        if (is_word(name, u"false")) return value(false);
        if (is_word(name, u"null")) return value::make_null();
        if (is_word(name, u"undefined")) return value();
        return value::make_string(name, string_kind::plain_narrow);
      }
      default:
        fail();
    }
  }

  // 32-bit integers stay ints; wider integers and all other numbers become floats, read to the
  // nearest double. "0x" and hexadecimal digits are an integer too.
  value number(wchars text) {
    wchars digits = text;
    if (digits.length > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
      uint64_t n = 0;
      for (char16_t c : digits.sub(2)) {
        if (n >> 60) fail(u"JSON number too large");
        n = n << 4 | (c <= u'9' ? unsigned(c - u'0') : unsigned((c | 0x20) - u'a' + 10));
      }
      return n <= INT32_MAX ? value(int(n)) : value::make_float(double(n));
    }
    if (value v = plain_decimal(text); !v.is_undefined()) return v;
    wchars rest = text;
    int64_t n;
    bool overflow = false;
    if (read_integer(rest, n, &overflow)) {
      if (rest.empty())
        return n >= INT32_MIN && n <= INT32_MAX ? value(int(n)) : value::make_float(double(n));
    } else if (!overflow) {
      fail();
    }
    double x = 0;
    rest = text;
    if (!to_double(rest, x) || !rest.empty()) fail();
    return value::make_float(x);
  }

  static value plain_decimal(wchars text) {
    const char16_t* p = text.start;
    plain_number n;
    if (!n.read(p, text.start + text.length) || p != text.start + text.length) return value();
    return n.value_of();
  }

  static bool ends_sequence(int t) { return t == ']' || t == '}' || t == ';' || t == ',' || t == token_end; }

  // What item() and after_item() answer when a value was read, or follows.
  static constexpr int more = -1;

  // The value that starts here, or none (undefined) when an end of sequence comes first: `t` is
  // then that end, taken, and `more` otherwise. The common forms are read straight from the text;
  // the rest go through the lexer's tokens.
  value item(int& t) {
    t = more;
    char16_t c = lx_.peek();
    switch (c) {
      case u'"': {
        int k = lx_.quoted_here();
        if (k == token_string) return strings_.make(lx_.text(), string_kind::plain, nullptr);
        return value_of(k);
      }
      case u'{': {
        lx_.skip();
        nesting n(*this);
        return map_body(false);
      }
      case u'[': {
        lx_.skip();
        nesting n(*this);
        return array_body();
      }
      case u'-':
      case u'0':
      case u'1':
      case u'2':
      case u'3':
      case u'4':
      case u'5':
      case u'6':
      case u'7':
      case u'8':
      case u'9': {
        // Where the lexer would read more into the token (units, hexadecimal digits, a date), or
        // the form is not a plain one, the token is read after all.
        plain_number n;
        const char16_t* p = lx_.cur;
        if (n.read(p, lx_.end) && (p == lx_.end || !(lexer::is_letter(*p) || *p == u'-' || *p == u'.'))) {
          lx_.cur = p;
          return n.value_of();
        }
        return value_of(lx_.next());
      }
      case u't':
        if (lx_.take_name(u"true")) return value(true);
        return value_of(lx_.next());
      case u'f':
        if (lx_.take_name(u"false")) return value(false);
        return value_of(lx_.next());
      case u'n':
        if (lx_.take_name(u"null")) return value::make_null();
        return value_of(lx_.next());
      case u',':
      case u';':
      case u'}':
      case u']':
        lx_.skip();
        t = c;
        return value();
      default: {
        int k = lx_.next();
        if (!ends_sequence(k)) return value_of(k);
        t = k;
        return value();
      }
    }
  }

  // The end of sequence after a value, taken, or `more` when another value follows.
  int after_item() {
    char16_t c = lx_.peek();
    switch (c) {
      case u',':
      case u';':
      case u'}':
      case u']':
        lx_.skip();
        return c;
      case 0:
        return lx_.next();  // the end, or a NUL that reads as one
      default:
        return more;
    }
  }

  // Values up to the next ] } ; , or the end: none is undefined, one is itself, more an array.
  // `t` is the token that ended the sequence on return.
  // Every path returns `out`, so the value is built in the caller's cell and never moved.
  value sequence(int& t) {
    value out = item(t);
    if (t != more) return out;
    if ((t = after_item()) != more) return out;
    value first = std::move(out);
    out.push(first);
    do {
      out.push(item(t));
    } while ((t = after_item()) == more);
    return out;
  }

  // Items gather on the stack, so the array is made at its final size.
  value array_body() {
    int base = items_.size();
    if (lx_.peek() == u']') {
      lx_.skip();
    } else {
      for (;;) {
        int t;
        items_.push(sequence(t));
        if (t == ']') break;
        if (t != ',' && t != ';') fail();
        char16_t c = lx_.peek();
        if (c == u']') {
          lx_.skip();
          break;
        }
        if (c == 0) {
          lx_.next();
          fail();  // cut off
        }
      }
    }
    int n = items_.size() - base;
    value arr = value::make_array_with_room(n);
    if (!arr.get_array()->items.push_relocated(items_.at(base), n)) throw std::bad_alloc();
    items_.forget_from(base);
    return arr;
  }

  lexer lx_;
  int depth_ = 0;
  record_shape shapes_[max_shape_depth];
  gather_stack<value> items_;        // of the arrays being read
  gather_stack<map_entry> entries_;  // of the maps being read
  gather_stack<uint32_t> hashes_;    // of the keys in entries_
  string_cache<7, 32, true> keys_;   // few documents have more distinct keys; small texts stay cheap
  string_cache<7, 32, false> strings_;
};

}  // namespace

parse_error::parse_error(const ustring& text) : error(ustring_to_utf8(text()).c_str()), message(text) {}

namespace {

value report(const parse_error& e, const error_handler& on_error) {
  if (on_error) {
    on_error(e.message());
    return value();
  }
  return value::make_string(e.message, string_kind::error);
}

}  // namespace

value parse(wchars text, bool items_only, const error_handler& on_error) {
  try {
    mem::arena_scope tree_in_a_row;
    reader r(text);
    return items_only ? r.map_body(true) : r.top();
  } catch (const parse_error& e) {
    return report(e, on_error);
  }
}

value parse(chars utf8, bool items_only, const error_handler& on_error) {
  array<char16_t> text;
  if (!u8::to_utf16(utf8, text, true))
    return report(parse_error(position_message(u"JSON text is not valid UTF-8", text())), on_error);
  return parse(text(), items_only, on_error);
}

// Writer

namespace {

// Plain strings that the reader takes back as names need no quotes in a script literal.
bool is_bare(const value& v) {
  if (v.units() != uint32_t(string_kind::plain_narrow)) return false;
  wchars s = v.get_chars();
  if (s.empty() || (s[0] >= u'0' && s[0] <= u'9') || s[0] == u'-') return false;
  for (char16_t c : s)
    if (!lexer::is_name_char(c)) return false;
  return true;
}

bool is_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Characters a quoted string takes as they stand: none below 32, no quote or backslash, no half
// of a surrogate pair.
bool is_plain_in_quotes(char16_t c) {
  if (c < 0x80) return c >= 32 && c != u'"' && c != u'\\';
  return !is_surrogate(c);
}

// Starts loading the block a value points to, so that the cache misses of several values overlap
// instead of coming one after another. A prefetch never faults, whatever the address.
inline void prefetch_payload(const value& v) {
  value_type t = v.type();
  if (t == t_string || t == t_array || t == t_map)
    __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(v.payload_bits())));
}

// The entries of a map, whose own block is loaded by now.
void prefetch_entries(const value& v) {
  if (!v.is_map()) return;
  auto entries = v.get_function()->args.entries();
  const char* p = reinterpret_cast<const char*>(entries.start);
  size_t bytes = entries.length * sizeof(entries.start[0]);
  for (size_t at = 0; at < bytes && at < 512; at += 64) __builtin_prefetch(p + at);
}

}  // namespace

// A block of the text written into a string; the pieces are big enough for the malloc of the
// process to recycle them without going back to the system.
struct emitter::piece {
  piece* next;
  size_t room;
  size_t used;
  char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }  // they follow the header
};

namespace {

constexpr size_t piece_room = 16 * 1024 - 16;

// Pieces of standard size kept by each thread for its next text, up to a bound: memory that is
// freed and asked for again at once tends to go back to the system in between, and each page of
// it then costs a fault on its first write.
struct piece_cache {
  static constexpr int most = 64;
  void* pieces[most];
  int count = 0;
  ~piece_cache() {
    while (count) std::free(pieces[--count]);
  }
};
thread_local piece_cache spare_pieces;

// Text in pieces beyond this length goes on in one block sized for the whole text: at these sizes
// the pages of the pieces and of the copy cost more than finding the size.
constexpr size_t block_threshold = 2 * 1024 * 1024;

// About the length of a value's text, found without writing it.
size_t text_size(const value& v, int depth) {
  if (depth > max_depth) return 0;  // the writer refuses such nesting
  switch (v.type()) {
    case t_string:
      return v.get_chars().length + 2;
    case t_array: {
      slice<value> items = v.get_array()->items();
      size_t n = 2;
      for (size_t i = 0; i < items.length; ++i) {
        if (i + 4 < items.length) prefetch_payload(items.start[i + 4]);
        if (i + 2 < items.length) prefetch_entries(items.start[i + 2]);
        n += text_size(items.start[i], depth + 1) + 1;
      }
      return n;
    }
    case t_map: {
      size_t n = 2;
      auto entries = v.get_function()->args.entries();
      for (const auto& e : entries) prefetch_payload(e.value);
      for (const auto& e : entries)
        n += size_t(depth) + 6 + text_size(e.key, depth + 1) + text_size(e.value, depth + 1);
      return n;
    }
    default:
      return 12;
  }
}

}  // namespace

void emitter::make_room(size_t n) {
  if (!text_) {
    flush();  // callers ask for no more than the staging buffer holds
    return;
  }
  if (block_) {
    grow_block(n);
    return;
  }
  close_region();
  if (written_ >= block_threshold && root_) {
    go_on_in_block(n);
    return;
  }
  size_t room = n > piece_room ? n : piece_room;
  piece_cache& spare = spare_pieces;
  void* block = room == piece_room && spare.count ? spare.pieces[--spare.count]
                                                  : std::malloc(sizeof(piece) + room * sizeof(char16_t));
  if (!block) throw std::bad_alloc();
  piece* p = new (block) piece{nullptr, room, 0};
  (last_ ? last_->next : first_) = p;
  last_ = p;
  at_ = p->chars();
  end_ = at_ + room;
}

// Counts what the region being written holds.
void emitter::close_region() {
  if (last_) {
    last_->used = size_t(at_ - last_->chars());
    written_ += last_->used;
  } else {
    buffered_ = size_t(at_ - buffer_);
    written_ += buffered_;
  }
  at_ = end_;
}

// The pieces move into the string's block, made as long as the whole text is estimated to be.
void emitter::go_on_in_block(size_t n) {
  size_t old = text_->length();
  size_t estimate = text_size(*root_, 0);
  size_t need = written_ + n;
  size_t length = estimate > need ? estimate : need + need / 2;
  if (!text_->set_length(old + length, old != 0)) throw std::bad_alloc();
  char16_t* o = gather(text_->buffer() + old);
  block_ = text_->buffer();
  capacity_ = old + length;
  at_ = o;
  end_ = block_ + capacity_;
}

// Copies the buffered characters and the pieces to `to`, lets the pieces go and answers where the
// copy ends.
char16_t* emitter::gather(char16_t* to) {
  std::memcpy(to, buffer_, buffered_ * sizeof(char16_t));
  to += buffered_;
  for (piece* p = first_; p; p = p->next) {
    std::memcpy(to, p->chars(), p->used * sizeof(char16_t));
    to += p->used;
  }
  release_pieces();
  buffered_ = written_ = 0;
  return to;
}

// Text beyond its estimate (escapes).
void emitter::grow_block(size_t n) {
  size_t used = size_t(at_ - block_);
  size_t need = used + n;
  size_t ask = capacity_ + capacity_ / 2;
  if (ask < need) ask = need;
  if (!text_->set_length(ask, true)) throw std::bad_alloc();
  block_ = text_->buffer();
  capacity_ = ask;
  at_ = block_ + used;
  end_ = block_ + capacity_;
}

void emitter::release_pieces() noexcept {
  piece_cache& spare = spare_pieces;
  while (first_) {
    piece* next = first_->next;
    if (first_->room == piece_room && spare.count < piece_cache::most)
      spare.pieces[spare.count++] = first_;
    else
      std::free(first_);
    first_ = next;
  }
  last_ = nullptr;
}

void emitter::flush() {
  if (!text_) {
    if (at_ != buffer_) out_->write(buffer_, size_t(at_ - buffer_));
    at_ = buffer_;
    return;
  }
  if (block_) {
    size_t used = size_t(at_ - block_);
    // a block far larger than the text is traded for one that fits
    if (used < capacity_ / 2)
      *text_ = ustring(wchars(block_, used));
    else
      text_->set_length(used);
    block_ = nullptr;
    capacity_ = 0;
    at_ = buffer_;
    end_ = buffer_ + staging_room;
    return;
  }
  close_region();
  size_t total = written_;
  if (total) {
    // Text written after an earlier flush goes after what the string holds.
    size_t old = text_->length();
    if (text_->set_length(old + total, old != 0)) gather(text_->buffer() + old);
  }
  release_pieces();
  buffered_ = written_ = 0;
  at_ = buffer_;
  end_ = buffer_ + staging_room;
}

void emitter::put_long(wchars text) {
  if (!text_ && text.length > staging_room) {
    flush();
    out_->write(text);
    return;
  }
  char16_t* o = room(text.length);
  std::memcpy(o, text.start, text.length * sizeof(char16_t));
  at_ = o + text.length;
}

// The characters are copied and escaped straight into the output, a slice of the text at a time
// with room made first for the longest escaping the slice can need.
void emitter::quoted(wchars text) {
  static const char16_t hex[] = u"0123456789abcdef";
  constexpr size_t slice_length = 256;  // escaped at 6 characters each, with the quotes
  static_assert(slice_length * 6 + 2 <= staging_room);
  const char16_t* p = text.start;
  const char16_t* end = text.start + text.length;
  char16_t* o = room((text.length < slice_length ? text.length : slice_length) * 6 + 2);
  *o++ = u'"';
  for (;;) {
    const char16_t* stop = end - p > ptrdiff_t(slice_length) ? p + slice_length : end;
    while (p < stop) {
      char16_t c = *p++;
      if (is_plain_in_quotes(c)) {
        *o++ = c;
        continue;
      }
      if (is_surrogate(c)) {
        // A well-formed pair is written as it is; a lone half cannot be encoded, so strict JSON
        // gets it escaped.
        if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
          *o++ = c;
          *o++ = *p++;
          continue;
        }
        if (mode == script_literal) {
          *o++ = c;
          continue;
        }
      }
      char16_t short_form = 0;
      switch (c) {
        case u'\b':
          short_form = u'b';
          break;
        case u'\t':
          short_form = u't';
          break;
        case u'\n':
          short_form = u'n';
          break;
        case u'\f':
          short_form = u'f';
          break;
        case u'\r':
          short_form = u'r';
          break;
        case u'"':
        case u'\\':
          short_form = c;
          break;
        default:
          break;
      }
      *o++ = u'\\';
      if (short_form) {
        *o++ = short_form;
      } else {
        *o++ = u'u';
        *o++ = hex[c >> 12];
        *o++ = hex[(c >> 8) & 15];
        *o++ = hex[(c >> 4) & 15];
        *o++ = hex[c & 15];
      }
    }
    if (p >= end) break;
    at_ = o;
    size_t rest = size_t(end - p);
    o = room((rest < slice_length ? rest : slice_length) * 6 + 1);
  }
  *o++ = u'"';
  at_ = o;
}

void emitter::emit_array(const value& v) {
  put(u'[');
  enter_level();
  slice<value> items = v.get_array()->items();
  // Records of a list: their blocks a few items ahead, their entries nearer.
  constexpr size_t block_ahead = 4, entries_ahead = 2;
  for (size_t i = 0; i < items.length; ++i) {
    if (i + block_ahead < items.length) prefetch_payload(items.start[i + block_ahead]);
    if (i + entries_ahead < items.length) prefetch_entries(items.start[i + entries_ahead]);
    if (i) put(u',');
    emit_value(items.start[i]);
  }
  --depth;
  put(u']');
}

void emitter::emit_value(const value& v) {
  const bool json_mode = mode == json;
  switch (v.type()) {
    case t_undefined:
      if (json_mode)
        put(u"null");
      else
        put(u"undefined");
      return;
    case t_null:
      put(u"null");
      return;
    case t_bool:
      if (v.get_bool())
        put(u"true");
      else
        put(u"false");
      return;
    case t_int: {
      char16_t* o = room(number_text_room);
      at_ = o + write_integer(v.get_int(), o);
      return;
    }
    case t_float:
      put_float(v.get_double());
      return;
    case t_string:
      if (!json_mode && is_bare(v))
        put(v.get_chars());
      else
        quoted(v.get_chars());
      return;
    case t_date: {
      ustring text = datetime::format_iso(v.date_ticks(), v.units());
      if (json_mode) {
        quoted(text());
      } else {
        put(u"0d");
        put(text());
      }
      return;
    }
    case t_big_int: {
      char16_t* o = room(number_text_room + 1);
      o += write_integer(v.big_int(), o);
      if (!json_mode) *o++ = u'n';
      at_ = o;
      return;
    }
    case t_array:
      emit_array(v);
      return;
    case t_map:
      put(u'{');
      emit_entries(v);
      put(u'}');
      return;
    case t_object: {
      value copy = v;
      copy.resolve();
      if (!copy.is_object())
        emit_value(copy);
      else if (json_mode)
        put(u"null");
      return;
    }
    // Text forms that are no JSON literals: strict JSON gets them as strings.
    case t_length:
    case t_color:
    case t_enum:
    case t_function:
    case t_duration:
    case t_angle:
      if (json_mode) {
        quoted(value_to_text(v)());
        return;
      }
      if ((v.type() == t_duration || v.type() == t_angle)) {
        // read back by their units, to the same double
        if (std::isfinite(v.get_double()))
          put(unit_literal_text(v)());
        else
          put(u"null");
        return;
      }
      {
        // a value without text (an enum value that has no name) is null, never an empty item
        ustring text = value_to_text(v);
        if (text.is_empty())
          put(u"null");
        else
          put(text());
      }
      return;
    default:
      put(u"null");  // no text form; an empty item would break the text
      return;
  }
}

// The shortest text that reads back as the same double. A whole number keeps a ".0", so that it
// reads back as a float and not an int; NaN and the infinities have no literal and write null.
void emitter::put_float(double d) {
  if (!std::isfinite(d)) {
    put(u"null");
    return;
  }
  char16_t* o = room(number_text_room + 2);
  size_t n = write_shortest_float(d, o);
  bool whole = true;
  for (size_t i = 0; i < n; ++i) whole = whole && o[i] != u'.' && o[i] != u'e';
  if (whole) {
    o[n++] = u'.';
    o[n++] = u'0';
  }
  at_ = o + n;
}

void emitter::enter_level() {
  if (++depth > max_depth) throw parse_error(ustring(u"JSON nesting too deep"));
}

void emitter::emit_key(const value& key, int position) {
  if (mode != json) {
    emit_value(key);
    return;
  }
  if (key.is_string()) {
    quoted(key.get_chars());
    return;
  }
  // JSON keys are strings: a positional entry is named by its position.
  if (key.is_undefined()) {
    char16_t* o = room(number_text_room + 2);
    *o++ = u'"';
    o += write_integer(position, o);
    *o++ = u'"';
    at_ = o;
    return;
  }
  quoted(value_to_text(key)());
}

void emitter::emit_entries(const value& map) {
  function_value* f = map.get_function();
  if (!f) return;
  enter_level();
  bool first = true;
  int position = 0;
  auto entries = f->args.entries();
  for (const auto& e : entries) prefetch_payload(e.value);
  for (const auto& e : entries) {
    int at = position++;
    if (mode == json && e.value.is_undefined()) continue;
    // ",\r\n" and a tab for each level
    char16_t* o = room(size_t(depth) + 3);
    if (!first) *o++ = u',';
    first = false;
    *o++ = u'\r';
    *o++ = u'\n';
    for (int i = 0; i < depth; ++i) *o++ = u'\t';
    at_ = o;
    emit_key(e.key, at);
    put(u"\t:");
    emit_value(e.value);
  }
  --depth;
}

namespace {

// The value at the top is known to the block sizing while it is being written, and only then.
struct top_value {
  const value*& root;
  bool at_top;
  top_value(const value*& r, const value& v) : root(r), at_top(!r) {
    if (at_top) root = &v;
  }
  ~top_value() {
    if (at_top) root = nullptr;
  }
  top_value(const top_value&) = delete;
  top_value& operator=(const top_value&) = delete;
};

}  // namespace

void emitter::emit(const value& v) {
  top_value top(root_, v);
  emit_value(v);
}

void emitter::emit_items(const value& map) {
  top_value top(root_, map);
  emit_entries(map);
}

ustring to_text(const value& v, int mode, bool items_only, const error_handler& on_error) {
  ustring text;
  try {
    emitter writer(text, mode);
    if (items_only && v.is_map())
      writer.emit_items(v);
    else
      writer.emit(v);
    writer.flush();
  } catch (const parse_error& e) {
    if (on_error) on_error(e.message());
    return ustring();
  }
  return text;
}

}  // namespace tool::xjson
