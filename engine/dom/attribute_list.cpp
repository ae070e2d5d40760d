/*
 * Keeps an element's attributes in one flat list, searched from the front, and reads their text as
 * strings, flags, numbers or typed values. Lookups by name go through index_of; set looks the name
 * up and hands over to set_at or add_new. A change has to keep three derived things in step with
 * the entries: the class names, which are slices of the stored "class" text, the count of names
 * beginning with "@", and the cached hash, which goes back to 0.
 */
#include "dom/attribute_list.h"
#include "base/number_read.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"

namespace html {

namespace {

bool starts_with_at(uint32_t name) {
  // the fixed attribute names have no "@": no need to ask the symbol table under its lock
  if (normal_symbol(name) < ATTR_TOTAL) return false;
  tool::string text = attribute_name(name);
  return !text.is_empty() && text[0] == '@';
}

bool same_text(const tool::ustring& a, const tool::ustring& b) {
  // Strings on one block are equal without reading a character, which is the common case for
  // copied lists.
  return a.shares_block_with(b) || a() == b();
}

}  // namespace

attribute_list::attribute_list(const attribute_list& other) { *this = other; }

attribute_list& attribute_list::operator=(const attribute_list& other) {
  if (this == &other) return *this;
  // Exactly as long as the source: every element copies its list from the parser's, and most
  // hold one or two attributes.
  if (entries.length() == 0) entries.reserve(other.entries.length());
  entries = other.entries;
  if (class_names_.length() == 0) class_names_.reserve(other.class_names_.length());
  class_names_ = other.class_names_;
  at_count_ = other.at_count_;
  hash = 0;
  return *this;
}

const attribute_list::entry& attribute_list::at(int index) const {
  static const entry empty_entry;
  // A negative index turns into a huge unsigned number, -1 into 4294967295, so one comparison
  // covers both ends.
  return unsigned(index) < unsigned(entries.length()) ? entries[index] : empty_entry;
}

int attribute_list::index_of(uint32_t name) const {
  name = normal_symbol(name);
  for (int i = 0, n = entries.length(); i < n; ++i)
    if (normal_symbol(entries[i].name) == name) return i;
  return -1;
}

tool::ustring attribute_list::find(uint32_t name, const char16_t* default_text) const {
  int i = index_of(name);
  if (i >= 0) return entries[i].value;
  return tool::ustring(default_text);
}

bool attribute_list::get(uint32_t name, tool::ustring& out) const {
  int i = index_of(name);
  if (i < 0) return false;
  out = entries[i].value;  // no change when it already holds this block
  return true;
}

bool attribute_list::get_bool(uint32_t name, bool default_value) const {
  int i = index_of(name);
  if (i < 0) return default_value;
  tool::wchars v = entries[i].value();
  // A bare attribute has empty text, which is none of these words, so it reads as true.
  return !(v == u"false" || v == u"no" || v == u"off");
}

uint8_t attribute_list::get_tristate(uint32_t name) const {
  if (index_of(name) < 0) return 255;
  return get_bool(name, false) ? 1 : 0;
}

int32_t attribute_list::cell_spacing() const {
  int i = index_of(ATTR_CELLSPACING);
  int32_t n = 0;
  tool::wchars v = i >= 0 ? entries[i].value() : tool::wchars();
  return i >= 0 && tool::to_int(v, n) ? n : -32768;
}

int32_t attribute_list::get_int(uint32_t name, int32_t default_value) const {
  int i = index_of(name);
  int32_t n = 0;
  tool::wchars v = i >= 0 ? entries[i].value() : tool::wchars();
  return i >= 0 && tool::to_int(v, n) ? n : default_value;
}

tool::value value_from_text(const tool::ustring& text, text_value_kind kind) {
  if (kind == text_value_kind::automatic || kind == text_value_kind::integer) {
    tool::wchars v = text();
    int32_t n = 0;
    // to_int takes what it reads off the front of v, so an empty rest means the whole text was the
    // number: "12" becomes an integer, while "12.5" leaves ".5" and falls through.
    if (v.length && v[0] != u' ' && tool::to_int(v, n) && v.length == 0) return tool::value(int(n));
  }
  if (kind == text_value_kind::automatic || kind == text_value_kind::number) {
    // A fresh view is needed, because the integer attempt may have shortened its own.
    tool::wchars v = text();
    double d = 0;
    if (v.length && v[0] != u' ' && tool::to_double(v, d) && v.length == 0) return tool::value(d);
  }
  return tool::value(text);
}

tool::value value_typed_as(const tool::ustring& as, const tool::ustring& text) {
  if (as.is_empty() || as == u"string") return tool::value(text);
  if (as == u"integer") return value_from_text(text, text_value_kind::integer);
  if (as == u"float") return value_from_text(text, text_value_kind::number);
  if (as == u"numeric") return value_from_text(text, text_value_kind::automatic);
  tool::value v = tool::parse(text);
  // Text that does not parse stays a string, and so does text whose literal value is undefined.
  return v.is_undefined() ? tool::value(text) : v;
}

// The slices point into the characters of value, so callers pass the string stored in the entry,
// not their own argument. For "a b" the space at 1 ends the slice from 0 to 1 and moves start to
// 2; the tail after the loop gives "b".
void attribute_list::rebuild_class_names(const tool::ustring& value) {
  class_names_.clear();
  tool::wchars v = value();
  size_t start = 0;
  for (size_t i = 0; i < v.length; ++i)
    if (v[i] == u' ') {
      class_names_.push(v.sub(start, i));
      start = i + 1;
    }
  if (start < v.length) class_names_.push(v.sub(start));
}

bool attribute_list::set(uint32_t name, const tool::ustring& value) {
  int i = index_of(name);
  return i >= 0 ? set_at(i, value) : add_new(name, value);
}

bool attribute_list::set_at(int i, const tool::ustring& value) {
  entry& e = entries[i];
  // Equal text returns before the reset below, so a set that changes nothing keeps the cached
  // hash.
  if (same_text(e.value, value)) return false;
  e.value = value;
  if (normal_symbol(e.name) == ATTR_CLASS) rebuild_class_names(e.value);
  hash = 0;
  return true;
}

bool attribute_list::add_new(uint32_t name, const tool::ustring& value) {
  // The push comes first: after a failure the count and the class names must not describe an entry
  // that is not there.
  if (entries.push(entry{name, value}) < 0) return false;
  if (normal_symbol(name) == ATTR_CLASS) rebuild_class_names(entries.last().value);
  if (starts_with_at(name)) ++at_count_;
  hash = 0;
  return true;
}

bool attribute_list::remove(uint32_t name) {
  int i = index_of(name);
  if (i < 0) return false;
  entries.remove(i);
  hash = 0;
  // The slices pointed into the text that left with the entry.
  if (normal_symbol(name) == ATTR_CLASS) class_names_.clear();
  if (starts_with_at(name)) --at_count_;
  return true;
}

// Attributes already here keep their place and take the source's value. Missing ones are appended
// in reverse, so merging a, b into an empty list gives b, a.
void attribute_list::merge(const attribute_list& source) {
  if (this == &source) return;
  for (int s = source.entries.length(); s-- > 0;) {
    const entry& from = source.entries[s];
    int i = index_of(from.name);
    if (i >= 0) {
      entries[i].value = from.value;
      if (normal_symbol(from.name) == ATTR_CLASS) rebuild_class_names(entries[i].value);
      continue;
    }
    // A failed append drops this one attribute and goes on with the rest.
    if (entries.push(from) < 0) continue;
    if (normal_symbol(from.name) == ATTR_CLASS) rebuild_class_names(entries.last().value);
    if (starts_with_at(from.name)) ++at_count_;
  }
  hash = 0;
}

bool differs(const attribute_list& a, const attribute_list& b) {
  // Two computed, unequal hashes settle the question. Equal hashes prove nothing, so the entries
  // are then compared pair by pair, and the same attributes in another order differ.
  if (a.hash && b.hash && a.hash != b.hash) return true;
  if (a.entries.length() != b.entries.length()) return true;
  for (int i = 0, n = a.entries.length(); i < n; ++i) {
    const attribute_list::entry& x = a.entries[i];
    const attribute_list::entry& y = b.entries[i];
    if (normal_symbol(x.name) != normal_symbol(y.name)) return true;
    if (!same_text(x.value, y.value)) return true;
  }
  return false;
}

}  // namespace html
