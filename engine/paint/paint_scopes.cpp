#include "paint/paint_scopes.h"

namespace html {

graphics_clip_scope::graphics_clip_scope(gool::graphics* g, const gool::rect& r, bool clip, int32_t transparency)
    : g_(g), saved_outlines_(g->draw_count_of_outlines) {
  g->draw_count_of_outlines = 0;
  if (clip) clipped_ = g->push_clip_rect(r, &node_);
  if ((transparency == 0 || transparency == -1) && !g->is_cleartype()) {
    g->cleartype_on();
    cleartype_ = true;
  }
}

graphics_clip_scope::~graphics_clip_scope() {
  if (cleartype_) g_->cleartype_back();
  if (clipped_) g_->pop_clip();
  g_->draw_count_of_outlines = saved_outlines_;
}

bool is_opaque_background(const style& s) {
  tool::color c(s.background_color);
  if (c.is_null() || color_is_marker(s.background_color) || c.is_special() || c.transparency() != 0)
    return false;
  for (const length_triple& r : s.border_radius)
    if (r.unit() && r.number() != 0) return false;
  return true;
}

}  // namespace html
