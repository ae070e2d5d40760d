// html::attribute_list: an element's attributes as (attribute symbol, value) pairs in the order
// they were set, with the class names cut out of the "class" value and a cached hash.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"

namespace html {

class ostream;

class attribute_list {
 public:
  struct entry {
    uint32_t name = 0xFFFFFFFF;
    tool::ustring value;
  };

  attribute_list() = default;
  // A copy shares the value strings, so the copied class names stay valid; its hash is 0.
  attribute_list(const attribute_list& other);
  attribute_list& operator=(const attribute_list& other);

  int size() const { return entries.length(); }
  // The entry, or the shared empty entry {0xFFFFFFFF, ""} outside the list.
  const entry& at(int index) const;
  // A new reference to the value; the default text (or the empty string) when absent.
  tool::ustring find(uint32_t name, const char16_t* default_text = nullptr) const;
  // True and the value when present; the out string is untouched when absent.
  bool get(uint32_t name, tool::ustring& out) const;
  bool exist(uint32_t name) const { return index_of(name) >= 0; }
  // Absent: the default. Present: false only for "false", "no" and "off".
  bool get_bool(uint32_t name, bool default_value) const;
  // 1, 0, or 255 when absent.
  uint8_t get_tristate(uint32_t name) const;
  // The "cellspacing" value as a decimal integer; -32768 when absent or not a number.
  int32_t cell_spacing() const;
  // The value read as a leading decimal integer; the default when absent or not a number.
  int32_t get_int(uint32_t name, int32_t default_value) const;

  // True when the list changed.
  bool set(uint32_t name, const tool::ustring& value);
  bool set(uint32_t name, tool::wchars value) { return set(name, tool::ustring(value)); }
  // Appends an entry for a name the caller knows to be absent, and replaces the value of entry i,
  // without looking for the name (the parser keeps its own index of a tag's names, so that many
  // attributes stay linear). True when the list changed.
  bool add_new(uint32_t name, const tool::ustring& value);
  bool set_at(int i, const tool::ustring& value);
  // Removes the entry; false when there is none.
  bool remove(uint32_t name);
  // Writes every attribute of the source into this list, walking the source backwards.
  void merge(const attribute_list& source);
  // Not the same lists: same names and texts in the same order do not differ.
  friend bool differs(const attribute_list& a, const attribute_list& b);

  int index_of(uint32_t name) const;
  // ' name="value"' for each attribute in order; an empty value as the bare name.
  void emit(ostream& os) const;
  const tool::array<tool::wchars>& class_names() const { return class_names_; }
  int at_count() const { return at_count_; }

  tool::array<entry> entries;

 private:
  void rebuild_class_names(const tool::ustring& value);

  tool::array<tool::wchars> class_names_;

 public:
  // 0 while not computed; every change resets it. Kept beside the count, so that neither pads.
  uint32_t hash = 0;

 private:
  int32_t at_count_ = 0;
};

// How attribute text becomes a typed value: automatic (integer, else number, else string),
// number (float, else string), integer (else string) or string. A number must take the whole text.
enum class text_value_kind { automatic, number, integer, string };
tool::value value_from_text(const tool::ustring& text, text_value_kind kind);
// The "value" text typed by an "as" kind: none, empty or "string" keep the text; "integer",
// "float" and "numeric" as value_from_text; any other kind reads the text as a literal.
tool::value value_typed_as(const tool::ustring& as, const tool::ustring& text);

// Symbols 0xFFFFFFFE and 0xFFFFFFFF stand for "no attribute" and compare as 0.
inline uint32_t normal_symbol(uint32_t s) { return s >= 0xFFFFFFFEu ? 0 : s; }

// Sets attributes from a script-style value: a string names an attribute set to the empty text, a
// two-item array (or array-like object) is a name and a value, a map (or map-like object) gives
// names and values in order. False, and nothing set, for any other value.
bool apply_as_attributes(const tool::value& v, attribute_list& list);

}  // namespace html
