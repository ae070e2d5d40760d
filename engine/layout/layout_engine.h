// The layout subsystem as the document core reaches it: the services behind the element's layout
// operations. install_layout() installs them once (the engine at start-up, tests and tools first
// thing).
#pragma once
#include "dom/ports/layout_services.h"

namespace html {

// Has no fields: what a call works on comes in through its arguments, so one object can serve
// different views and elements.
class layout_engine : public layout_services {
 public:
  void measure(view* v, element* el) override;
  void place_positioned_children(view* v, element* el) override;
  int32_t used_width(view* v, element* el, int32_t available) override;
  int32_t used_height(view* v, element* el, int32_t available) override;
  int32_t min_width(view* v, element* el, int32_t base) override;
  int32_t max_width(view* v, element* el, int32_t base) override;
  int32_t min_height(view* v, element* el, int32_t base) override;
  int32_t max_height(view* v, element* el, int32_t base) override;
  int32_t preferred_width(view* v, element* el, int32_t base) override;
  int32_t preferred_height(view* v, element* el, int32_t base) override;
  // Both inset calls take the whole base size although each resolves a single axis; they share one
  // implementation that is told the axis by a flag.
  inset_limits resolve_horizontal_insets(view* v, element* el, layout_size base) override;
  inset_limits resolve_vertical_insets(view* v, element* el, layout_size base) override;
  // Writes the result into the element instead of returning it. Percentages are taken of
  // `available` while `limit` caps the box, so the two may differ, as for a popup as wide as its
  // anchor.
  void fit_into(view* v, element* el, layout_size available, layout_size limit) override;
  void align_content_vertically(view* v, element* el) override;
  void align_content_horizontally(view* v, element* el, int32_t inner_height) override;
  bool has_fixed_size(element* el) override;
  int32_t dimension(view* v, element* el, used_dimension which, bool flag) override;
  int32_t fit_block_child_width(view* v, element* el, layout_size available) override;
  bool relayout_in_place(view* v, element* el) override;
  void refresh_layout(view* v, element* el) override;
  // break_top and break_bottom must hold values before the call, since they are read first and
  // then overwritten.
  int32_t paginate(view* v, element* el, int32_t top, int32_t bottom, int32_t& break_top, int32_t& break_bottom,
                   int32_t& counter, int32_t page) override;
  bool height_is_content_sized(view* v, element* el) override;
  bool overflow_clips_text(view* v, element* el, bool horizontal) override;
  bool fits_in_ancestors(view* v, element* el) override;
  gool::point relative_shift(view* v, element* el) override;
  void attach_positioned(view* v, element* el) override;
  gool::rect foreground_image_rect(view* v, element* el) override;
};

// Until this has run, text blocks get the null layout class and are sized as empty boxes.
void install_layout();

}  // namespace html
