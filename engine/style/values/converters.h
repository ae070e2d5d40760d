// Converters of properties that take more than one keyword lookup: colours that may be "none",
// the current colour, float, font-weight, text-decoration, the border and outline shorthands,
// mapping, popup-position and the page breaks. They take the declaration's values, write their
// fields and answer whether the value was theirs; they never throw.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "graphics/color.h"
#include "style/values/length_triple.h"

namespace html {

constexpr uint64_t CURRENT_COLOR = 0x8000000000000003ull;
constexpr uint64_t NONE_COLOR = 0x00000000FFFFFFFFull;

using terms = tool::slice<tool::value>;

// The inherit marker gives inherit, the none marker the transparent "none", a colour value its
// colour; anything else (an unevaluated colour function too) the null colour.
void color_or_none_from_value(gool::color& out, const tool::value& v);
bool try_color_from_value(gool::color& out, const tool::value& v);
void current_color_value(gool::color& out);
void current_color_function(tool::value& out);

// "float": none, left and right as the float keyword's enum; inherit and non-identifiers kept.
bool parse_float(tool::value& out, const tool::value& v);
// "font-weight": bold 700, normal 400, bolder 900, lighter 200, or a decimal number.
bool parse_font_weight(int32_t& out, const tool::value& v);
// "text-decoration": lines, style, colour and thickness in any order.
bool parse_text_decoration(int32_t& line, int32_t& style, gool::color& color, length_triple& thickness,
                           terms t);

// The fields one border side (or the outline) is made of.
struct border_side {
  int32_t style = int32_t(0x80000000);
  length_triple width;
  gool::color color;
};
struct outline_fields {
  int32_t style = int32_t(0x80000000);
  length_triple width;
  length_triple offset;
  gool::color color;
};
// "border", "border-left" ...: style, width and colour in any order; unreadable terms are skipped.
void parse_border_side(border_side& side, terms t);
// "outline": style, width then offset, colour.
void parse_outline(outline_fields& out, terms t);

// "mapping": ten 3-bit parts (margin, padding, border, background position and image, foreground
// position and image, list-style-image, layout, alignment) of the codes 1 inherit, 2 none,
// 3 left-to-right, 4 top-to-right.
bool parse_mapping(uint32_t& word, terms t);
// "popup-position": one keyword sets the second value, two set both.
bool parse_popup_position(int32_t& first, int32_t& second, terms t);
// "page-break-*": a percentage clamped to 0..100, auto -1, always 0, avoid 100.
bool parse_page_break(int32_t& out, const tool::value& v);
// 1 to 4 for a string equal to one of the names, 0 otherwise.
int match_one_of_four(const tool::value& v, const char* n1, const char* n2, const char* n3, const char* n4);

}  // namespace html
