/*
 * Connects the document core to the layout subsystem: each member of the engine passes its
 * arguments on to a free function that does the work. The engine adds no fields, so calls share
 * nothing through it. install_layout() comes before the first measurement, because it registers
 * the engine and also sets the text layout class, the text positions and the image arrival hook.
 */
#include "layout/layout_engine.h"
#include "layout/block_image.h"
#include "layout/box_sizing.h"
#include "layout/layout_chooser.h"
#include "layout/layout_helpers.h"
#include "layout/foreground_placement.h"
#include "layout/relayout.h"
#include "layout/text/text_block.h"
#include "layout/text/text_caret.h"
#include "layout/used_dimensions.h"

namespace html {

// Leaves an inline element that belongs to its parent's line without a layout of its own, and
// returns at once when the element is already being measured further up the call stack.
void layout_engine::measure(view* v, element* el) { measure_element(v, el); }
void layout_engine::place_positioned_children(view* v, element* el) { place_positioned_children_of(v, el); }
int32_t layout_engine::used_width(view* v, element* el, int32_t a) { return used_width_of(v, el, a); }
int32_t layout_engine::used_height(view* v, element* el, int32_t a) { return used_height_of(v, el, a); }
int32_t layout_engine::min_width(view* v, element* el, int32_t b) { return min_width_of(v, el, b); }
int32_t layout_engine::max_width(view* v, element* el, int32_t b) { return max_width_of(v, el, b); }
int32_t layout_engine::min_height(view* v, element* el, int32_t b) { return min_height_of(v, el, b); }
int32_t layout_engine::max_height(view* v, element* el, int32_t b) { return max_height_of(v, el, b); }
int32_t layout_engine::preferred_height(view* v, element* el, int32_t b) { return preferred_height_of(v, el, b); }

int32_t layout_engine::preferred_width(view* v, element* el, int32_t b) {
  return preferred_width_of(v, el, b);
}
inset_limits layout_engine::resolve_horizontal_insets(view* v, element* el, layout_size base) {
  return resolve_insets(v, el, base, true);
}
inset_limits layout_engine::resolve_vertical_insets(view* v, element* el, layout_size base) {
  return resolve_insets(v, el, base, false);
}
void layout_engine::fit_into(view* v, element* el, layout_size a, layout_size l) {
  fit_into_area(v, el, a, l);
}
void layout_engine::align_content_vertically(view* v, element* el) { align_content_vertically_of(v, el); }
void layout_engine::align_content_horizontally(view* v, element* el, int32_t ih) {
  align_content_horizontally_of(v, el, ih);
}
bool layout_engine::has_fixed_size(element* el) { return has_fixed_size_of(el); }
int32_t layout_engine::dimension(view* v, element* el, used_dimension which, bool flag) {
  return used_dimension_of(v, el, which, flag);
}
int32_t layout_engine::fit_block_child_width(view* v, element* el, layout_size a) {
  // The html:: qualifier is needed: the bare name would find this member first, with the same
  // arguments, and recurse without end.
  return html::fit_block_child_width(v, el, a);
}
bool layout_engine::relayout_in_place(view* v, element* el) { return relayout_element_in_place(v, el); }
void layout_engine::refresh_layout(view* v, element* el) { refresh_element_layout(v, el); }
int32_t layout_engine::paginate(view* v, element* el, int32_t top, int32_t bottom, int32_t& break_top,
                                int32_t& break_bottom, int32_t& counter, int32_t page) {
  // The two break values are input as well as output: they go in as one page_span and are copied
  // back after the call.
  element::page_span r{break_top, break_bottom};
  int32_t placed = paginate_element(v, el, {top, bottom}, r, counter, page);
  break_top = r.top;
  break_bottom = r.bottom;
  return placed;
}
bool layout_engine::height_is_content_sized(view* v, element* el) { return height_follows_content(v, el); }
bool layout_engine::overflow_clips_text(view* v, element* el, bool h) { return overflow_cuts_text(v, el, h); }
bool layout_engine::fits_in_ancestors(view* v, element* el) { return element_fits_in_ancestors(v, el); }
gool::point layout_engine::relative_shift(view* v, element* el) { return relative_box_shift(v, el); }
void layout_engine::attach_positioned(view* v, element* el) { register_positioned(v, el); }
gool::rect layout_engine::foreground_image_rect(view* v, element* el) { return foreground_image_area(v, el); }

void install_layout() {
  // Built on the first call and kept until the program ends, so the registered pointer stays
  // valid; a later call registers the same object.
  static layout_engine engine;
  install_layout_services(&engine);
  // Text measured before this point would carry the null layout class; make_layout_class compares
  // classes, so the next measurement of such a block would replace its record.
  set_text_layout_class(text_block::instance());
  install_text_positions();
  set_image_arrival_hook(&block_image_arrived);
}

}  // namespace html
