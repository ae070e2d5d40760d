#include "style/values/keywords.h"
#include "base/number_read.h"
#include "base/utf.h"
#include "dom/attribute_list.h"
#include "dom/attribute_names.h"
#include "dom/ports/style.h"

namespace html {

namespace {

template <size_t N>
constexpr keyword_descriptor table(const char16_t* property, const tool::enum_descriptor::entry (&entries)[N]) {
  return keyword_descriptor{{entries, N}, property};
}

constexpr tool::enum_descriptor::entry direction_entries[] = {{0, u"ltr"}, {1, u"rtl"}, {2, u"ttb"}};
constexpr tool::enum_descriptor::entry white_space_entries[] = {
    {0, u"normal"}, {1, u"nowrap"}, {2, u"pre"}, {3, u"prewrap"}, {1, u"no-wrap"}, {3, u"pre-wrap"}};
constexpr tool::enum_descriptor::entry list_style_type_entries[] = {
    {0, u"none"},        {1, u"disc"},        {2, u"circle"},      {3, u"square"},
    {4, u"decimal"},     {5, u"lower-roman"}, {6, u"upper-roman"}, {7, u"lower-alpha"},
    {8, u"upper-alpha"}, {9, u"index"},       {11, u"tree-line"}};
constexpr tool::enum_descriptor::entry border_style_entries[] = {
    {0, u"none"},   {1, u"solid"}, {4, u"double"}, {2, u"dotted"},  {3, u"dashed"},      {5, u"groove"},
    {6, u"ridge"},  {7, u"inset"}, {8, u"outset"}, {9, u"glow"},    {10, u"nwse-hatch"}, {11, u"nesw-hatch"}};
constexpr tool::enum_descriptor::entry vertical_align_entries[] = {
    {0, u"auto"}, {1, u"top"},      {2, u"middle"},   {3, u"bottom"},      {4, u"sub"},
    {5, u"super"}, {6, u"baseline"}, {7, u"text-top"}, {8, u"text-bottom"}, {9, u"text-middle"}};
constexpr tool::enum_descriptor::entry text_align_entries[] = {
    {0, u"auto"}, {1, u"left"}, {3, u"right"}, {2, u"center"}, {4, u"justify"}, {5, u"start"}, {6, u"end"}};

// A decimal integer at the start of the text; false when there is none.
bool leading_int(tool::wchars text, int32_t& out) { return tool::to_int(text, out, 10); }

int32_t dimension_attribute(const attribute_list& attributes, uint32_t symbol) {
  tool::ustring text = attributes.find(symbol);
  if (text.is_empty()) return NO_DIMENSION;
  int32_t n = 0;
  if (!leading_int(text(), n)) n = 0;
  return text().index_of(u'%') >= 0 ? -n : n;
}

}  // namespace

const keyword_descriptor& direction_keywords() {
  static constexpr keyword_descriptor d = table(u"direction", direction_entries);
  return d;
}
const keyword_descriptor& white_space_keywords() {
  static constexpr keyword_descriptor d = table(u"white-space", white_space_entries);
  return d;
}
const keyword_descriptor& list_style_type_keywords() {
  static constexpr keyword_descriptor d = table(u"list-style-type", list_style_type_entries);
  return d;
}
const keyword_descriptor& border_style_keywords() {
  static constexpr keyword_descriptor d = table(u"border-style", border_style_entries);
  return d;
}
const keyword_descriptor& vertical_align_keywords() {
  static constexpr keyword_descriptor d = table(u"vertical-align", vertical_align_entries);
  return d;
}
const keyword_descriptor& text_align_keywords() {
  static constexpr keyword_descriptor d = table(u"text-align", text_align_entries);
  return d;
}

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

bool parse_vertical_align(int32_t& code, tool::wchars text) { return parse_keyword(vertical_align_keywords(), code, text); }
bool parse_text_align(int32_t& code, tool::wchars text) { return parse_keyword(text_align_keywords(), code, text); }

tool::value keyword_value(const keyword_descriptor& t, int32_t code) { return tool::value::make_enum(&t, code); }

int32_t width_attribute(const attribute_list& attributes) { return dimension_attribute(attributes, ATTR_WIDTH); }
int32_t height_attribute(const attribute_list& attributes) { return dimension_attribute(attributes, ATTR_HEIGHT); }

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

int32_t align_attribute(const attribute_list& attributes) {
  tool::ustring text;
  int32_t code = UNDEFINED_VALUE;
  if (!attributes.get(ATTR_ALIGN, text) || !parse_text_align(code, text())) return UNDEFINED_VALUE;
  return code;
}

tool::value make_inherit_value() { return tool::value::make_null(0xFFFF); }

tool::value make_keyword_length(int32_t code) { return tool::value::make_thousandths(code, tool::length_unit::keyword); }

tool::value colour_to_value(tool::color c) {
  if (c.is_special() && c.id() == 0) return tool::value();
  return tool::value::make_color(c.v);
}

}  // namespace html
