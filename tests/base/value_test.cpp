#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "base/asset.h"
#include "base/number_read.h"
#include "base/value.h"
#include "base/xjson.h"

using tool::length_unit;
using tool::string_kind;
using tool::ustring;
using tool::value;
using tool::wchars;
using tool::operator""_ws;

namespace {

value map_of(std::initializer_list<std::pair<const char*, value>> entries) {
  value m = value::make_map();
  for (auto& [k, v] : entries) m.set_prop(k, v);
  return m;
}
value array_of(std::initializer_list<value> items) {
  return value::make_array(tool::slice<value>(items.begin(), items.size()));
}
value function_of(const char16_t* name, std::initializer_list<std::pair<const char*, value>> entries) {
  value f = value::make_function(new tool::function_value(ustring(name)));
  for (auto& [k, v] : entries) f.set_prop(k, v);
  return f;
}

// A script object seen from native code, backed by a map.
class fake_object : public tool::object_proxy {
 public:
  value store = value::make_map();
  int length() override { return store.size(); }
  bool get_by_index(value& out, int i) override {
    out = store.get_item(value(i));
    return true;
  }
  bool set_by_index(int i, const value& v) override {
    store.set_prop(value(i), v);
    return true;
  }
  bool get_by_key(value& out, const value& key) override {
    out = store.get_item(key);
    return true;
  }
  bool set_by_key(const value& key, const value& v) override {
    store.set_prop(key, v);
    return true;
  }
  bool equals(const object_proxy* other) override { return other == this; }
  bool each(const enumerator& callback) override { return store.each(callback); }
  bool isolate(value& out) override {
    out = store;
    return true;
  }
};

}  // namespace

TEST(Value, EqualityAndHashAgree) {
  ustring shared(u"text");
  double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    const char* what;
    value a, b;
    bool equal;
  };
  const row rows[] = {
      {"undefined", value(), value(), true},
      {"null and undefined", value::make_null(), value(), false},
      {"ints", value(7), value(7), true},
      {"ints with different unit words", value::make_int(7, 0), value::make_int(7, 2), false},
      {"int and float", value(1), value(1.0), false},
      {"zero and negative zero", value(0.0), value(-0.0), false},
      {"a NaN and itself", value(nan), value(nan), true},
      {"texts in two blocks", value(u"text"), value(u"text"), true},
      {"different texts", value(u"text"), value(u"texts"), false},
      {"plain kinds 0 and 0xFFFF", value(u"text"), value::make_string("text"), true},
      {"kinds in two blocks", value(shared, string_kind::plain), value(u"text"_ws, string_kind::error), true},
      {"kinds sharing one block", value(shared, string_kind::plain), value(shared, string_kind::error), true},
      {"lengths in different units", value::make_length(2.5, length_unit::em),
       value::make_length(2.5, length_unit::px), false},
      {"arrays", array_of({1, 2}), array_of({1, 2}), true},
      {"arrays in another order", array_of({1, 2}), array_of({2, 1}), false},
      {"maps in another key order", map_of({{"a", 1}, {"b", 2}}), map_of({{"b", 2}, {"a", 1}}), true},
      {"maps with another value", map_of({{"a", 1}}), map_of({{"a", 2}}), false},
      {"functions with other names", function_of(u"f", {{"a", 1}}), function_of(u"g", {{"a", 1}}), false},
      {"functions", function_of(u"f", {{"a", 1}}), function_of(u"f", {{"a", 1}}), true},
      {"map and function", map_of({}), function_of(u"", {}), false},
      {"ranges", value::make_range(1, 5), value::make_range(1, 5), true},
      {"dates with other flags", value::make_date(100, 1), value::make_date(100, 3), false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.a == r.b, r.equal) << r.what;
    EXPECT_EQ(r.b == r.a, r.equal) << r.what;
    if (r.equal) {
      EXPECT_EQ(r.a.hash(), r.b.hash()) << r.what;
    }
  }
}

TEST(Value, PositionalEntriesCompareByPosition) {
  value a, b;
  a.set_entry(value(), 1);
  a.set_entry(value(), 2);
  b.set_entry(value(), 2);
  b.set_entry(value(), 1);
  EXPECT_FALSE(a == b);
  value c;
  c.set_entry(value(), 1);
  c.set_entry(value(), 2);
  EXPECT_TRUE(a == c);
}

TEST(Value, EqualFunctionsHashAlikeWhateverTheKeyOrder) {
  value f = function_of(u"f", {{"a", 1}, {"b", 2}, {"c", u"x"}});
  value g = function_of(u"f", {{"c", u"x"}, {"a", 1}, {"b", 2}});
  ASSERT_TRUE(f == g);
  EXPECT_EQ(f.hash(), g.hash());
  value m = map_of({{"a", 1}, {"b", 2}});
  value n = map_of({{"b", 2}, {"a", 1}});
  ASSERT_TRUE(m == n);
  EXPECT_EQ(m.hash(), n.hash());
  // a function value inside an array: the array's hash follows
  EXPECT_EQ(array_of({f}).hash(), array_of({g}).hash());
}

TEST(Value, AContainerNeverHoldsItself) {
  // Each would make a value that holds itself: never freed, and endless to compare, hash or write.
  value a = value::make_array(0);
  a.push(1);
  a.push(a);  // takes in a copy of a as it was
  ASSERT_EQ(a.size(), 2);
  EXPECT_EQ(a.get_item(1), array_of({1}));
  EXPECT_NE(a.get_item(1).get_array(), a.get_array());
  EXPECT_TRUE(a == a);
  a.hash();

  value m = map_of({{"k", 1}});
  m.set_prop("self", m);
  EXPECT_EQ(m.get_item("self"), map_of({{"k", 1}}));
  value e = value::make_map();
  e.set_entry(value(), e);
  EXPECT_EQ(e.get_item(0).size(), 0);

  // through another container: b in a, then a into b
  value outer = value::make_array(0), inner = value::make_array(0);
  outer.push(inner);
  inner.push(outer);
  EXPECT_NE(inner.get_item(0).get_item(0).get_array(), inner.get_array());
  outer.set_item(1, outer);
  EXPECT_EQ(outer.size(), 2);
  EXPECT_TRUE(outer == outer);
  outer.hash();
  // values that hold no cycle are shared as before
  value shared = array_of({2});
  a.push(shared);
  EXPECT_EQ(a.get_item(2).get_array(), shared.get_array());
}

TEST(Value, HashesAreStable) {
  struct row {
    const char* what;
    value v;
    uint32_t hash;
  };
  const row rows[] = {
      {"undefined", value(), 0},
      {"null", value::make_null(), 1},
      {"true", value(true), 3},
      {"false", value(false), 2},
      {"int 5", value(5), 9},
      {"int 5 with unit 2", value::make_int(5, 2), 11},
      {"length 2.5em", value::make_length(2.5, length_unit::em), 2510},
      {"float 1.5", value(1.5), 4},
      {"float 0.1", value(0.1), 4 + 0x9999999Au},
      {"text abc", value(u"abc"), 26499},
      {"error text abc", value(u"abc"_ws, string_kind::error), 26499},
      {"long text folds the top bits", value(u"abcdefghij"), 0xABAA66A},
      {"array [1]", array_of({1}), 0x9E3779B9u + 64 + 5},
      {"colour", value::make_color(0x100000002ull), 22},
      {"date", value::make_date(12345, 3), 9},
      {"long integer", value::make_big_int(99), 7},
      {"map", map_of({{"a", 1}}), 10},
      {"function f()", function_of(u"f", {}), 102},
      {"function f(a:1)", function_of(u"f", {{"a", 1}}), 0xE3BAD9F9u},
  };
  for (const row& r : rows) EXPECT_EQ(r.v.hash(), r.hash) << r.what;
}

TEST(Value, Conversions) {
  struct row {
    const char* what;
    value v;
    bool as_bool;
    int32_t as_int;
    double as_double;
  };
  // Defaults passed below: get_bool(true), get_int(-7), get_double(-7.5).
  const row rows[] = {
      {"undefined", value(), true, -7, -7.5},
      {"null", value::make_null(), true, -7, -7.5},
      {"true", value(true), true, 1, 1},
      {"int 0", value(0), false, 0, 0},
      {"int -3", value(-3), true, -3, -3},
      {"float 0.9", value(0.9), false, 0, 0.9},
      {"float -2.7", value(-2.7), true, -2, -2.7},
      {"float 1e20 saturates", value(1e20), true, INT32_MAX, 1e20},
      {"NaN", value(std::numeric_limits<double>::quiet_NaN()), false, 0, std::nan("")},
      {"text false", value(u"false"), false, 0, 0},
      {"text False", value(u"False"), true, 0, 0},
      {"empty text", value(u""), false, 0, 0},
      {"text 0", value(u"0"), true, 0, 0},
      {"text  -0x1F", value(u"  -0x1F"), true, -31, 0},
      {"text 017", value(u"017"), true, 15, 17},
      {"text 2.5px", value(u"2.5px"), true, 2, 2.5},
      {"text 1e3", value(u"1e3"), true, 1, 1000},
      // texts beyond 32 bits saturate, as floats do
      {"text 4000000000", value(u"4000000000"), true, INT32_MAX, 4e9},
      {"text 2147483648", value(u"2147483648"), true, INT32_MAX, 2147483648.0},
      {"text -2147483648", value(u"-2147483648"), true, INT32_MIN, -2147483648.0},
      {"text -4294967297", value(u"-4294967297"), true, INT32_MIN, -4294967297.0},
      {"text 0x1FFFFFFFF", value(u"0x1FFFFFFFF"), true, INT32_MAX, 0},
      {"length 2.5em", value::make_length(2.5, length_unit::em), true, 2, 2.5},
      {"length 3vmin", value::make_length(3, length_unit::vmin), false, 0, 0},
      {"length 3rem", value::make_thousandths(3000, length_unit::rem), true, 0, 0},
      {"keyword auto", value::make_keyword(tool::length_keyword::automatic), true, 0, 0},
      {"duration 0.5s", value::make_duration(0.5), false, -7, 0.5},
      {"angle 2rad", value::make_angle(2), true, -7, 2},
      {"colour", value::make_color(0xAB00000012ull), true, 0x12, -7.5},
      {"empty array", value::make_array(0), false, -7, -7.5},
      {"array of one", value::make_array(1), true, -7, -7.5},
      {"empty map", value::make_map(), false, -7, -7.5},
      {"long integer", value::make_big_int(5), true, -7, -7.5},
      {"range", value::make_range(1, 2), true, -7, -7.5},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.v.get_bool(true), r.as_bool) << r.what;
    EXPECT_EQ(r.v.get_int(-7), r.as_int) << r.what;
    if (std::isnan(r.as_double))
      EXPECT_TRUE(std::isnan(r.v.get_double(-7.5))) << r.what;
    else
      EXPECT_DOUBLE_EQ(r.v.get_double(-7.5), r.as_double) << r.what;
  }

  static const tool::enum_descriptor::entry entries[] = {{4, u"four"}, {9, u"nine"}};
  static const tool::enum_descriptor colours{entries, 2};
  value e = value::make_enum(&colours, 9);
  EXPECT_EQ(e.get_int(), 9);
  EXPECT_TRUE(wchars(e.enum_def()->name_of(9)) == u"nine"_ws);
  EXPECT_EQ(e.enum_def()->name_of(5), nullptr);
}

TEST(Value, LengthsKeepThousandthsOfNumericUnits) {
  struct row {
    double x;
    length_unit unit;
    int32_t stored;
  };
  const row rows[] = {
      {1.17, length_unit::em, 1170},      {3.0, length_unit::vmin, 0},    {-0.5, length_unit::px, -500},
      {2.5, length_unit::ppx, 2500},      {4.0, length_unit::keyword, 0}, {1.0, length_unit::ch, 0},
      {1e12, length_unit::px, INT32_MAX},
  };
  for (const row& r : rows) {
    value v = value::make_length(r.x, r.unit);
    EXPECT_TRUE(v.is_length());
    EXPECT_EQ(v.units(), uint32_t(r.unit));
    EXPECT_EQ(v.thousandths(), r.stored) << r.x;
  }
}

TEST(Value, ColourFromArgb) {
  EXPECT_EQ(value::color_from_argb(0xFF112233).color(), 0x00332211u);
  EXPECT_EQ(value::color_from_argb(0x80112233).color(), 0x7F332211u);
}

TEST(NumberRead, IntegersWithRadix) {
  struct row {
    const char16_t* text;
    unsigned radix;
    bool read;
    int32_t n;
    const char16_t* rest;
  };
  const row rows[] = {
      {u"  -0x1F", 0, true, -31, u""},   {u"017", 0, true, 15, u""},        {u"09", 0, true, 0, u"9"},
      {u"0x", 0, true, 0, u"x"},         {u"0xZ", 16, true, 0, u"xZ"},      {u"0Xff!", 16, true, 255, u"!"},
      {u"ff", 16, true, 255, u""},       {u"+42abc", 10, true, 42, u"abc"}, {u"1012", 2, true, 5, u"2"},
      {u"99", 36, true, 333, u""},  // only decimal digits, in radix 36
      {u"4294967297", 10, true, 1, u""}, {u"-", 10, false, 0, u"-"},        {u"   ", 0, false, 0, u"   "},
      {u"", 10, false, 0, u""},          {u"12", 1, false, 0, u"12"},       {u"12", 37, false, 0, u"12"},
  };
  for (const row& r : rows) {
    wchars text(r.text);
    int32_t n = 0;
    EXPECT_EQ(tool::to_int(text, n, r.radix), r.read) << r.radix;
    EXPECT_EQ(n, r.n);
    EXPECT_TRUE(text == wchars(r.rest));
  }
}

TEST(NumberRead, Doubles) {
  double inf = std::numeric_limits<double>::infinity();
  struct row {
    const char16_t* text;
    bool read;
    double x;
    const char16_t* rest;
  };
  const row rows[] = {
      {u"1.5", true, 1.5, u""},   {u"-0.25em", true, -0.25, u"em"}, {u"1..2", true, 1, u"..2"},
      {u"3.", true, 3, u""},      {u"2e3x", true, 2000, u"x"},      {u"2e+x", true, 2, u"e+x"},
      {u"1e400", true, inf, u""}, {u"-1e400", true, -inf, u""},     {u"1e-2000", true, 0, u""},
      {u"0e400", true, 0, u""},   {u".", false, 0, u"."},           {u"-", false, 0, u"-"},
      {u"+.5", true, 0.5, u""},
  };
  for (const row& r : rows) {
    wchars text(r.text);
    double x = 0;
    EXPECT_EQ(tool::to_double(text, x), r.read);
    EXPECT_EQ(x, r.x);
    EXPECT_TRUE(text == wchars(r.rest));
  }
}

TEST(Value, ArrayItems) {
  value a;
  a.push(1);
  a.push(u"two");
  ASSERT_TRUE(a.is_array());
  EXPECT_EQ(a.size(), 2);
  EXPECT_TRUE(a.set_item(4, 5.0));  // grows with undefined items
  EXPECT_EQ(a.size(), 5);
  EXPECT_TRUE(a.get_item(2).is_undefined());
  EXPECT_EQ(a.get_item(4), value(5.0));
  EXPECT_TRUE(a.get_item(-1).is_undefined());
  EXPECT_TRUE(a.get_item(5).is_undefined());
  EXPECT_FALSE(a.set_item(-1, 0));
  EXPECT_TRUE(a.get_item(value(u"x")).is_undefined());  // arrays have no keys

  value n(3);
  n.push(4);  // a non-array is replaced by an array
  EXPECT_EQ(n, array_of({4}));
  EXPECT_FALSE(value(3).set_item(0, 1));
  EXPECT_EQ(value::make_array(-2).size(), 0);

  int seen = 0;
  EXPECT_TRUE(a.each([&](const value& key, const value&) {
    EXPECT_TRUE(key.is_undefined());
    return ++seen < 2;
  }));
  EXPECT_EQ(seen, 2);
}

TEST(Value, MapEntries) {
  value i(7);
  i.set_prop("a", 1);
  EXPECT_EQ(i, value(7));  // set_prop on an int does nothing

  value m;
  m.set_prop("a", 1);  // undefined becomes a map
  ASSERT_TRUE(m.is_map());
  EXPECT_EQ(m.size(), 1);
  m.set_prop("b", 2);
  m.set_prop("a", 3);  // an existing key keeps its place
  EXPECT_EQ(m.get_item("a"), value(3));
  EXPECT_EQ(m.get_function()->args.key(0), value::make_string("a"));
  EXPECT_TRUE(m.get_item("missing").is_undefined());
  EXPECT_EQ(m.get_item(value(u"b")), value(2));  // a kind 0 key finds a kind 0xFFFF one

  value s(u"text");
  s.set_entry(value(), 5);  // a non-map is replaced
  EXPECT_TRUE(s.is_map());
  EXPECT_EQ(s.size(), 1);
  EXPECT_TRUE(s.get_function()->args.key(0).is_undefined());

  std::vector<int> keys_seen;
  value f = function_of(u"f", {{"x", 1}, {"y", 2}, {"z", 3}});
  EXPECT_TRUE(f.each([&](const value&, const value& item) {
    keys_seen.push_back(item.get_int());
    return item.get_int() < 2;
  }));
  EXPECT_EQ(keys_seen, (std::vector<int>{1, 2}));
  EXPECT_FALSE(value(1).each([](const value&, const value&) { return true; }));
}

TEST(Value, ScriptObjects) {
  auto* o = new fake_object;
  value v = value::make_object(o);
  EXPECT_EQ(o->get_ref_count(), 1);
  v.set_prop("k", 4);
  EXPECT_EQ(v.get_item("k"), value(4));
  EXPECT_TRUE(v.set_item(2, u"two"));
  EXPECT_EQ(v.get_item(2), value(u"two"));
  EXPECT_EQ(v.size(), 2);
  value same = v;
  EXPECT_EQ(o->get_ref_count(), 2);
  EXPECT_TRUE(same == v);
  EXPECT_FALSE(v == value::make_object(new fake_object));

  value nested;
  nested.push(v);
  nested.push(map_of({{"inner", v}}));
  nested.resolve();
  EXPECT_TRUE(nested.get_item(0).is_map());
  EXPECT_EQ(nested.get_item(0).get_item("k"), value(4));
  EXPECT_TRUE(nested.get_item(1).get_item("inner").is_map());
  same.clear();
  nested.clear();
  EXPECT_EQ(o->get_ref_count(), 1);
}

namespace {
struct counted : tool::resource {
  int* deaths;
  explicit counted(int* d) : deaths(d) {}
  ~counted() override { ++*deaths; }
};
struct native_thing : tool::object {
  int* deaths;
  explicit native_thing(int* d) : deaths(d) {}
  ~native_thing() override { ++*deaths; }
};
struct asset_thing : halvir::om::asset<asset_thing> {
  int* deaths;
  explicit asset_thing(int* d) : deaths(d) {}
  ~asset_thing() override { ++*deaths; }
};
}  // namespace

TEST(Value, CountedPayloadsLiveAsLongAsTheirValues) {
  int deaths = 0;
  auto* r = new counted(&deaths);
  auto* n = new native_thing(&deaths);
  auto* a = new asset_thing(&deaths);
  {
    value vr = value::make_resource(r), vn = value::make_native(n), va = value::make_asset(a);
    value copies[] = {vr, vn, va};
    EXPECT_EQ(r->get_ref_count(), 2);
    EXPECT_EQ(static_cast<tool::resource*>(n)->get_ref_count(), 2);
    EXPECT_EQ(a->asset_get_count(), 2);
    EXPECT_TRUE(vn.get_bool());
    value moved = std::move(vr);
    EXPECT_TRUE(vr.is_undefined());
    EXPECT_EQ(r->get_ref_count(), 2);
  }
  EXPECT_EQ(deaths, 3);

  tool::array<uint8_t> block({1, 2, 3});
  value b = value::make_bytes(block);
  value c = b;
  EXPECT_EQ(block.use_count(), 3);
  b.clear();
  c = value();
  EXPECT_EQ(block.use_count(), 1);
  EXPECT_EQ(value::make_bytes(tool::bytes(block.head(), 3)).get_bytes(), block());
}

TEST(Value, AssigningAContainedValueKeepsItAlive) {
  value outer = array_of({array_of({u"deep"})});
  outer = outer.get_array()->items[0];  // the only holder of the outer array is replaced
  EXPECT_EQ(outer, array_of({u"deep"}));
  outer = outer.get_array()->items[0];
  EXPECT_EQ(outer, value(u"deep"));

  value m = map_of({{"self", 1}});
  m.set_prop(m.get_function()->args.key(0), m.get_function()->args.value(0));
  EXPECT_EQ(m.get_item("self"), value(1));

  value same(u"x");
  const value& alias = same;
  same = alias;
  EXPECT_EQ(same, value(u"x"));
}

namespace {
int wipes = 0;
bool wiped_to_zero = false;
size_t wiped_length = 0;
void observe_wipe(const char16_t* chars, size_t n) {
  ++wipes;
  wiped_length = n;
  wiped_to_zero = true;
  for (size_t i = 0; i < n; ++i) wiped_to_zero &= chars[i] == 0;
}
}  // namespace

TEST(Value, SecretsAreZeroedBeforeRelease) {
  tool::set_secret_wipe_observer(observe_wipe);
  wipes = 0;
  {
    value secret = value::make_string(u"hunter2"_ws, string_kind::secret);
    value sharer = secret;
    secret.clear();
    EXPECT_EQ(wipes, 0);  // still held by another value
    EXPECT_EQ(sharer.get_chars(), u"hunter2"_ws);
    sharer = value(1);
    EXPECT_EQ(wipes, 1);
    EXPECT_TRUE(wiped_to_zero);
    EXPECT_EQ(wiped_length, 7u);

    value plain(u"visible");
    plain.clear();
    value destroyed = value::make_string(u"pin"_ws, string_kind::secret);
  }
  EXPECT_EQ(wipes, 2);
  EXPECT_EQ(wiped_length, 3u);

  // A plain copy of the text that outlives every secret value still wipes the block, and so does
  // a copy made to change it.
  tool::ustring escaped;
  {
    value secret = value::make_string(u"token"_ws, string_kind::secret);
    escaped = secret.get_string();
  }
  EXPECT_EQ(wipes, 2);
  tool::ustring changed = escaped;
  changed.append(u"!");
  escaped.clear();
  EXPECT_EQ(wipes, 3);
  EXPECT_TRUE(wiped_to_zero);
  changed.clear();
  EXPECT_EQ(wipes, 4);
  tool::set_secret_wipe_observer(nullptr);
}

namespace {
ustring numbered_text(int i) {
  std::u16string s = u"text ";
  for (char d : std::to_string(i)) s += char16_t(d);
  return ustring(wchars(s.data(), s.size()));
}
}  // namespace

// Trees whose items share string blocks, with each other and with holders outside: tearing one
// down gives back exactly the references the tree held. A block held outside stays whole and is
// no longer shared once the tree is gone; a secret block held only by the tree is wiped once, as
// the tree goes. Many blocks at once contend for the teardown's tally slots.
TEST(Value, TreesLetGoOfSharedTextsExactly) {
  struct sharing {
    int texts;             // distinct blocks
    int holders;           // items of the tree that hold each block
    bool held_outside;     // one more holder outside the tree
    string_kind kind;
  };
  const sharing cases[] = {
      {1, 1, true, string_kind::plain},    {1, 2, false, string_kind::secret},
      {3, 7, true, string_kind::plain},    {3, 7, false, string_kind::secret},
      {40, 3, true, string_kind::secret},  {40, 3, false, string_kind::secret},
      {100, 5, true, string_kind::plain},  {100, 2, false, string_kind::secret},
  };
  tool::set_secret_wipe_observer(observe_wipe);
  for (const sharing& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texts << " texts, " << c.holders << " holders each");
    std::vector<value> texts;
    for (int i = 0; i < c.texts; ++i)
      texts.push_back(value(numbered_text(i), c.kind));
    std::vector<ustring> outside;
    if (c.held_outside)
      for (const value& t : texts) outside.push_back(t.get_string());
    // items in maps inside arrays inside maps, so that runs end and begin within the teardown
    value tree = value::make_array(0);
    for (int h = 0; h < c.holders; ++h) {
      value record = map_of({{"n", h}});
      for (int i = 0; i < c.texts; ++i)
        if ((h + i) % 2)
          record.set_entry(value(), texts[i]);  // positional
        else
          tree.push(map_of({{"text", texts[i]}, {"list", array_of({texts[i], value(i)})}}));
      tree.push(record);
    }
    texts.clear();
    wipes = 0;
    tree.clear();
    bool secret = c.kind == string_kind::secret;
    EXPECT_EQ(wipes, secret && !c.held_outside ? c.texts : 0);
    for (size_t i = 0; i < outside.size(); ++i) {
      EXPECT_FALSE(outside[i].is_shared()) << i;
      EXPECT_EQ(outside[i], numbered_text(int(i)));
    }
    outside.clear();
    EXPECT_EQ(wipes, secret ? c.texts : 0);
  }
  tool::set_secret_wipe_observer(nullptr);
}

// Threads that tear down trees sharing the same blocks give back exactly their own references: the
// blocks outlive them, and the last holder, here after the threads, wipes and frees each once.
TEST(Value, TreesSharingTextsAreTornDownOnSeveralThreads) {
  std::vector<value> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(value(numbered_text(i), string_kind::secret));
  std::vector<ustring> outside;
  for (int i = 0; i < 40; i += 2) outside.push_back(texts[size_t(i)].get_string());
  tool::set_secret_wipe_observer(observe_wipe);
  wipes = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&texts] {
      for (int round = 0; round < 30; ++round) {
        value tree = value::make_array(0);
        for (int h = 0; h < 3; ++h)
          for (const value& text : texts) tree.push(map_of({{"text", text}, {"list", array_of({text, text})}}));
        tree.clear();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wipes, 0);
  texts.clear();
  EXPECT_EQ(wipes, 20);  // the blocks held only by the texts
  for (size_t i = 0; i < outside.size(); ++i) {
    EXPECT_FALSE(outside[i].is_shared()) << i;
    EXPECT_EQ(outside[i], numbered_text(int(2 * i)));
  }
  outside.clear();
  EXPECT_EQ(wipes, 40);
  tool::set_secret_wipe_observer(nullptr);
}

TEST(Value, PayloadReadersOfOtherTagsAreEmpty) {
  value i(5);
  EXPECT_TRUE(i.get_string().is_empty());
  EXPECT_EQ(i.get_bytes().length, 0u);
  EXPECT_EQ(i.thousandths(), 0);
  EXPECT_EQ(i.get_array(), nullptr);
  EXPECT_EQ(i.get_function(), nullptr);
  EXPECT_EQ(i.get_object(), nullptr);
  EXPECT_EQ(i.size(), 0);
  EXPECT_TRUE(i.get_item("a").is_undefined());
  value r = value::make_range(-3, 8);
  EXPECT_EQ(r.range_start(), -3);
  EXPECT_EQ(r.range_end(), 8);
  EXPECT_EQ(value::make_error("bad").is_error_string(), true);
  EXPECT_EQ(value::make_string("n").units(), 0xFFFFu);
}

// A reader's containers hold their items in their own block. Parts of a parsed tree outlive the
// root, grow past their room and are copied, with nothing lost.
TEST(Value, ParsedContainersOutliveTheirTreeAndGrow) {
  value root = tool::xjson::parse(
      u"{\"list\":[1,\"two\",[3]],\"rec\":{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7}}"_ws);
  value list = root.get_item("list");
  value rec = root.get_item("rec");
  value same_rec = rec;
  root.clear();
  for (int i = 0; i < 10; ++i) list.push(i);
  EXPECT_EQ(list.size(), 13);
  EXPECT_EQ(list.get_item(1), value(u"two"));
  EXPECT_EQ(list.get_item(2).get_item(0), value(3));
  for (int i = 0; i < 20; ++i) rec.set_prop(value(ustring(u"k") + char16_t(u'a' + i)), value(i));
  EXPECT_EQ(rec.size(), 27);
  EXPECT_EQ(same_rec.get_item("g"), value(7));  // one payload: both holders see the growth
  EXPECT_EQ(same_rec.get_item("kt"), value(19));
  value copy = rec;
  copy.resolve();
  rec.clear();
  same_rec.clear();
  EXPECT_EQ(copy.get_item("a"), value(1));
  EXPECT_EQ(copy.size(), 27);
}
