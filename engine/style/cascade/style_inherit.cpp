// Inheritance: after the cascade, undefined and "inherit" fields take the parent's values. The
// character part inherits every such field, the paragraph part most of them, the box part only
// the fields that say "inherit". Relative font sizes, unitless line heights and letter spacing are
// resolved against the element's font size on the way.
#include <cmath>
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"

namespace html {

namespace {

void take_keyword(int32_t& f, int32_t p) {
  if (!is_set(f)) f = p;
}
// Undefined is left alone here, so an undeclared box field does not pick up the parent's value.
void take_keyword_inherit(int32_t& f, int32_t p) {
  if (f == INHERIT_VALUE) f = p;
}
// A marker has the top bit set and a low word of 0 or 1, so a zero colour word is a real colour
// and stays. The address test makes inheriting from oneself a no-op.
void take_colour(uint64_t& f, const uint64_t& p) {
  if (&f != &p && color_is_marker(f)) f = p;
}
void take_colour_inherit(uint64_t& f, uint64_t p) {
  if (color_is_inherit(f)) f = p;
}
// Presence is judged by the unit, not the number, so an explicit 0 with a unit is kept.
void take_length(length_triple& f, const length_triple& p) {
  if (f.unit() == 0 || f.is_inherit()) f = p;
}
void take_length_inherit(length_triple& f, const length_triple& p) {
  if (f.is_inherit()) f = p;
}
// Tests for -1 and -2 exactly, so a declared opacity of 0 is kept.
void take_opacity(int32_t& f, int32_t p) {
  if (f == OPACITY_UNDEFINED || f == OPACITY_INHERIT) f = p;
}
void take_real(float& f, float p) {
  if (std::isinf(f)) f = p;
}
void take_value(tool::value& f, const tool::value& p) {
  if (value_is_marker(f)) f = p;
}
void take_value_inherit(tool::value& f, const tool::value& p) {
  if (field_is_inherit(f)) f = p;
}
template <typename S>
void take_text(S& f, const S& p) {
  if (&f != &p && f.is_empty()) f = p;
}
// Null gives false, so an undefined box shadow stays undefined; the text shadow, which also
// inherits when undefined, needs its own null test.
bool is_inherit_shadow(const shadow_def* s) {
  return s && (s == no_shadow() || shadows_equal(s, no_shadow()));
}

// Ten 3-bit groups; a group of 0 or 1 takes the parent's.
uint32_t inherit_mapping(uint32_t mine, uint32_t parent) {
  // The whole parent word is taken, including bits 30 and 31, which the ten groups below do not
  // reach.
  if (mine == 0) return parent;
  for (int g = 0; g < 10; ++g) {
    uint32_t shift = 3 * g, mask = 7u << shift;
    // With mine 17 (groups 1 and 2, lowest first) and parent 28 (groups 4 and 3), the lowest group
    // takes the 4 and the next keeps its 2, giving 20.
    if (((mine & mask) >> shift) <= 1) mine = (mine & ~mask) | (parent & mask);
  }
  return mine;
}

// The font size times n thousandths, truncated toward zero, in the font size's unit.
length_triple scaled(const length_triple& size, int32_t n) {
  length_part part;
  part.unit = size.unit();
  // The product is formed in 64 bits because it can exceed 32 bits before the division: 2000000 *
  // 1500 is 3000000000. A size number of 16000 with n = 1500 gives 24000.
  part.payload = uint32_t(int32_t(int64_t(size.number()) * n / 1000));
  length_triple r;
  r.set_value(part);
  return r;
}

}  // namespace

// The parent must already hold its final values, since they are copied as they stand. The font
// size is settled before line height and letter spacing, which are computed from it, and "inherit"
// in the display field is replaced before the inline alignment test at the end reads it.
void style::inherit_from(view* v, const style& p) {
  // Character part.
  take_keyword(direction, p.direction);
  if (font_size.unit() == tool::ch) font_size = length_triple::make(0.5, tool::ch);
  // A missing size copies the parent's result without computing it again; a declared one is
  // computed against the parent's size, or left as declared when the parent has none.
  if (font_size.unit() == 0 || font_size.is_inherit())
    font_size = p.font_size;
  else if (p.font_size.unit())
    font_size = compute_font_size(font_size, p.font_size, v);
  // A plain number is a factor of this element's own font size, already settled above. It stays a
  // number while that size is missing or an expression, as there is nothing to multiply yet.
  if (line_height.unit() == 0 || line_height.is_inherit())
    line_height = p.line_height;
  else if (line_height.unit() == tool::number && font_size.unit() && font_size.unit() != tool::expression)
    line_height = scaled(font_size, line_height.number());
  // Spacing is computed against this element's font size, not the parent's.
  if (letter_spacing.unit() == 0 || letter_spacing.is_inherit())
    letter_spacing = p.letter_spacing;
  else if (font_size.unit())
    letter_spacing = compute_font_size(letter_spacing, font_size, v);
  take_colour(color, p.color);
  // The family can carry the literal word "inherit", which take_text does not recognise.
  if (&p != this && (font_family.is_empty() || font_family() == tool::wchars(u"inherit")))
    font_family = p.font_family;
  take_keyword(font_style, p.font_style);
  take_keyword(font_rendering_mode, p.font_rendering_mode);
  // Bit sets are inherited whole: a declared set is not merged with the parent's bits, unlike in
  // an overlay. The same holds for the decoration style and line below.
  take_keyword(font_variant_ligatures, p.font_variant_ligatures);
  take_keyword(font_variant_caps, p.font_variant_caps);
  take_keyword(font_weight, p.font_weight);
  take_keyword(white_space, p.white_space);
  take_keyword(word_wrap, p.word_wrap);
  take_keyword(word_break, p.word_break);
  if (!cursor) cursor = p.cursor;
  take_colour(text_selection_color, p.text_selection_color);
  take_colour(text_selection_background_color, p.text_selection_background_color);
  take_colour(text_selection_caret_color, p.text_selection_caret_color);
  take_keyword(text_transform, p.text_transform);
  if (!text_shadow || is_inherit_shadow(text_shadow)) text_shadow = p.text_shadow;
  take_keyword(text_decoration_style, p.text_decoration_style);
  take_colour(text_decoration_color, p.text_decoration_color);
  take_keyword(text_decoration_line, p.text_decoration_line);
  take_length(text_decoration_thickness, p.text_decoration_thickness);
  take_colour(fill, p.fill);
  take_text(fill_ref, p.fill_ref);
  take_opacity(fill_opacity, p.fill_opacity);
  take_keyword(fill_rule, p.fill_rule);
  take_colour(stroke, p.stroke);
  take_text(stroke_ref, p.stroke_ref);
  take_length(stroke_width, p.stroke_width);
  take_keyword(stroke_linecap, p.stroke_linecap);
  take_keyword(stroke_linejoin, p.stroke_linejoin);
  take_real(stroke_miterlimit, p.stroke_miterlimit);
  take_value(stroke_dasharray, p.stroke_dasharray);
  take_length(stroke_dashoffset, p.stroke_dashoffset);
  take_opacity(stroke_opacity, p.stroke_opacity);
  take_keyword(image_rendering, p.image_rendering);
  take_keyword(tab_size, p.tab_size);
  take_real(zoom, p.zoom);
  mapping = inherit_mapping(mapping, p.mapping);
  take_value(scroll_manner_x, p.scroll_manner_x);
  take_value(scroll_manner_y, p.scroll_manner_y);

  // Paragraph part; the list image is not inherited and an undefined indent stays undefined.
  take_keyword(text_align, p.text_align);
  take_keyword(list_style_position, p.list_style_position);
  take_keyword(list_style_type, p.list_style_type);
  take_keyword(list_marker_style, p.list_marker_style);
  take_keyword(para_style::appearance, p.para_style::appearance);
  take_length_inherit(text_indent, p.text_indent);
  take_colour(list_marker_color, p.list_marker_color);
  take_length(list_marker_size, p.list_marker_size);
  take_text(style_set, p.style_set);
  take_text(style_set_base, p.style_set_base);
  take_text(vertical_scrollbar, p.vertical_scrollbar);
  take_text(horizontal_scrollbar, p.horizontal_scrollbar);

  // Box part: only what says "inherit".
  take_colour_inherit(background_color, p.background_color);
  take_colour_inherit(foreground_color, p.foreground_color);
  // An undefined opacity stays -1, unlike the fill and stroke opacities above, so a parent's
  // opacity is not taken unasked.
  if (opacity == OPACITY_INHERIT) opacity = p.opacity;
  for (int i = 0; i < 4; ++i) {
    take_length_inherit(border_width[i], p.border_width[i]);
    take_colour_inherit(border_color[i], p.border_color[i]);
    take_keyword_inherit(border_style[i], p.border_style[i]);
    take_length_inherit(padding[i], p.padding[i]);
    take_length_inherit(margin[i], p.margin[i]);
  }
  for (int i = 0; i < 8; ++i) take_length_inherit(border_radius[i], p.border_radius[i]);
  take_colour_inherit(outline_color, p.outline_color);
  // The pointers in one braced list must share a type, so lengths and keywords go through separate
  // loops. A new box field honours "inherit" only once it is added to the matching list or given
  // its own line.
  for (auto field :
       {&rect_style::outline_width, &rect_style::outline_offset, &rect_style::outline_shift_x,
        &rect_style::outline_shift_y, &rect_style::width, &rect_style::height, &rect_style::min_width,
        &rect_style::min_height, &rect_style::max_width, &rect_style::max_height, &rect_style::left,
        &rect_style::right, &rect_style::top, &rect_style::bottom, &rect_style::border_spacing_x,
        &rect_style::border_spacing_y, &rect_style::transform_origin_x, &rect_style::transform_origin_y})
    take_length_inherit(this->*field, p.*field);
  for (auto field :
       {&rect_style::outline_style, &rect_style::display, &rect_style::visibility, &rect_style::vertical_align,
        &rect_style::content_vertical_align, &rect_style::horizontal_align, &rect_style::overflow_x,
        &rect_style::overflow_y, &rect_style::clear, &rect_style::box_sizing, &rect_style::clip_box,
        &rect_style::position, &rect_style::z_index, &rect_style::text_overflow, &rect_style::border_collapse,
        &rect_style::popup_anchor_point, &rect_style::popup_point, &rect_style::popup_attachment})
    take_keyword_inherit(this->*field, p.*field);
  take_value_inherit(float_, p.float_);
  if (is_inherit_shadow(box_shadow)) box_shadow = p.box_shadow;

  // An inline element in an inline parent aligns with the parent's text.
  if (rect_style::display == DISPLAY_INLINE && p.rect_style::display == DISPLAY_INLINE &&
      vertical_align == UNDEFINED_VALUE) {
    // A parent code of 3 is taken over as 3, while a parent with 0 or undefined gives 6. A
    // declared alignment on this element never gets here.
    int32_t pv = p.vertical_align;
    vertical_align = pv == UNDEFINED_VALUE || pv == 0 ? 6 : pv;
  }
  // The fields have changed, so an earlier hash no longer describes them, and style_pool::intern
  // chooses its bucket by hash.
  hash_cache = 0;
}

}  // namespace html
