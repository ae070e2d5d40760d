// Floating elements: an element taken out of the flow and shown above the document, in a layer of
// the view's window while it fits there, else (or when asked) in a popup window of its own.
#include <cstdlib>

#include "dom/element_state.h"
#include "view/host_view.h"
#include "view/iwindow.h"
#include "view/popup_placement.h"

namespace html {

namespace {

constexpr uint32_t TOP_LEFT_AT_POINT = 0xF0007;

// The popup kind of a floating mode: 2 stays on top, 3 keeps its size, others close as menus do.
int popup_kind_of(int mode) { return mode == 2 ? 2 : mode == 3 ? 3 : 1; }

}  // namespace

bool host_view::needs_own_window(element* el) {
  if (!el || !doc_) return false;
  gool::rect box = el->border_box(this, 4);
  element* container = el->parent_element();
  while (container && !container->is_document() && !is_shown_popup(container)) container = container->parent_element();
  if (!container) container = doc_.ptr();
  gool::rect outer = container == doc_.ptr() ? gool::rect{0, 0, client_width_, client_height_}
                                             : container->border_box(this, 4);
  if (box.left < outer.left || box.top < outer.top || box.right > outer.right || box.bottom > outer.bottom)
    return true;
  for (int i = popups_.length(); i-- > 0;) {
    tool::handle<element> p = popups_[i].lock();
    if (!p || p.ptr() == container || p.ptr() == el) continue;
    gool::rect other = p->border_box(this, 4);
    if (!(box & other).empty()) return true;
  }
  return false;
}

bool host_view::float_element(element* el, gool::point& at, const gool::size* size, int mode, int reference) {
  if (!el || !doc_ || !belongs_to(el, this)) return false;
  tool::handle<view> hold(this);
  tool::handle<element> keep(el);
  el->measure(this);
  refresh_element(el, gool::rect());
  if (reference >= 1 && reference <= 9) {
    gool::rect margin = el->margin_box(this, 4), border = el->border_box(this, 4);
    gool::rect placed = place_reference_point({0, 0, margin.width(), margin.height()}, reference, at);
    at = {placed.left + (border.left - margin.left), placed.top + (border.top - margin.top)};
  }
  bool fresh = !el->airborn;
  if (fresh) el->airborn = new airborn_ctx();
  airborn_ctx* ctx = el->airborn.ptr();
  if (size) {
    // A negative extent grows from the point to the left (or upwards).
    int32_t w = size->x, h = size->y;
    if (w < 0) at.x += w + 1;
    if (h < 0) at.y += h + 1;
    w = std::abs(w);
    h = std::abs(h);
    ctx->width = w < 1 ? 300 : w;
    ctx->height = h < 1 ? 150 : h;
  }
  switch (mode) {
    case 1:
      ctx->mode = 0, ctx->x = at.x, ctx->y = at.y;
      break;
    case 2:
      ctx->mode = 1, ctx->x = at.x, ctx->y = at.y;
      break;
    case 3:
    case 4: {
      gool::point origin = window_ ? window_->client_origin() : gool::point{0, 0};
      ctx->mode = 2, ctx->x = at.x + origin.x, ctx->y = at.y + origin.y;
      break;
    }
    default:
      break;
  }
  for (int i = overlays_.length(); i-- > 0;)
    if (overlays_[i].ptr() == el) overlays_.remove(i);
  overlays_.push(tool::handle<element>(el));
  fit_to_placement(el);
  bool was_popup = is_shown_popup(el);
  if (mode >= 2 || needs_own_window(el)) {
    if (!was_popup) show_popup(el, el->parent_element(), 3, TOP_LEFT_AT_POINT, &at, popup_kind_of(mode));
  } else if (was_popup) {
    close_popup(el, false);
    el->reset_styles(this);
    el->measure(this);
    fit_to_placement(el);
    ctx->mode = 0;
  }
  if (was_popup && is_shown_popup(el)) {
    refresh_element(el, gool::rect());
    if (popup_entry* e = popup_entry_of(el)) e->kind = popup_kind_of(mode);
    show_popup(el, el->parent_element(), 3, TOP_LEFT_AT_POINT, &at, popup_kind_of(mode));
  }
  if (fresh)
    if (element* owner = el->parent_element()) queue_element_update(owner, 4);
  refresh_element(el, gool::rect());
  invalidate(gool::rect());
  return true;
}

void host_view::unfloat_element(element* el) {
  if (!el) return;
  tool::handle<element> keep(el);
  refresh_element(el, gool::rect());
  invalidate(gool::rect());
  if (is_shown_popup(el)) close_popup(el, false);
  for (int i = overlays_.length(); i-- > 0;)
    if (overlays_[i].ptr() == el) overlays_.remove(i);
  el->airborn.release();
  el->reset_styles(this);
  el->measure(this);
  queue_element_update(el, 4);
}

}  // namespace html
