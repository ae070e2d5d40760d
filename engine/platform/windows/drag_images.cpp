/*
 * Draws three variants of one drag picture on canvases of equal size, so a single hot spot serves
 * them all. It works in coordinates around the pointer, takes the box that holds content, arrow
 * and pointer, then shifts everything so the box starts at zero. Each bitmap is filled through its
 * own surface, content first and arrow above it.
 */
#include "platform/windows/drag_images.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "graphics/ports/application.h"

namespace mswin {

namespace {

// The dragged content shows through what lies under it.
constexpr uint8_t DRAGGED_CONTENT_OPACITY = 96;

}  // namespace

bool compose_drag_pictures(gool::image* content, gool::point offset, gool::image* arrow, gool::point arrow_hot,
                           gool::image* copy_sign, gool::image* none_sign, drag_pictures& out) {
  out = drag_pictures();
  gool::application* app = gool::get_application();
  if (!content || !arrow || !app) return false;
  gool::size cs = content->size(), as = arrow->size();
  if (cs.x <= 0 || cs.y <= 0 || as.x <= 0 || as.y <= 0) return false;
  // Places relative to the pointer: the content at -offset, the arrow at -its hot spot.
  int32_t left = std::min({-offset.x, -arrow_hot.x, 0}), top = std::min({-offset.y, -arrow_hot.y, 0});
  // Content 100x40 held at (10,20) and a 32x32 arrow with hot spot (0,0) span -10..90 by -20..32:
  // a 100x52 canvas, the arrow at (10,20), which is also the hot spot. The zeros keep the pointer
  // itself inside the canvas.
  int32_t right = std::max({-arrow_hot.x + as.x, cs.x - offset.x, 0});
  int32_t bottom = std::max({-arrow_hot.y + as.y, cs.y - offset.y, 0});
  gool::size canvas{right - left, bottom - top};
  if (canvas.x <= 0 || canvas.y <= 0 || canvas.x > 4096 || canvas.y > 4096) return false;
  gool::point content_at{-offset.x - left, -offset.y - top}, arrow_at{-arrow_hot.x - left, -arrow_hot.y - top};
  gool::point sign_at{arrow_at.x + as.x / 2, arrow_at.y + as.y / 2};
  gool::image* signs[3] = {nullptr, copy_sign, none_sign};
  tool::handle<gool::bitmap>* made[3] = {&out.plain, &out.copy, &out.none};
  for (int i = 0; i < 3; ++i) {
    tool::handle<gool::bitmap> b(new gool::bitmap(canvas, true, true));
    if (!b->view().pixels) return false;
    tool::handle<gool::graphics> g = app->surface_for(b.ptr(), gool::argb::from_value(0), false);
    if (!g) return false;
    g->draw_image(content, content_at, DRAGGED_CONTENT_OPACITY);
    g->draw_image(arrow, arrow_at, 255);
    if (signs[i] && signs[i]->size().x > 0) g->draw_image(signs[i], sign_at, 255);
    g = nullptr;  // the pixels reach the bitmap when the surface goes
    *made[i] = b;
  }
  out.hot_spot = {-left, -top};
  return true;
}

}  // namespace mswin
