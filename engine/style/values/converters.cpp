/*
 * Converts declaration values into style fields such as colours, font weight, borders, outlines
 * and the layout mapping. The readers for text decoration, border and outline offer each value to
 * one converter after another, and the first that accepts it takes it, so the values may come in
 * any order. Markers such as inherit and none are tested before ordinary values. Where a reader
 * returns false, some outputs may already have been written, so callers should not count on the
 * old contents.
 */
#include "style/values/converters.h"
#include <cstring>
#include "base/number_read.h"
#include "base/utf.h"
#include "dom/ports/style.h"
#include "style/values/keywords.h"
#include "style/values/keyword_values.h"
#include "style/values/length_text.h"

namespace html {

namespace {

// A string value carries its kind in units, so strings of another kind do not count even when the
// text is the same.
bool is_identifier(const tool::value& v) {
  return v.is_string() && v.units() == uint32_t(tool::string_kind::plain_narrow);
}

// Accepts a string of any kind, unlike is_identifier.
bool narrow_is(const tool::value& v, const char* word) {
  if (!v.is_string()) return false;
  tool::string n = tool::ustring_to_ansi(v.get_chars());
  return n() == tool::chars(word, std::strlen(word));
}

struct mapping_part {
  const char16_t* name;
  uint32_t mask;  // the 3-bit fields the name sets
};

// Ten fields of three bits share one word; field(2) is 7 << 6 = 0x1C0. A code must therefore stay
// below 8.
constexpr uint32_t field(int index) { return 7u << (index * 3); }

constexpr mapping_part mapping_parts[] = {
    {u"margin", field(0)},
    {u"padding", field(1)},
    {u"border", field(2)},
    {u"background-position", field(3)},
    {u"background-image", field(4)},
    {u"background", field(3) | field(4)},
    {u"foreground-position", field(5)},
    {u"foreground-image", field(6)},
    {u"foreground", field(5) | field(6)},
    {u"list-style-image", field(7)},
    {u"layout", field(8)},
    {u"alignment", field(9)},
};

// The code in every 3-bit field that the mask covers.
uint32_t spread(uint32_t code, uint32_t mask) {
  uint32_t word = 0;
  // Code 3 with the mask of "background", fields 3 and 4, gives 0x600 | 0x3000 = 0x3600. A mask of
  // ~0u fills all ten fields.
  for (int i = 0; i < 10; ++i)
    if (mask & field(i)) word |= code << (i * 3);
  return word;
}

// 0 means no match. Codes from 3 up are directions, which parse_mapping also accepts as bare
// words.
int mapping_code(tool::wchars name) {
  if (name == tool::wchars(u"inherit")) return 1;
  if (name == tool::wchars(u"none")) return 2;
  if (name == tool::wchars(u"left-to-right")) return 3;
  if (name == tool::wchars(u"top-to-right")) return 4;
  return 0;
}

bool popup_keyword(int32_t& out, const tool::value& v) {
  if (!v.is_string()) return false;
  return parse_keyword(popup_position_keywords(), out, v.get_chars());
}

}  // namespace

void color_or_none_from_value(gool::color& out, const tool::value& v) {
  if (is_marker(v, INHERIT_MARKER))
    out = gool::color(gool::color::inherit_value);
  else if (is_marker(v, NONE_MARKER))
    out = gool::color(NONE_COLOR);
  else if (v.is_color())
    out = gool::color(v.color());
  else
    out = gool::color();
}

// out is written even on failure: it then holds the null colour, so pass a local where the old
// colour must survive.
bool try_color_from_value(gool::color& out, const tool::value& v) {
  color_or_none_from_value(out, v);
  return !out.is_null();
}

void current_color_value(gool::color& out) { out = gool::color(CURRENT_COLOR); }

// The function form of the current colour, which eval_color_function resolves from the element's
// style.
void current_color_function(tool::value& out) {
  out = tool::value::make_function(new tool::function_value(tool::ustring(u"currentcolor")));
}

// The three words become entries 0, 1 and 2 of the float keywords. Another plain word fails, while
// a value that is no plain word is passed on unchanged.
bool parse_float(tool::value& out, const tool::value& v) {
  if (is_marker(v, NONE_MARKER))
    out = keyword_to_value(float_keywords(), 0);
  else if (is_identifier(v) && v.get_chars() == tool::wchars(u"left"))
    out = keyword_to_value(float_keywords(), 1);
  else if (is_identifier(v) && v.get_chars() == tool::wchars(u"right"))
    out = keyword_to_value(float_keywords(), 2);
  else if (is_identifier(v))
    return false;
  else
    out = v;
  return true;
}

bool parse_font_weight(int32_t& out, const tool::value& v) {
  if (value_is_inherit(v)) {
    out = INHERIT_VALUE;
    return true;
  }
  if (v.is_int() && v.units() == 0) {
    out = v.get_int();
    return true;
  }
  if (!v.is_string()) return false;
  // "bolder" and "lighter" get fixed weights; the parent's weight is not consulted.
  if (narrow_is(v, "bold"))
    out = 700;
  else if (narrow_is(v, "normal"))
    out = 400;
  else if (narrow_is(v, "bolder"))
    out = 900;
  else if (narrow_is(v, "lighter"))
    out = 200;
  else {
    tool::wchars text = v.get_chars();
    int64_t n = 0;
    // The number must use up the whole text: "600" is read, "600x" fails because text is left
    // over. The empty test comes first so that text[0] exists, and the range test keeps the cast
    // below exact.
    if (text.empty() || text[0] == u' ' || !tool::read_integer(text, n) || !text.empty() || n < 0 ||
        n > INT32_MAX)
      return false;
    out = int32_t(n);
  }
  return true;
}

bool parse_text_decoration(int32_t& line, int32_t& style, gool::color& color, length_triple& thickness,
                           terms t) {
  // All four outputs are cleared first, so parts the declaration does not name do not keep older
  // values.
  line = UNDEFINED_VALUE;
  style = UNDEFINED_VALUE;
  color = gool::color();
  thickness.clear();
  for (const tool::value& v : t) {
    if (keyword_bits_from_value(text_decoration_keywords(), line, v)) continue;
    if (keyword_from_value(text_decoration_style_keywords(), style, v)) continue;
    // Must come before the length reader, which ends the whole read with false for a value it does
    // not take.
    if (v.is_string() && tool::eq_ci(v.get_chars(), tool::wchars(u"currentcolor"))) {
      color = gool::color(CURRENT_COLOR);
      continue;
    }
    if (v.is_color()) {
      color_or_none_from_value(color, v);
      continue;
    }
    if (!length_from_value(thickness, v, as_dips)) return false;
  }
  // A style alone would have no line to apply to, so line code 1 is filled in.
  if (is_set(style) && line == UNDEFINED_VALUE) line = 1;
  return true;
}

void parse_border_side(border_side& side, terms t) {
  // Only a lone inherit covers the whole side, setting style, width and colour together.
  if (t.length == 1 && value_is_inherit(t[0])) {
    side.style = INHERIT_VALUE;
    side.width = length_triple::inherit_marker();
    side.color = gool::color(gool::color::inherit_value);
    return;
  }
  for (const tool::value& v : t) {
    if (keyword_from_value(border_style_keywords(), side.style, v)) continue;
    if (length_from_value(side.width, v, as_dips)) continue;
    try_color_from_value(side.color, v);
  }
}

void parse_outline(outline_fields& out, terms t) {
  bool width_taken = false;
  for (const tool::value& v : t) {
    if (keyword_from_value(border_style_keywords(), out.style, v)) continue;
    length_triple l;
    // The first length is the width and later ones the offset: "2px solid 4px" gives width 2px and
    // offset 4px.
    if (length_from_value(l, v, as_number)) {
      (width_taken ? out.offset : out.width) = l;
      width_taken = true;
      continue;
    }
    // Read into a local because try_color_from_value would overwrite out.color with the null
    // colour for an unknown value.
    gool::color c;
    if (try_color_from_value(c, v)) out.color = c;
  }
}

bool parse_mapping(uint32_t& word, terms t) {
  for (const tool::value& v : t) {
    if (is_marker(v, NONE_MARKER))
      word = spread(2, ~0u);
    else if (is_marker(v, INHERIT_MARKER))
      word = spread(1, ~0u);
    else if (v.is_string() && mapping_code(v.get_chars()) >= 3)
      word = spread(uint32_t(mapping_code(v.get_chars())), ~0u);
    else if (v.is_function() && mapping_code(v.get_function()->name()) > 0) {
      const tool::function_value& f = *v.get_function();
      uint32_t code = uint32_t(mapping_code(f.name()));
      // Starts from 0, and word is replaced as a whole: parts the function does not name end up as
      // 0, and the last value of the declaration wins. An unknown part fails before word is
      // touched by this function.
      uint32_t result = 0;
      for (int i = 0; i < f.args.size(); ++i) {
        const tool::value& part = f.args.value(i);
        uint32_t mask = 0;
        if (part.is_string())
          for (const mapping_part& p : mapping_parts)
            if (part.get_chars() == tool::wchars(p.name)) mask = p.mask;
        if (!mask) return false;
        result = (result & ~mask) | spread(code, mask);
      }
      word = result;
    } else {
      return false;
    }
  }
  return true;
}

bool parse_popup_position(int32_t& first, int32_t& second, terms t) {
  if (t.length == 1) {
    if (is_marker(t[0], NONE_MARKER)) {
      first = second = 0;
      return true;
    }
    if (value_is_inherit(t[0])) {
      first = second = INHERIT_VALUE;
      return true;
    }
    // A single keyword sets only second; first keeps what the caller put there.
    return popup_keyword(second, t[0]);
  }
  if (t.length == 2) {
    if (!popup_keyword(first, t[0])) return false;
    return popup_keyword(second, t[1]);
  }
  return false;
}

bool parse_page_break(int32_t& out, const tool::value& v) {
  length_triple l;
  if (length_from_value(l, v, as_dips) && l.unit() == tool::percent) {
    // The number is in thousandths, so 50% is 50000 and gives 50. With the limits, "always" equals
    // 0% and "avoid" 100%, while "auto" is -1, outside that range.
    int32_t n = l.number() / 1000;
    out = n < 0 ? 0 : n > 100 ? 100 : n;
    return true;
  }
  if (narrow_is(v, "auto"))
    out = -1;
  else if (narrow_is(v, "always"))
    out = 0;
  else if (narrow_is(v, "avoid"))
    out = 100;
  else
    return false;
  return true;
}

// Returns the 1-based position of the matching word, 0 for none. Null names are skipped, so
// callers can ask for fewer than four.
int match_one_of_four(const tool::value& v, const char* n1, const char* n2, const char* n3, const char* n4) {
  const char* names[] = {n1, n2, n3, n4};
  for (int i = 0; i < 4; ++i)
    if (names[i] && narrow_is(v, names[i])) return i + 1;
  return 0;
}

}  // namespace html
