/*
 * Turns keyword texts and presentational attributes into the small codes and values that styles
 * store. Keyword lookups go through parse_keyword over the generated descriptors, and the align
 * reader reuses that path through parse_text_align. The numeric readers instead return a plain
 * integer, with sentinels for absence and a minus sign for percentages.
 */
#include "style/values/keywords.h"
#include "base/number_read.h"
#include "base/utf.h"
#include "dom/attribute_list.h"
#include "dom/attribute_names.h"
#include "dom/ports/style.h"

namespace html {

namespace {

// N is deduced from the entry array, so the descriptor's count cannot drift from the generated
// table.
template <size_t N>
constexpr keyword_descriptor descriptor(const char16_t* property,
                                        const tool::enum_descriptor::entry (&entries)[N]) {
  return keyword_descriptor{{entries, N}, property};
}

#include "style/values/keyword_tables.inc"

// A decimal integer at the start of the text; false when there is none.
bool leading_int(tool::wchars text, int32_t& out) { return tool::to_int(text, out, 10); }

// Non-empty text without a leading number gives 0, not NO_DIMENSION. A percent sign anywhere
// negates the number: "50%" gives -50, "50" gives 50.
int32_t dimension_attribute(const attribute_list& attributes, uint32_t symbol) {
  tool::ustring text = attributes.find(symbol);
  if (text.is_empty()) return NO_DIMENSION;
  int32_t n = 0;
  if (!leading_int(text(), n)) n = 0;
  return text().index_of(u'%') >= 0 ? -n : n;
}

}  // namespace

const keyword_descriptor& keywords(keyword_table table) { return keyword_tables[table]; }

// The inherit word is tested before the table, so an entry of that name could not take its place.
// On failure the caller's code keeps its old value.
bool parse_keyword(const keyword_descriptor& t, int32_t& code, tool::wchars text) {
  if (tool::eq_ci(text, tool::wchars(u"inherit"))) {
    code = INHERIT_VALUE;
    return true;
  }
  for (size_t i = 0; i < t.count; ++i)
    if (tool::eq_ci(text, tool::wchars(t.entries[i].name))) {
      code = t.entries[i].value;
      return true;
    }
  return false;
}

bool parse_vertical_align(int32_t& code, tool::wchars text) {
  return parse_keyword(vertical_align_keywords(), code, text);
}
bool parse_text_align(int32_t& code, tool::wchars text) {
  return parse_keyword(text_align_keywords(), code, text);
}

tool::value keyword_value(const keyword_descriptor& t, int32_t code) {
  return tool::value::make_enum(&t, code);
}

int32_t width_attribute(const attribute_list& attributes) {
  return dimension_attribute(attributes, ATTR_WIDTH);
}
int32_t height_attribute(const attribute_list& attributes) {
  return dimension_attribute(attributes, ATTR_HEIGHT);
}

// Presence and emptiness are told apart here: a bare border attribute means 1, while "abc" reads
// like an absent one.
int32_t border_attribute(const attribute_list& attributes) {
  tool::ustring text;
  if (!attributes.get(ATTR_BORDER, text)) return NO_BORDER;
  if (text.is_empty()) return 1;
  int32_t n = 0;
  return leading_int(text(), n) ? n : NO_BORDER;
}

tool::color color_attribute(const attribute_list& attributes, uint32_t symbol) {
  tool::ustring text;
  if (!attributes.get(symbol, text)) return tool::color();
  tool::string narrow = tool::ustring_to_ansi(tool::trim(text()));
  narrow.to_lower();
  return tool::parse_color(narrow());
}

// Because parse_keyword handles the inherit word, this can also return INHERIT_VALUE.
int32_t align_attribute(const attribute_list& attributes) {
  tool::ustring text;
  int32_t code = UNDEFINED_VALUE;
  if (!attributes.get(ATTR_ALIGN, text) || !parse_text_align(code, text())) return UNDEFINED_VALUE;
  return code;
}

tool::value make_inherit_value() { return tool::value::make_null(0xFFFF); }

tool::value make_keyword_length(int32_t code) {
  return tool::value::make_thousandths(code, tool::length_unit::keyword);
}

// Only the special colour with id 0 becomes undefined; other special colours pass through as
// colour values.
tool::value colour_to_value(tool::color c) {
  if (c.is_special() && c.id() == 0) return tool::value();
  return tool::value::make_color(c.v);
}

}  // namespace html
