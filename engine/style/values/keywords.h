// Keyword tables of keyword-valued style properties, and the readers that turn presentational
// attributes into style values. A keyword property stores a small code; several texts may share one
// code, and reading a code back shows the first text that has it.
#pragma once
#include <cstdint>
#include "base/color.h"
#include "base/slice.h"
#include "base/value.h"

namespace html {

class attribute_list;

struct keyword_descriptor : tool::enum_descriptor {
  const char16_t* property;
};

// The keyword tables, generated from tools/tables/keywords.txt.
enum keyword_table : int {
#include "style/values/keyword_ids.inc"
};
const keyword_descriptor& keywords(keyword_table table);

inline const keyword_descriptor& direction_keywords() { return keywords(KEYWORDS_DIRECTION); }
inline const keyword_descriptor& white_space_keywords() { return keywords(KEYWORDS_WHITE_SPACE); }
inline const keyword_descriptor& list_style_type_keywords() { return keywords(KEYWORDS_LIST_STYLE_TYPE); }
inline const keyword_descriptor& border_style_keywords() { return keywords(KEYWORDS_BORDER_STYLE); }
// Also for content-vertical-align.
inline const keyword_descriptor& vertical_align_keywords() { return keywords(KEYWORDS_VERTICAL_ALIGN); }
// Also for horizontal-align and content-horizontal-align.
inline const keyword_descriptor& text_align_keywords() { return keywords(KEYWORDS_TEXT_ALIGN); }

// "inherit" stores the inherit marker; otherwise the first entry equal to the text without regard
// to case stores its code. False (nothing stored) for any other text.
bool parse_keyword(const keyword_descriptor& table, int32_t& code, tool::wchars text);
bool parse_vertical_align(int32_t& code, tool::wchars text);
bool parse_text_align(int32_t& code, tool::wchars text);
// The code as an enumerated value that names its table.
tool::value keyword_value(const keyword_descriptor& table, int32_t code);

// Presentational attributes.
constexpr int32_t NO_DIMENSION = 0x7FFFFFFF;
constexpr int32_t NO_BORDER = -32768;
// "width" / "height": pixels, a negative number for a percentage (-50 for "50%"), NO_DIMENSION when
// absent or empty.
int32_t width_attribute(const attribute_list& attributes);
int32_t height_attribute(const attribute_list& attributes);
// "border": NO_BORDER when absent or not a number, 1 when present and empty.
int32_t border_attribute(const attribute_list& attributes);
// The attribute as colour text; the null colour when absent.
tool::color color_attribute(const attribute_list& attributes, uint32_t symbol);
// "align" as a text-align code; undefined when absent or no keyword of the table.
int32_t align_attribute(const attribute_list& attributes);

// Values for the per-tag defaults and the presentational attributes.
tool::value make_inherit_value();
tool::value make_keyword_length(int32_t code);
// Undefined for an undefined colour, else a colour value.
tool::value colour_to_value(tool::color c);

}  // namespace html
