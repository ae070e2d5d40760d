/*
 * Implements a tagged value whose 64-bit payload is a number, a pointer or a string or byte array
 * built in place; a unit field beside it also carries flags, string kinds and enum numbers.
 * Factories take a reference for the counted pointers they store, copy_payload takes one for a
 * copy, and release_payload or destroy_run gives it back. Small containers share one allocation
 * with their items, so they are freed by their recorded size. The item writers pass what they
 * store in arrays and maps through storable to keep out reference cycles. Equality and hashing
 * share a per-thread depth counter that bounds their recursion.
 */
#include "base/value.h"
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include "base/asset.h"
#include "base/number_read.h"
#include "base/utf.h"

namespace tool {

namespace {

uint64_t double_bits(double d) { return std::bit_cast<uint64_t>(d); }
double bits_double(uint64_t b) { return std::bit_cast<double>(b); }
// The step through uint32_t stops sign extension: -1 becomes 0x00000000FFFFFFFF, so the upper half
// stays zero and whole payloads can be compared.
uint64_t int_bits(int32_t i) { return uint64_t(uint32_t(i)); }
uint64_t ptr_bits(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
T* bits_ptr(uint64_t b) {
  return reinterpret_cast<T*>(uintptr_t(b));
}

// Truncation toward zero that saturates instead of leaving the 32-bit range; NaN gives 0.
int32_t truncate_i32(double d) {
  // NaN must go first: it fails both range tests below, and converting it to an integer is
  // undefined.
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

// Tags whose bits can be used directly as a resource pointer. Natives are missing because their
// bits hold an object pointer that needs a cast, and assets because they count through their own
// isa table.
bool counted_by_resource(uint32_t tag) {
  return tag == t_array || tag == t_map || tag == t_function || tag == t_object || tag == t_resource;
}

// Whether v is the container c or holds it in an item or an entry's value. A structure deeper
// than the nesting limit counts as holding it.
bool holds(const value& v, const resource* c, int depth) {
  // The limit also bounds this recursion. Answering true makes storable take a copy, the choice
  // that cannot close a cycle.
  if (depth > value::max_depth) return true;
  if (array_value* a = v.get_array()) {
    if (a == c) return true;
    for (const value& item : a->items)
      if (holds(item, c, depth + 1)) return true;
  } else if (function_value* f = v.get_function()) {
    if (f == c) return true;
    for (int i = 0; i < f->args.size(); ++i)
      if (holds(f->args.value(i), c, depth + 1)) return true;
  }
  return false;
}

// A copy that shares no array, map or function with the original.
value copy_deep(const value& v) {
  if (array_value* a = v.get_array()) {
    array<value> items;
    for (const value& item : a->items) items.push(copy_deep(item));
    return value::make_array(items(), v.units());
  }
  if (function_value* f = v.get_function()) {
    handle<function_value> g(new function_value(f->name));
    // The assignment brings over keys and values, and the loop then replaces each value with its
    // own deep copy. Keys are not copied deeply.
    g->args = f->args;
    for (int i = 0; i < g->args.size(); ++i) g->args.value(i) = copy_deep(f->args.value(i));
    value out = v.is_map() ? value::make_map(g) : value::make_function(g);
    out.set_units(v.units());
    return out;
  }
  return v;
}

// What a container stores for an item: a container that holds the target would close a cycle of
// references that is never freed (and that comparing or writing would follow for ever), so it is
// stored as a copy of what it is now.
value storable(const value& item, const resource* target) {
  if (!item.get_array() && !item.get_function()) return item;
  // Example: pushing the array [1] onto itself finds the target at depth 0, so a copy is stored
  // and the result is [1, [1]].
  return holds(item, target, 0) ? copy_deep(item) : item;
}

// Levels of containers that equality and hashing have entered on this thread; beyond the nesting
// limit they compare by identity and hash as their tag.
thread_local int nesting_depth = 0;

// The level is counted even when it turns out too deep, and the destructor takes it back on every
// return path. A copied guard would take it back twice, hence no copying.
struct nesting_guard {
  nesting_guard() { ++nesting_depth; }
  ~nesting_guard() { --nesting_depth; }
  nesting_guard(const nesting_guard&) = delete;
  nesting_guard& operator=(const nesting_guard&) = delete;
  bool too_deep() const { return nesting_depth > value::max_depth; }
};

}  // namespace

void set_secret_wipe_observer(secret_wipe_observer observer) { ustring::wipe_observer = observer; }

// ---- copying and clearing ----

void value::copy_payload(const value& v) {
  // Strings and byte arrays are constructed in raw storage, so this value must hold no live
  // payload. For the other types the code below reads this value's own tag_ and bits_, which must
  // already have been copied from v.
  switch (v.tag_) {
    case t_string:
      new (&str_) ustring(v.str_);
      return;
    case t_bytes:
      new (&bytes_) array<uint8_t>();
      bytes_.share(v.bytes_);
      return;
    default:
      break;
  }
  // A container or object tag may carry a null pointer, which has no count to raise. Plain numbers
  // match none of the tests below and need nothing more.
  if (!bits_) return;
  if (tag_ == t_array)
    bits_ptr<array_value>(bits_)->add_ref();  // a final class: no virtual call
  else if (counted_by_resource(tag_))
    bits_ptr<resource>(bits_)->add_ref();
  else if (tag_ == t_native)
    static_cast<resource*>(bits_ptr<object>(bits_))->add_ref();  // through the virtual base
  else if (tag_ == t_asset)
    bits_ptr<hom_asset_t>(bits_)->isa->asset_add_ref(bits_ptr<hom_asset_t>(bits_));
}

value& value::operator=(const value& v) {
  if (this != &v) {
    // v may be an item inside the container that this value holds, so it is copied before clear
    // can free that container.
    value copy(v);
    clear();
    take(copy);
  }
  return *this;
}

// Drops the payload but leaves tag_ and bits_ as they were. The caller must overwrite or abandon
// the value, since a second call would drop a reference it no longer owns.
void value::release_payload() noexcept {
  switch (tag_) {
    case t_string:
      str_.~ustring();
      break;
    case t_bytes:
      bytes_.~array<uint8_t>();
      break;
    case t_array:
      // Containers go without virtual calls, and a sole holder without an atomic step: tearing
      // down a parsed tree is mostly this.
      if (auto* a = bits_ptr<array_value>(bits_); a && a->drop_is_last()) array_value::destroy(a);
      break;
    case t_map:
    case t_function:
      // the plain class only: a derived one may count in its own way
      if (auto* f = bits_ptr<function_value>(bits_); f && typeid(*f) == typeid(function_value)) {
        if (f->drop_is_last()) function_value::destroy_exact(f);
      } else if (f) {
        f->release();
      }
      break;
    default:
      if (bits_ && counted_by_resource(tag_))
        bits_ptr<resource>(bits_)->release();
      else if (bits_ && tag_ == t_native)
        static_cast<resource*>(bits_ptr<object>(bits_))->release();
      else if (bits_ && tag_ == t_asset)
        bits_ptr<hom_asset_t>(bits_)->isa->asset_release(bits_ptr<hom_asset_t>(bits_));
      break;
  }
}

namespace {

// The runs of items that containers free on this thread. Their strings are let go of through one
// batch, which the outermost run empties: a parsed tree's repeated texts share blocks.
struct teardown_state {
  int depth = 0;
  ustring::release_batch strings;
};
// Constant initialization spares each access the check for a first use on the thread, which
// matters in code that runs for every string released.
constinit thread_local teardown_state teardown;

struct teardown_scope {
  teardown_scope() { ++teardown.depth; }
  ~teardown_scope() {
    // Releasing an item can start a nested run. For an array of arrays the depth goes from 1 to 2
    // and back to 1, and the gathered strings wait until the outer run reaches 0.
    if (--teardown.depth == 0 && !teardown.strings.is_empty()) teardown.strings.flush();
  }
  teardown_scope(const teardown_scope&) = delete;
  teardown_scope& operator=(const teardown_scope&) = delete;
};

// How many items ahead of the one being released the payload is prefetched.
constexpr size_t fetch_ahead = 4;

// A container's first lines hold its header and first items. A parsed tree lies in the order it
// is torn down, so they are fetched whole rather than as the walk reaches each.
void fetch_payload(const value& v) {
  if (v.type() == t_string) {
    __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(v.payload_bits())));
  } else if (v.type() == t_array || v.type() == t_map) {
    const char* p = reinterpret_cast<const char*>(uintptr_t(v.payload_bits()));
    // Covers the first 256 bytes in steps of 64. A prefetch does not fault on a bad address, so a
    // null payload or a block shorter than that needs no test.
    for (int line = 0; line < 4; ++line) __builtin_prefetch(p + line * 64);
  }
}

}  // namespace

// Strings, most of them permanent shared keys, are let go of in line rather than through
// release_payload.
inline void value::release_in_run() noexcept {
  if (tag_ == t_string)
    teardown.strings.release(str_);  // leaves the empty string, which needs no destructor
  else if (has_payload(tag_))
    release_payload();
}

// Stands in for the destructors of n items in a row. The items are dead afterwards: those with
// other payloads than strings keep their tag and pointer, so they must not be released again.
void destroy_run(value* items, size_t n) noexcept {
  teardown_scope scope;
  for (size_t i = 0; i < n; ++i) {
    // With ten items, item 0 fetches item 4 and item 5 fetches item 9; the last four rounds have
    // nothing left to fetch.
    if (i + fetch_ahead < n) fetch_payload(items[i + fetch_ahead]);
    items[i].release_in_run();
  }
}

void destroy_run(dictionary_entry<value, value>* entries, size_t n) noexcept {
  teardown_scope scope;
  for (size_t i = 0; i < n; ++i) {
    if (i + fetch_ahead < n)
      fetch_payload(entries[i + fetch_ahead].value);  // keys are mostly shared, and near
    entries[i].key.release_in_run();
    entries[i].value.release_in_run();
  }
}

// ---- construction ----

value::value(bool b) : tag_(t_bool), bits_(b ? 1 : 0) {}
value::value(int i) : tag_(t_int), bits_(int_bits(i)) {}
value::value(double d) : tag_(t_float), bits_(double_bits(d)) {}
// The kind is kept in unit_, which equal and hash_of_payload ignore for strings, so a secret and a
// plain string with the same text are equal.
value::value(const ustring& s, string_kind kind) : tag_(t_string), unit_(uint32_t(kind)) {
  new (&str_) ustring(s);
  if (kind == string_kind::secret) str_.wipe_when_freed();  // whoever holds the block last wipes it
}
value::value(wchars s, string_kind kind) : tag_(t_string), unit_(uint32_t(kind)) {
  new (&str_) ustring(s);
  if (kind == string_kind::secret) str_.wipe_when_freed();
}
value::value(const char16_t* z) : value(wchars(z)) {}

value value::make_null(uint32_t unit) {
  value v;
  v.tag_ = t_null;
  v.unit_ = unit;
  return v;
}
value value::make_int(int32_t i, uint32_t unit) {
  value v(int{i});
  v.unit_ = unit;
  return v;
}
value value::make_float(double d) { return value(d); }
value value::make_string(const char* text) {
  return value(ansi_to_ustring(chars(text)), string_kind::plain_narrow);
}
value value::make_error(const char* text) { return value(ansi_to_ustring(chars(text)), string_kind::error); }
value value::make_string(wchars text, string_kind kind) { return value(text, kind); }
value value::make_string(const ustring& text, string_kind kind) { return value(text, kind); }
value value::make_string(const string& text, string_kind kind) {
  return value(ansi_to_ustring(text()), kind);
}

value value::make_date(int64_t ticks, uint32_t flags) {
  // The flags land in unit_, which equal compares for dates: the same ticks with other flags make
  // a different value.
  return of_bits(t_date, flags, uint64_t(ticks));
}
value value::make_big_int(int64_t n) {
  return of_bits(t_big_int, 0, uint64_t(n));
}
value value::make_length(double x, length_unit unit) {
  // Lengths are kept as whole thousandths: 1.5 is stored as 1500 and 12.3456 as 12345, the rest
  // being cut off. Large values saturate at the 32-bit limits, and a unit that is not numeric
  // stores 0.
  return make_thousandths(is_numeric_length_unit(uint32_t(unit)) ? truncate_i32(x * 1000) : 0, unit);
}
value value::make_thousandths(int32_t n, length_unit unit) {
  return of_bits(t_length, uint32_t(unit), int_bits(n));
}

value value::make_array(slice<value> items, uint32_t unit) {
  auto* a = new array_value(items);
  // The returned value owns this reference, and release_payload gives it back.
  a->add_ref();
  return of_bits(t_array, unit, ptr_bits(a));
}
value value::make_array(int n) {
  value v = make_array_with_room(n);
  // The first call only makes room; this one sets the number of items.
  v.get_array()->items.size(n);
  return v;
}
// ---- containers that hold their items in their own block ----

namespace {

// Containers whose whole allocation stays within this size hold their items in it.
constexpr size_t inner_block_limit = 4096;

// Where the items start in a container's allocation: after the object, aligned for them.
template <typename C>
constexpr size_t inner_offset = (sizeof(C) + alignof(value) - 1) / alignof(value) * alignof(value);

}  // namespace

array_value* array_value::make_with_room(int n) {
  // One allocation is sized for the header, the padding up to the items' alignment, and the items.
  // A count of zero or less gives 0 and takes the plain path below.
  size_t bytes = n > 0 ? inner_offset<array_value> + array<value>::inner_bytes(size_t(n)) : 0;
  if (bytes == 0 || bytes > inner_block_limit) {
    auto* a = new array_value();
    // Too many items for one block get a buffer of their own. If that fails, the empty container
    // is freed before the throw, so nothing leaks.
    if (n > 0 && !a->items.reserve(n)) {
      delete a;
      throw std::bad_alloc();
    }
    return a;
  }
  void* block = mem::allocate(bytes);
  if (!block) throw std::bad_alloc();
  auto* a = ::new (block) array_value();
  // destroy needs this size to give back the whole block; left at 0, it would release only the
  // size of the object.
  a->block_size_ = uint32_t(bytes);
  a->items.place_inner(static_cast<char*>(block) + inner_offset<array_value>, size_t(n));
  return a;
}

void array_value::destroy(array_value* a) noexcept {
  // The size is read before the destructor runs, because the field is gone afterwards. Zero marks
  // an object made by plain new, whose size is that of the class.
  size_t bytes = a->block_size_ ? a->block_size_ : sizeof(array_value);
  a->~array_value();
  mem::release(a, bytes);
}

function_value* function_value::make_with_room(int n) {
  using args_type = decltype(function_value::args);
  size_t bytes = n > 0 ? inner_offset<function_value> + args_type::inner_bytes(n) : 0;
  if (bytes == 0 || bytes > inner_block_limit) {
    auto* f = new function_value();
    // Here a failed reserve arrives as an exception, not as a false result as in array_value, so
    // the object is freed and the exception passed on.
    try {
      f->args.reserve(n);
    } catch (...) {
      delete f;
      throw;
    }
    return f;
  }
  void* block = mem::allocate(bytes);
  if (!block) throw std::bad_alloc();
  auto* f = ::new (block) function_value();
  f->block_size_ = uint32_t(bytes);
  f->args.place_inner(static_cast<char*>(block) + inner_offset<function_value>, n);
  return f;
}

void function_value::destroy_exact(function_value* f) noexcept {
  size_t bytes = f->block_size_ ? f->block_size_ : sizeof(function_value);
  // The qualified name bypasses virtual dispatch. That is right only for an object of exactly this
  // class, which both callers establish with typeid.
  f->function_value::~function_value();
  mem::release(f, bytes);
}

void function_value::destroy(function_value* f) noexcept {
  if (typeid(*f) == typeid(function_value))
    destroy_exact(f);
  else
    delete f;  // a derived class, made by new: its own size
}

value value::make_array_with_room(int n) {
  array_value* a = array_value::make_with_room(n);
  // The object was made a moment ago and has no other holder, so this takes the place of the usual
  // add_ref.
  a->take_first_reference();
  return of_bits(t_array, 0, ptr_bits(a));
}
value value::make_map_with_room(int n) {
  function_value* f = function_value::make_with_room(n);
  f->take_first_reference();
  return of_bits(t_map, 0, ptr_bits(f));
}
value value::make_map(function_value* f) {
  // A null pointer becomes a new empty map, whereas make_function keeps it. That is why size,
  // each, equal and the hash test get_function for null.
  if (!f) return make_map_with_room(0);
  f->add_ref();
  return of_bits(t_map, 0, ptr_bits(f));
}
value value::make_function(function_value* f) {
  if (f) f->add_ref();
  return of_bits(t_function, 0, ptr_bits(f));
}
value value::make_bytes(bytes data) {
  value v;
  v.tag_ = t_bytes;
  new (&v.bytes_) array<uint8_t>(data);
  return v;
}
value value::make_bytes(const array<uint8_t>& block) {
  value v;
  v.tag_ = t_bytes;
  new (&v.bytes_) array<uint8_t>();
  v.bytes_.share(block);
  return v;
}
value value::make_object(object_proxy* o) {
  if (o) o->add_ref();
  return of_bits(t_object, 0, ptr_bits(o));
}
value value::make_native(object* o) {
  // The bits keep the object pointer, which may differ from the address of its virtual resource
  // base. Counting therefore goes through this cast here, in copy_payload and in release_payload.
  if (o) static_cast<resource*>(o)->add_ref();
  return of_bits(t_native, 0, ptr_bits(o));
}
value value::make_resource(resource* r) {
  if (r) r->add_ref();
  return of_bits(t_resource, 0, ptr_bits(r));
}
value value::make_range(int32_t start, int32_t end) {
  // The start takes the upper half and the end the lower: 1 and -1 give 0x00000001FFFFFFFF.
  // Without the unsigned step a negative end would overwrite the start with ones.
  return of_bits(t_range, 0, (uint64_t(uint32_t(start)) << 32) | uint32_t(end));
}
value value::make_duration(double seconds, uint32_t display_unit) {
  // The unit takes part in equality, so equal spans with different display units are different
  // values. The same goes for angles.
  return of_bits(t_duration, display_unit, double_bits(seconds));
}
value value::make_angle(double radians, uint32_t display_unit) {
  return of_bits(t_angle, display_unit, double_bits(radians));
}
value value::make_color(uint64_t color) {
  return of_bits(t_color, 0, color);
}
value value::color_from_argb(uint32_t argb) {
  // The stored form has red in the lowest byte and alpha inverted in the highest, so an opaque
  // color has 0 there. Example: 0x80FF0000 becomes 0x7F0000FF.
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return make_color(uint64_t(r | (g << 8) | (b << 16) | ((255 - a) << 24)));
}
value value::make_enum(const enum_descriptor* e, int32_t n) {
  // The number goes into unit_ and the descriptor into the bits. The descriptor is not reference
  // counted, so it must outlive the values that point to it.
  return of_bits(t_enum, uint32_t(n), ptr_bits(e));
}
value value::make_asset(hom_asset_t* a) {
  if (a) a->isa->asset_add_ref(a);
  return of_bits(t_asset, 0, ptr_bits(a));
}

// ---- payload readers ----

ustring value::get_string() const { return tag_ == t_string ? str_ : ustring(); }
bytes value::get_bytes() const { return tag_ == t_bytes ? bytes_() : tool::bytes(); }
int32_t value::thousandths() const { return tag_ == t_length ? int32_t(uint32_t(bits_)) : 0; }
int64_t value::big_int() const { return tag_ == t_big_int ? int64_t(bits_) : 0; }
int64_t value::date_ticks() const { return tag_ == t_date ? int64_t(bits_) : 0; }
int32_t value::range_start() const { return tag_ == t_range ? int32_t(uint32_t(bits_ >> 32)) : 0; }
int32_t value::range_end() const { return tag_ == t_range ? int32_t(uint32_t(bits_)) : 0; }
uint64_t value::color() const { return tag_ == t_color ? bits_ : 0; }
const enum_descriptor* value::enum_def() const {
  return tag_ == t_enum ? bits_ptr<const enum_descriptor>(bits_) : nullptr;
}
array_value* value::get_array() const { return tag_ == t_array ? bits_ptr<array_value>(bits_) : nullptr; }
function_value* value::get_function() const {
  return tag_ == t_map || tag_ == t_function ? bits_ptr<function_value>(bits_) : nullptr;
}
object_proxy* value::get_object() const { return tag_ == t_object ? bits_ptr<object_proxy>(bits_) : nullptr; }
object* value::get_native() const { return tag_ == t_native ? bits_ptr<object>(bits_) : nullptr; }
resource* value::get_resource() const { return tag_ == t_resource ? bits_ptr<resource>(bits_) : nullptr; }
hom_asset_t* value::get_asset() const { return tag_ == t_asset ? bits_ptr<hom_asset_t>(bits_) : nullptr; }

// ---- conversions ----

bool value::get_bool(bool def) const {
  switch (tag_) {
    case t_bool:
    case t_native:
      return bits_ != 0;
    case t_int:
    case t_length:
      return uint32_t(bits_) != 0;
    case t_float:
    case t_duration:
    case t_angle:
      // The fraction is cut off before the test, so 0.5 and NaN are false while 1.0 and -1.0 are
      // true.
      return truncate_i32(bits_double(bits_)) != 0;
    case t_string:
      // Only the empty string and exactly "false" are false; "0" is true.
      return !str_.is_empty() && !(str_() == u"false"_ws);
    case t_array:
      return size() != 0;
    case t_map:
      return size() != 0;
    default:
      return def;
  }
}

template <typename N>
N value::number(N def) const {
  constexpr bool integer = std::is_integral_v<N>;
  switch (tag_) {
    case t_bool:
    case t_int:
      return int32_t(uint32_t(bits_));
    case t_float:
      if constexpr (integer)
        return truncate_i32(bits_double(bits_));
      else
        return bits_double(bits_);
    case t_duration:
    case t_angle:
      if constexpr (integer)
        return def;
      else
        return bits_double(bits_);
    // Text that is not a number gives 0, not def; the default is for types that have no numeric
    // reading.
    case t_string: {
      wchars text = str_();
      N n = 0;
      // texts beyond 32 bits saturate, as floats do
      if constexpr (integer)
        return to_int_saturated(text, n, 0) ? n : 0;
      else
        return to_double(text, n) ? n : 0;
    }
    case t_length:
      // The division is done in the requested type: 1500 thousandths are 1 as an integer and 1.5
      // as a double.
      return is_numeric_length_unit(unit_) ? N(thousandths()) / 1000 : 0;
    case t_color:
      if constexpr (integer)
        return int32_t(uint32_t(bits_));
      else
        return def;
    case t_enum:
      if constexpr (integer)
        return int32_t(unit_);
      else
        return def;
    default:
      return def;
  }
}

int32_t value::get_int(int32_t def) const { return number<int32_t>(def); }
double value::get_double(double def) const { return number<double>(def); }

// ---- items ----

int value::size() const {
  switch (tag_) {
    case t_array:
      return get_array()->items.length();
    case t_map:
    case t_function:
      return get_function() ? get_function()->args.size() : 0;
    case t_object:
      return get_object() ? get_object()->length() : 0;
    default:
      return 0;
  }
}

value value::get_item(const value& key) const {
  // Stays undefined when nothing fills it in, as for an array, which has no lookup by key.
  value out;
  if (function_value* f = get_function())
    f->args.find(key, out);
  else if (object_proxy* o = get_object())
    o->get_by_key(out, key);
  return out;
}

value value::get_item(const char* name) const { return get_item(make_string(name)); }

value value::get_item(int index) const {
  value out;
  if (array_value* a = get_array())
    out = a->items[index];  // out of range: the default, undefined
  else if (object_proxy* o = get_object())
    o->get_by_index(out, index);
  return out;
}

void value::set_prop(const value& key, const value& v) {
  value k(key), item(v);  // either may live in what changes below
  // Only an undefined value turns into a map. Any other type without entries ignores the write,
  // unlike in set_entry.
  if (is_undefined()) *this = make_map();
  if (function_value* f = get_function())
    f->args[k] = storable(item, f);
  else if (object_proxy* o = get_object())
    o->set_by_key(k, item);
}

void value::set_prop(const char* name, const value& v) { set_prop(make_string(name), v); }

void value::set_entry(const value& key, const value& v) {
  value k(key), item(v);
  // Whatever is not a map or function is replaced by a new map, and its old content is lost. The
  // cycle check has to come after this, since it needs the container that will really hold the
  // item.
  if (!get_function()) *this = make_map();
  item = storable(item, get_function());
  if (k.is_undefined())
    get_function()->args.set(item);
  else
    get_function()->args[k] = item;
}

void value::push(const value& v) {
  // Copied first because v may live in this value, whose content the next line can replace.
  value item(v);
  if (!is_array()) *this = make_array(0);
  item = storable(item, get_array());
  get_array()->items.push(std::move(item));
}

bool value::set_item(int index, const value& v) {
  if (index < 0) return false;
  value item(v);
  if (array_value* a = get_array()) {
    item = storable(item, a);
    // Writing index 5 of a two-item array grows it to six. INT32_MAX is refused first because
    // index + 1 would overflow, and a failed growth is reported as false before anything is
    // stored.
    if (index >= a->items.length() && (index == INT32_MAX || !a->items.size(index + 1))) return false;
    a->items[index] = std::move(item);
    return true;
  }
  if (object_proxy* o = get_object()) return o->set_by_index(index, item);
  return false;
}

// Replaces objects by the plain values they isolate to, through all nested containers. Containers
// are changed in place, so other values that share them see the result too.
void value::resolve() {
  switch (tag_) {
    case t_object: {
      value plain;
      object_proxy* o = get_object();
      // A null object, or one that cannot be isolated, becomes undefined. The result is built in a
      // separate value because the assignment below may drop the last reference to the object.
      if (!o || !o->isolate(plain)) plain.clear();
      *this = std::move(plain);
      break;
    }
    case t_map:
    case t_function:
      // The handle keeps the container alive while its items are resolved, and the size is read
      // again on each round in case it changes meanwhile.
      if (handle<function_value> f = get_function())
        for (int i = 0; i < f->args.size(); ++i) f->args.value(i).resolve();
      break;
    case t_array: {
      handle<array_value> a = get_array();
      for (int i = 0; i < a->items.length(); ++i) a->items[i].resolve();
      break;
    }
    default:
      break;
  }
}

bool value::each(const enumerator& callback) const {
  switch (tag_) {
    case t_array: {
      handle<array_value> a = get_array();  // the callback may drop this value's reference
      const value no_key;
      for (int i = 0; i < a->items.length(); ++i) {
        // The callback gets a copy, so it may change or shrink the array without invalidating what
        // it was given. The length is read again on each round for the same reason.
        value item = a->items[i];
        if (!callback(no_key, item)) break;
      }
      // True means that there was something to walk, even if the callback stopped early or the
      // array was empty.
      return true;
    }
    case t_map:
    case t_function: {
      handle<function_value> f = get_function();
      if (!f) return false;
      for (int i = 0; i < f->args.size(); ++i) {
        value key = f->args.key(i), item = f->args.value(i);
        if (!callback(key, item)) break;
      }
      return true;
    }
    case t_object:
      return get_object() && get_object()->each(callback);
    default:
      return false;
  }
}

// ---- equality and hashing ----

// Content types (strings, arrays, maps, functions, objects) compare by content alone: sharing one
// payload is only a shortcut and never changes the answer, so equality agrees with the hash.
bool value::equal(const value& a, const value& b) {
  if (a.tag_ != b.tag_) return false;
  bool same = a.payload_bits() == b.payload_bits();
  switch (a.tag_) {
    case t_string:
      return same || a.str_ == b.str_;
    case t_array: {
      if (same) return true;
      nesting_guard level;
      if (level.too_deep()) return false;
      const array<value>& x = a.get_array()->items;
      const array<value>& y = b.get_array()->items;
      if (x.length() != y.length()) return false;
      for (int i = x.length(); i-- > 0;)
        if (!equal(x[i], y[i])) return false;
      return true;
    }
    case t_map:
    case t_function: {
      if (same) return true;
      nesting_guard level;
      if (level.too_deep()) return false;
      function_value* f = a.get_function();
      function_value* g = b.get_function();
      // Two null functions were already caught as the same payload, so a null on one side here
      // means unequal.
      return f && g && *f == *g;
    }
    case t_object:
      return same || (a.get_object() && a.get_object()->equals(b.get_object()));
    default:
      // Numbers compare by their bits: 0.0 and -0.0 differ, and a NaN equals one with the same
      // bits. Int 1 and float 1.0 already differ by tag.
      return same && a.unit_ == b.unit_;
  }
}

uint32_t value::hash_of_payload() const {
  switch (tag_) {
    case t_undefined:
      return 0;
    case t_bool:
      return 2 + uint32_t(bits_);
    case t_int:
    case t_length:
      return tag_ + unit_ + uint32_t(bits_) + 1;
    case t_float:
    case t_duration:
    case t_angle:
      // Only the low half of the double is used, so 1.0 and 2.0, whose low halves are both zero,
      // hash alike. Equality has to tell them apart.
      return tag_ + unit_ + uint32_t(bits_);
    case t_string:
      // The kind is left out because equal ignores it too; including it would give equal strings
      // different hashes.
      return pjw_hash(str_());
    case t_array: {
      nesting_guard level;
      if (level.too_deep()) return tag_;
      const array<value>& items = get_array()->items;
      uint32_t h = uint32_t(items.length());
      // Starting from the length and shifting h at each step makes the order of the items count.
      // Unsigned arithmetic wraps, so overflow is harmless, and an empty array hashes to 0.
      for (const value& item : items) h = (h >> 2) + (h << 6) + item.hash() + 0x9E3779B9u;
      return h;
    }
    case t_function: {
      nesting_guard level;
      if (level.too_deep()) return tag_;
      return get_function() ? get_function()->hash() : tag_;
    }
    case t_color:
      return tag_ + uint32_t(bits_ >> 32) + uint32_t(bits_);
    case t_enum:
      return uint32_t(bits_);
    default:
      // Types without a case of their own hash by tag and unit alone. All big integers share one
      // hash, for example, and a table keyed by them depends on equality.
      return tag_ + unit_;
  }
}

// Without the rotation, a name and arguments that happened to have the same hash would cancel to
// 0.
uint32_t function_value::hash() const { return pjw_hash(name()) ^ std::rotl(args.hash(), 1); }

}  // namespace tool
