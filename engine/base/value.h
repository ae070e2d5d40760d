// tool::value: the engine's dynamic value, 16 bytes {type tag, unit word, payload}. Attribute and
// style values, script values crossing into native code, JSON data, expression data and the
// arguments of the public interface all travel as values.
//
// A value owns one reference to a counted payload (strings, arrays, maps, functions, bytes,
// objects, resources, assets). Values are not synchronised; the counts are atomic, so a value may
// be copied to another thread, but the payload objects belong to their owners' threads.
#pragma once
#include <cstdint>
#include <cstring>
#include "base/array.h"
#include "base/dictionary.h"
#include "base/hash.h"
#include "base/object.h"
#include "base/resource.h"
#include "base/string.h"

struct hom_asset_t;

namespace tool {

class array_value;
class function_value;

// Type tags, in their fixed numbering.
enum value_type : uint32_t {
  t_undefined = 0,
  t_null = 1,
  t_bool = 2,
  t_int = 3,
  t_float = 4,
  t_string = 5,
  t_date = 6,
  t_big_int = 7,
  t_length = 8,
  t_array = 9,
  t_map = 10,
  t_function = 11,
  t_bytes = 12,
  t_object = 13,    // a script object through object_proxy
  t_native = 14,    // a tool::object
  t_resource = 15,  // any tool::resource
  t_range = 16,
  t_duration = 17,
  t_angle = 18,
  t_color = 19,
  t_enum = 20,
  t_asset = 21,
};

// Unit word of a string value.
enum class string_kind : uint32_t {
  plain = 0,
  error = 1,
  secret = 2,  // characters are zeroed when the last holder lets go
  url = 3,
  selector = 4,
  plain_narrow = 0xFFFF,  // plain text converted from narrow text
};

// Unit word of a length value (and the unit code of a style length); the payload holds
// thousandths of the unit unless noted. Unscoped so that the codes read as plain unit words.
enum length_unit : uint32_t {
  undefined = 0,
  em = 1,
  ex = 2,
  percent = 3,
  flex = 4,       // written "*"; "*" alone is 1000
  font_step = 5,  // -1 "smaller", +1 "larger": an integer, not thousandths
  keyword = 6,    // the payload is a length_keyword code
  px = 7,
  in = 8,
  cm = 9,
  mm = 10,
  pt = 11,
  pc = 12,
  dip = 13,
  number = 14,      // "#": a plain number
  expression = 15,  // a style length's payload is a counted expression object
  width_percent = 16,
  height_percent = 17,
  vw = 18,
  vh = 19,
  vmin = 20,
  vmax = 21,
  rem = 22,
  ppx = 23,
  ch = 24,
};

// Units that convert to and from plain numbers; a length in any other unit reads as 0.
constexpr bool is_numeric_length_unit(uint32_t unit) { return unit < 24 && ((0x8F3F9Eu >> unit) & 1); }

// Codes held by a length in the keyword unit.
enum class length_keyword : int32_t {
  smaller = -1,
  none = 0,
  larger = 1,
  xx_small = 2,
  x_small = 3,
  small = 4,
  medium = 5,
  large = 6,
  x_large = 7,
  xx_large = 8,
  thin = 9,
  thick = 10,
  automatic = 11,
  inherit = 12,
  min_content = 13,
  max_content = 14,
  system_scrollbar_height = 19,
  system_scrollbar_width = 20,
  system_small_icon_height = 21,
  system_small_icon_width = 22,
  system_border_width = 23,
  system_border_3d_width = 24,
};

// Static table that an enum value points to; the value's unit word holds the enum's number.
struct enum_descriptor {
  struct entry {
    int32_t value;
    const char16_t* name;
  };
  const entry* entries;
  size_t count;
  // The name of the entry with the given number; null when none has it.
  const char16_t* name_of(int32_t v) const {
    for (size_t i = 0; i < count; ++i)
      if (entries[i].value == v) return entries[i].name;
    return nullptr;
  }
};

class value {
 public:
  using enumerator = object_proxy::enumerator;  // (key, item) -> continue?

  value() : bits_(0) {}
  value(const value& v) : tag_(v.tag_), unit_(v.unit_), bits_(v.payload_bits()) {
    if (tag_ == t_string)
      new (&str_) ustring(v.str_);  // the commonest payload, counted in place
    else if (has_payload(tag_))
      copy_payload(v);
  }
  value(value&& v) noexcept : bits_(0) { take(v); }
  ~value() {
    if (has_payload(tag_)) release_payload();
  }
  // The source's payload gains its reference before the old payload is released, so a value may
  // be assigned a value it contains.
  value& operator=(const value& v);
  value& operator=(value&& v) noexcept {
    if (this != &v) {
      value held(std::move(v));  // v may live inside what clear() releases
      clear();
      take(held);
    }
    return *this;
  }

  value(bool b);
  value(int i);
  value(double d);
  value(const ustring& s, string_kind kind = string_kind::plain);
  value(ustring&& s, string_kind kind = string_kind::plain) : tag_(t_string), unit_(uint32_t(kind)) {
    new (&str_) ustring(std::move(s));
    if (kind == string_kind::secret) str_.wipe_when_freed();
  }
  value(wchars s, string_kind kind = string_kind::plain);
  value(const char16_t* z);
  value(const void*) = delete;  // no silent pointer-to-bool

  // The unit word 0xFFFF marks the "inherit" null of style fields.
  static value make_null(uint32_t unit = 0);
  static value make_int(int32_t i, uint32_t unit = 0);
  static value make_float(double d);
  // Narrow text from the ANSI code page.
  static value make_string(const char* text);
  static value make_error(const char* text);
  static value make_string(wchars text, string_kind kind);
  static value make_string(const ustring& text, string_kind kind);  // shares the block
  static value make_string(const string& text, string_kind kind);
  // 100-ns ticks since 1601 and the ISO kind flags.
  static value make_date(int64_t ticks, uint32_t flags);
  static value make_big_int(int64_t n);
  // The number times 1000, truncated, for numeric units; 0 for the others.
  static value make_length(double v, length_unit unit);
  // Thousandths as they are (and keyword codes for the keyword unit).
  static value make_thousandths(int32_t n, length_unit unit);
  static value make_keyword(length_keyword k) { return make_thousandths(int32_t(k), length_unit::keyword); }
  static value make_array(slice<value> items, uint32_t unit = 0);
  static value make_array(int n);  // n undefined items; negative counts as 0
  // Empty containers with room for n items or entries in one heap block with the container: for
  // makers that know the final size (readers).
  static value make_array_with_room(int n);
  static value make_map_with_room(int n);
  // A map around the function value, or around a new empty one.
  static value make_map(function_value* f = nullptr);
  static value make_function(function_value* f);
  static value make_bytes(bytes data);
  static value make_bytes(const array<uint8_t>& block);  // shares the block
  static value make_object(object_proxy* o);
  static value make_native(object* o);
  static value make_resource(resource* r);
  static value make_range(int32_t start, int32_t end);
  static value make_duration(double seconds, uint32_t display_unit = 0);  // 0 s, 1 ms
  static value make_angle(double radians, uint32_t display_unit = 0);     // 0 rad, 1 deg, 2 grad, 3 turn
  static value make_color(uint64_t color);
  // 0xAARRGGBB to the colour word: red in the low byte, then green, blue, and 255 - alpha on top.
  static value color_from_argb(uint32_t argb);
  static value make_enum(const enum_descriptor* e, int32_t v);
  static value make_asset(hom_asset_t* a);

  value_type type() const { return value_type(tag_); }
  uint32_t units() const { return unit_; }
  // Marks a value with a unit word of the caller's (the expression language's closures and cancel
  // value are a resource and a null with units of their own).
  void set_units(uint32_t unit) { unit_ = unit; }
  uint64_t payload_bits() const {
    uint64_t b;
    std::memcpy(&b, static_cast<const void*>(&bits_), sizeof b);
    return b;
  }

  bool is_undefined() const { return tag_ == t_undefined; }
  bool is_null() const { return tag_ == t_null; }
  bool is_bool() const { return tag_ == t_bool; }
  bool is_int() const { return tag_ == t_int; }
  bool is_float() const { return tag_ == t_float; }
  bool is_string() const { return tag_ == t_string; }
  bool is_error_string() const { return tag_ == t_string && unit_ == uint32_t(string_kind::error); }
  bool is_date() const { return tag_ == t_date; }
  bool is_big_int() const { return tag_ == t_big_int; }
  bool is_length() const { return tag_ == t_length; }
  bool is_array() const { return tag_ == t_array; }
  bool is_map() const { return tag_ == t_map; }
  bool is_function() const { return tag_ == t_function; }
  bool is_bytes() const { return tag_ == t_bytes; }
  bool is_object() const { return tag_ == t_object; }
  bool is_native() const { return tag_ == t_native; }
  bool is_resource() const { return tag_ == t_resource; }
  bool is_range() const { return tag_ == t_range; }
  bool is_duration() const { return tag_ == t_duration; }
  bool is_angle() const { return tag_ == t_angle; }
  bool is_color() const { return tag_ == t_color; }
  bool is_enum() const { return tag_ == t_enum; }
  bool is_asset() const { return tag_ == t_asset; }

  // Payload readers: the payload when the tag matches, else an empty result.
  ustring get_string() const;  // shares the block
  wchars get_chars() const { return tag_ == t_string ? str_() : wchars(); }
  bytes get_bytes() const;
  int32_t thousandths() const;  // lengths
  int64_t big_int() const;
  int64_t date_ticks() const;
  int32_t range_start() const;
  int32_t range_end() const;
  uint64_t color() const;
  const enum_descriptor* enum_def() const;
  array_value* get_array() const;
  function_value* get_function() const;  // maps and functions
  object_proxy* get_object() const;
  object* get_native() const;
  resource* get_resource() const;
  hom_asset_t* get_asset() const;

  // Conversions never fail: they fall back to the default (or 0 where the rules say so).
  bool get_bool(bool def = false) const;
  int32_t get_int(int32_t def = 0) const;
  double get_double(double def = 0) const;

  // Items of arrays, entries of maps and functions, the length of objects; 0 for other tags.
  int size() const;
  // Maps and functions: a copy of the value under the key; objects: their get_by_key.
  value get_item(const value& key) const;
  value get_item(const char* name) const;
  // Arrays: item i; objects: their get_by_index. Out of range or other tags: undefined.
  value get_item(int index) const;
  // Undefined becomes an empty map first. Maps and functions store under the key (appended when
  // new); objects: set_by_key; other tags: nothing.
  void set_prop(const value& key, const value& v);
  void set_prop(const char* name, const value& v);
  // A value that is neither map nor function becomes an empty map first; a defined key stores as
  // set_prop, an undefined key appends a positional entry.
  void set_entry(const value& key, const value& v);
  // A value that is not an array becomes an empty array first.
  void push(const value& v);
  // Arrays grow to index + 1 when needed; objects: set_by_index; false for other tags and for a
  // negative index.
  bool set_item(int index, const value& v);
  // Replaces script objects by their plain copies, inside arrays, maps and functions too.
  void resolve();
  // Arrays: items with an undefined key; maps and functions: entries; objects: their each.
  // Stops when the callback answers false; false for other tags.
  bool each(const enumerator& callback) const;

  // Releases the payload and leaves undefined.
  void clear() noexcept {
    if (has_payload(tag_)) release_payload();
    set_bits(t_undefined, 0, 0);
  }

  // Arrays, maps and functions nested deeper than this compare as different (unless they are the
  // same payload) and hash by their tag, so hostile nesting cannot exhaust the stack. A container
  // does not take in a value that holds the container itself: push, set_item, set_prop and
  // set_entry store a copy of such a value instead, so no value ever contains itself.
  static constexpr int max_depth = 512;

  static bool equal(const value& a, const value& b);
  // The same payload and units are equal whatever the tag: only differing ones need the full test.
  friend bool operator==(const value& a, const value& b) {
    return a.tag_ == b.tag_ && ((a.unit_ == b.unit_ && a.payload_bits() == b.payload_bits()) || equal(a, b));
  }
  // Equal values give equal hashes.
  uint32_t hash() const {
    if (tag_ == t_int || tag_ == t_length) return tag_ + unit_ + uint32_t(payload_bits()) + 1;
    return hash_of_payload();
  }

 private:
  // The one reading of a value as a number behind get_int (N = int32_t) and get_double.
  template <typename N>
  N number(N def) const;
  void set_bits(value_type t, uint32_t unit, uint64_t bits) {
    tag_ = t;
    unit_ = unit;
    bits_ = bits;
  }
  // A value of these bits; a payload's reference, taken by the caller, passes to it.
  static value of_bits(value_type t, uint32_t unit, uint64_t bits) {
    value v;
    v.set_bits(t, unit, bits);
    return v;
  }
  // Moves v's payload in without counting; v is left undefined.
  void take(value& v) noexcept {
    tag_ = v.tag_;
    unit_ = v.unit_;
    std::memcpy(static_cast<void*>(&bits_), static_cast<const void*>(&v.bits_), sizeof bits_);
    v.set_bits(t_undefined, 0, 0);  // ownership moved: nothing is released
  }
  // Tags whose payload is counted or owned: strings, byte blocks, containers, objects, assets.
  static bool has_payload(uint32_t tag) {
    constexpr uint32_t mask = 1u << t_string | 1u << t_array | 1u << t_map | 1u << t_function | 1u << t_bytes |
                              1u << t_object | 1u << t_native | 1u << t_resource | 1u << t_asset;
    return tag < 32 && ((mask >> tag) & 1);
  }
  void copy_payload(const value& v);  // after the bits were copied: takes a reference to the payload
  void release_payload() noexcept;    // lets go of the payload; the bits are left as they are
  void release_in_run() noexcept;    // the destructor's work for the items of a run (value.cpp)
  friend void destroy_run(value* items, size_t n) noexcept;
  friend void destroy_run(dictionary_entry<value, value>* entries, size_t n) noexcept;
  uint32_t hash_of_payload() const;   // moves v's payload in without counting; v is left undefined

  uint32_t tag_ = t_undefined;
  uint32_t unit_ = 0;
  union {
    uint64_t bits_;
    ustring str_;
    array<uint8_t> bytes_;
  };
};

static_assert(sizeof(value) == 16, "a value is 16 bytes");
// A value's payload is a counted pointer or a string or array holder, none of which points back
// at the value itself: its bytes may move.
template <>
inline constexpr bool relocates_by_bytes<value> = true;

inline uint32_t hash_value(const value& v) { return v.hash(); }
// The items of arrays and maps as their blocks are freed: the payloads a few items ahead are
// fetched while the current one is let go, since tearing down a parsed tree mostly waits on them.
void destroy_run(value* items, size_t n) noexcept;
void destroy_run(dictionary_entry<value, value>* entries, size_t n) noexcept;
inline bool is_positional_key(const value& k) { return k.is_undefined(); }

// Diagnostics of secret strings: called with a secret's characters after they were zeroed and
// before their block is freed. Null removes the observer.
using secret_wipe_observer = void (*)(const char16_t* chars, size_t length);
void set_secret_wipe_observer(secret_wipe_observer observer);

// The payload of array values.
class array_value final : public resource, public mem::pooled {
 public:
  array_value() = default;
  explicit array_value(slice<value> s) : items(s) {}
  // An empty array with room for n items in the object's own heap block (beyond a few kilobytes
  // the items get a block of their own, so that growing later wastes nothing large).
  static array_value* make_with_room(int n);
  // Ends an array whose last reference went: the object and its block, as it was made.
  static void destroy(array_value* a) noexcept;
  void on_last_release() override { destroy(this); }

 private:
  uint32_t block_size_ = 0;  // of the object's allocation when it holds the items; 0 otherwise

 public:
  array<value> items;
};

// A named list of arguments; with an empty name, the body of a map. An argument whose key is
// undefined is positional.
class function_value : public resource, public mem::pooled {
 public:
  function_value() = default;
  explicit function_value(const ustring& n) : name(n) {}
  // An empty, unnamed function value with room for n entries (and their chains) in the object's
  // own heap block, as make_with_room does for arrays.
  static function_value* make_with_room(int n);
  // Ends a function value whose last reference went: the object and its block, as it was made.
  static void destroy(function_value* f) noexcept;
  // The same for an object known to be of this very class: no virtual call.
  static void destroy_exact(function_value* f) noexcept;
  void on_last_release() override {
    before_delete();
    destroy(this);
  }

 private:
  uint32_t block_size_ = 0;  // of the object's allocation when it holds the entries; 0 otherwise

 public:
  ustring name;
  dictionary<value, value, 11> args;

  friend bool operator==(const function_value& a, const function_value& b) {
    return &a == &b || (a.name == b.name && a.args.equal(b.args));
  }
  uint32_t hash() const;
};
inline uint32_t hash_value(const function_value& f) { return f.hash(); }

}  // namespace tool
