/*
 * Grades the difference between a current record and its candidate by running a series of tests,
 * where the first hit decides the code. The tests are not symmetric: several fields are skipped
 * when the current record leaves them undefined, so swapping the arguments can change the answer.
 * Others are compared from both sides after folding. The individual tests can also be called
 * alone, and then they answer only for their own fields.
 */
#include "style/cascade/style_change.h"
#include "style/cascade/style_queries.h"

namespace html {

namespace {

// Two slots differ when either is present and any of their words disagree. An explicit 0 is
// present: "width: 0" after "width: auto" or after no width at all is a change.
bool lengths_differ(const length_triple& a, const length_triple& b) { return !length_equal(a, b); }
// The character and paragraph tests skip a first slot that is undefined.
bool set_lengths_differ(const length_triple& first, const length_triple& second) {
  return first.unit() != 0 && lengths_differ(first, second);
}
// Keyword tests made only when the first is set: first-side folding against full folding.
bool set_keywords_differ(int32_t first, int32_t second) {
  return first != UNDEFINED_VALUE && fold_inherit(first) != fold_keyword(second);
}
// Has no early exit for an undefined first value, so gaining a keyword counts as well as losing
// one, unless both fold to the same value.
bool keywords_differ(int32_t a, int32_t b) { return fold_keyword(a) != fold_keyword(b); }

bool not_displayed(const style& s) {
  int32_t d = s.rect_style::display, v = s.rect_style::visibility;
  return !is_set(d) || d == DISPLAY_NONE || v == VISIBILITY_COLLAPSE || v == VISIBILITY_NONE;
}

// Makes an undefined visibility equal to a stored 0, and leaves other values, markers included, as
// they are.
int32_t undefined_to_zero(int32_t v) { return v == UNDEFINED_VALUE ? 0 : v; }

}  // namespace

// Display, flow, content, overflow, rendering mode and behavior count only when the first record
// defines them; the remaining tests look at both sides. For example, an undefined display followed
// by DISPLAY_NONE does not hit the display test, and the later tests decide.
bool needs_rebuild(const style& a, const style& b) {
  if (set_keywords_differ(a.rect_style::display, b.rect_style::display)) return true;
  if (undefined_to_zero(a.rect_style::visibility) != undefined_to_zero(b.rect_style::visibility)) return true;
  // The parameters go in with the kind, so flow_differs can weigh both.
  if (a.flow != UNDEFINED_VALUE && flow_differs(a.flow_def, a.flow, b.flow_def, b.flow)) return true;
  if (!a.content.is_undefined() && !(a.content == b.content)) return true;
  if (set_keywords_differ(a.overflow_x, b.overflow_x) || set_keywords_differ(a.overflow_y, b.overflow_y))
    return true;
  // Compares the whole word, so a change in the low 16 text-mark bits rebuilds just as a gained or
  // lost pseudo-element does.
  if (a.flags != b.flags) return true;
  if (keywords_differ(a.rect_style::position, b.rect_style::position)) return true;
  if (!(a.float_ == b.float_)) return true;
  if (lengths_differ(a.font_size, b.font_size)) return true;
  if (!text_equal(a.font_family, b.font_family)) return true;
  if (keywords_differ(a.font_style, b.font_style) || keywords_differ(a.font_weight, b.font_weight))
    return true;
  if (set_keywords_differ(a.font_rendering_mode, b.font_rendering_mode)) return true;
  if (keywords_differ(a.font_variant_ligatures, b.font_variant_ligatures) ||
      keywords_differ(a.font_variant_caps, b.font_variant_caps) ||
      keywords_differ(a.text_transform, b.text_transform))
    return true;
  return !a.behavior.is_empty() && !text_equal(a.behavior, b.behavior);
}

bool needs_reposition(const style& a, const style& b) {
  if (keywords_differ(a.rect_style::position, b.rect_style::position) || keywords_differ(a.z_index, b.z_index))
    return true;
  // The positions fold to the same value once the test above has passed, so checking the first
  // record is enough. At or below POSITION_STATIC the four offsets are ignored.
  if (fold_keyword(a.rect_style::position) <= POSITION_STATIC) return false;
  if (not_displayed(a) != not_displayed(b)) return true;
  return lengths_differ(a.left, b.left) || lengths_differ(a.right, b.right) || lengths_differ(a.top, b.top) ||
         lengths_differ(a.bottom, b.bottom);
}

// When classify_style_change gets here, a changed font family or size has already been reported as
// a rebuild. Line height, white space and letter spacing are tested here for the first time.
bool needs_char_relayout(const style& a, const style& b) {
  if (!a.font_family.is_empty() && !text_equal(a.font_family, b.font_family)) return true;
  return set_lengths_differ(a.font_size, b.font_size) || set_keywords_differ(a.font_style, b.font_style) ||
         set_keywords_differ(a.font_weight, b.font_weight) ||
         set_lengths_differ(a.line_height, b.line_height) ||
         set_keywords_differ(a.white_space, b.white_space) ||
         set_lengths_differ(a.letter_spacing, b.letter_spacing) ||
         set_keywords_differ(a.text_transform, b.text_transform);
}

bool needs_box_relayout(const style& a, const style& b) {
  // Compares used widths rather than stored ones. A width going from 1 to 3 on a side whose style
  // folds to 0 compares two empty lengths and is no change, while giving that side a drawn style
  // is one.
  for (int side = 0; side < 4; ++side)
    if (lengths_differ(a.inset_side(side), b.inset_side(side))) return true;
  for (int side = 0; side < 4; ++side)
    if (lengths_differ(a.padding[side], b.padding[side])) return true;
  for (int side = 0; side < 4; ++side)
    if (lengths_differ(a.margin[side], b.margin[side])) return true;
  // Size fields are reached through member pointers; a new field that affects layout must join
  // this list to be noticed.
  for (auto f : {&rect_style::width, &rect_style::height, &rect_style::min_width, &rect_style::min_height,
                 &rect_style::max_width, &rect_style::max_height, &rect_style::border_spacing_x,
                 &rect_style::border_spacing_y})
    if (lengths_differ(a.*f, b.*f)) return true;
  int32_t first = a.rect_style::visibility, second = b.rect_style::visibility;
  if (first == UNDEFINED_VALUE && second == UNDEFINED_VALUE) return false;
  return fold_keyword(first) != fold_keyword(second);
}

// The order is rebuild, reposition, relayout, repaint, which is not the numeric order of the
// codes. A record that differs in both an offset and a width therefore reports reposition if it is
// positioned.
int32_t classify_style_change(const style& a, const style& b) {
  if (&a == &b) return STYLE_CHANGE_NONE;
  if (needs_rebuild(a, b)) return STYLE_CHANGE_REBUILD;
  if (needs_reposition(a, b)) return STYLE_CHANGE_REPOSITION;
  if (needs_char_relayout(a, b)) return STYLE_CHANGE_RELAYOUT;
  if (set_lengths_differ(a.text_indent, b.text_indent)) return STYLE_CHANGE_RELAYOUT;
  if (needs_box_relayout(a, b)) return STYLE_CHANGE_RELAYOUT;
  return style_needs_redraw(a, b) ? STYLE_CHANGE_REPAINT : STYLE_CHANGE_NONE;
}

}  // namespace html
