// Keyword properties: one descriptor per property holds its words and their codes; the
// converters turn parsed values into codes for the computed style and codes back into values.
// The tables are generated (tools/data/keyword_tables.txt); the cascade's own descriptors
// (direction, white-space, border-style, ...) are in style/keywords.h and work with the same
// converters.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "style/values/keywords.h"

namespace html {

const keyword_descriptor& display_keywords();
const keyword_descriptor& font_rendering_mode_keywords();
const keyword_descriptor& overflow_wrap_keywords();
const keyword_descriptor& word_break_keywords();
const keyword_descriptor& clip_keywords();
const keyword_descriptor& overflow_keywords();
const keyword_descriptor& clear_keywords();
const keyword_descriptor& text_transform_keywords();
const keyword_descriptor& list_style_position_keywords();
const keyword_descriptor& font_variant_caps_keywords();
const keyword_descriptor& fill_rule_keywords();
const keyword_descriptor& animation_fill_mode_keywords();
const keyword_descriptor& animation_direction_keywords();
const keyword_descriptor& animation_play_state_keywords();
const keyword_descriptor& stroke_linecap_keywords();
const keyword_descriptor& stroke_linejoin_keywords();
const keyword_descriptor& image_rendering_keywords();
const keyword_descriptor& image_attachment_keywords();
const keyword_descriptor& text_overflow_keywords();
const keyword_descriptor& position_keywords();
const keyword_descriptor& border_collapse_keywords();
const keyword_descriptor& box_sizing_keywords();
const keyword_descriptor& clip_box_keywords();
const keyword_descriptor& visibility_keywords();
const keyword_descriptor& font_variant_ligatures_keywords();
const keyword_descriptor& text_decoration_keywords();
const keyword_descriptor& text_decoration_style_keywords();
const keyword_descriptor& flow_keywords();
const keyword_descriptor& float_keywords();
const keyword_descriptor& popup_position_keywords();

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
