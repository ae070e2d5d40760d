// Keyword properties: one descriptor per property holds its words and their codes; the
// converters turn parsed values into codes for the computed style and codes back into values.
// The tables are generated from tools/tables/keywords.txt with the cascade's own (direction,
// white-space, border-style, ...), which work with the same converters.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "style/values/keywords.h"

namespace html {

inline const keyword_descriptor& display_keywords() { return keywords(KEYWORDS_DISPLAY); }
inline const keyword_descriptor& font_rendering_mode_keywords() {
  return keywords(KEYWORDS_FONT_RENDERING_MODE);
}
inline const keyword_descriptor& overflow_wrap_keywords() { return keywords(KEYWORDS_OVERFLOW_WRAP); }
inline const keyword_descriptor& word_break_keywords() { return keywords(KEYWORDS_WORD_BREAK); }
inline const keyword_descriptor& clip_keywords() { return keywords(KEYWORDS_CLIP); }
inline const keyword_descriptor& overflow_keywords() { return keywords(KEYWORDS_OVERFLOW); }
inline const keyword_descriptor& clear_keywords() { return keywords(KEYWORDS_CLEAR); }
inline const keyword_descriptor& text_transform_keywords() { return keywords(KEYWORDS_TEXT_TRANSFORM); }
inline const keyword_descriptor& list_style_position_keywords() {
  return keywords(KEYWORDS_LIST_STYLE_POSITION);
}
inline const keyword_descriptor& font_variant_caps_keywords() { return keywords(KEYWORDS_FONT_VARIANT_CAPS); }
inline const keyword_descriptor& fill_rule_keywords() { return keywords(KEYWORDS_FILL_RULE); }
inline const keyword_descriptor& animation_fill_mode_keywords() {
  return keywords(KEYWORDS_ANIMATION_FILL_MODE);
}
inline const keyword_descriptor& animation_direction_keywords() {
  return keywords(KEYWORDS_ANIMATION_DIRECTION);
}
inline const keyword_descriptor& animation_play_state_keywords() {
  return keywords(KEYWORDS_ANIMATION_PLAY_STATE);
}
inline const keyword_descriptor& stroke_linecap_keywords() { return keywords(KEYWORDS_STROKE_LINECAP); }
inline const keyword_descriptor& stroke_linejoin_keywords() { return keywords(KEYWORDS_STROKE_LINEJOIN); }
inline const keyword_descriptor& image_rendering_keywords() { return keywords(KEYWORDS_IMAGE_RENDERING); }
inline const keyword_descriptor& image_attachment_keywords() { return keywords(KEYWORDS_IMAGE_ATTACHMENT); }
inline const keyword_descriptor& text_overflow_keywords() { return keywords(KEYWORDS_TEXT_OVERFLOW); }
inline const keyword_descriptor& position_keywords() { return keywords(KEYWORDS_POSITION); }
inline const keyword_descriptor& border_collapse_keywords() { return keywords(KEYWORDS_BORDER_COLLAPSE); }
inline const keyword_descriptor& box_sizing_keywords() { return keywords(KEYWORDS_BOX_SIZING); }
inline const keyword_descriptor& clip_box_keywords() { return keywords(KEYWORDS_CLIP_BOX); }
inline const keyword_descriptor& visibility_keywords() { return keywords(KEYWORDS_VISIBILITY); }
inline const keyword_descriptor& font_variant_ligatures_keywords() {
  return keywords(KEYWORDS_FONT_VARIANT_LIGATURES);
}
inline const keyword_descriptor& text_decoration_keywords() { return keywords(KEYWORDS_TEXT_DECORATION); }
inline const keyword_descriptor& text_decoration_style_keywords() {
  return keywords(KEYWORDS_TEXT_DECORATION_STYLE);
}
inline const keyword_descriptor& flow_keywords() { return keywords(KEYWORDS_FLOW); }
inline const keyword_descriptor& float_keywords() { return keywords(KEYWORDS_FLOAT); }
inline const keyword_descriptor& popup_position_keywords() { return keywords(KEYWORDS_POPUP_POSITION); }

// Accept form: writes the code and answers true only for a value of the property: the inherit
// marker, the none/auto markers when the table has the word, an enum of this descriptor, a word of
// the table (any letter case), or an integer that is a code of the table.
bool keyword_from_value(const keyword_descriptor& d, int32_t& code, const tool::value& v);
// Result form: the code, or UNDEFINED_VALUE for a value the property does not take.
void keyword_result(const keyword_descriptor& d, int32_t& code, const tool::value& v);
// Undefined for UNDEFINED_VALUE, the inherit marker for INHERIT_VALUE, else an enum value.
tool::value keyword_to_value(const keyword_descriptor& d, int32_t code);
// The canonical word of a code; empty when no entry has it.
tool::wchars keyword_text(const keyword_descriptor& d, int32_t code);

// Bit sets ("font-variant-ligatures", "text-decoration-line"): a word's code is OR-ed into the
// accumulator; a code of 0 clears it. Integers are taken when every bit is one of the table's.
bool keyword_bits_from_value(const keyword_descriptor& d, int32_t& accumulator, const tool::value& v);
// Every value of the list into the field; true when at least one was taken.
bool keyword_bits_from_list(const keyword_descriptor& d, int32_t& field, tool::slice<tool::value> values);

}  // namespace html
