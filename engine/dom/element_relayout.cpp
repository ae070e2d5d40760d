// The element's operations between layout and the rest of the engine: laying one element out
// again in place, cutting the laid-out document into pages, the scroll container and the window
// an element belongs to, scrolling it into view. What reads the computed style is answered by
// the installed layout services.
#include <algorithm>
#include "dom/element.h"

namespace html {

namespace {

bool has_own_layout(const element* el) { return el->layout && el->layout != layout_data::default_instance(); }

}  // namespace

bool element::relayout_in_place(view* v) {
  layout_services* s = installed_layout_services();
  return s && has_own_layout(this) && s->relayout_in_place(v, this);
}

bool element::refresh_layout(view* v) {
  if (layout_services* s = installed_layout_services()) s->refresh_layout(v, this);
  return false;
}

bool element::height_is_content_sized(view* v) {
  layout_services* s = installed_layout_services();
  return !s || s->height_is_content_sized(v, this);
}

bool element::has_x_overflow_clip(view* v) {
  layout_services* s = installed_layout_services();
  return s && has_own_layout(this) && s->overflow_clips_text(v, this, true);
}

bool element::has_y_overflow_clip(view* v) {
  layout_services* s = installed_layout_services();
  return s && has_own_layout(this) && s->overflow_clips_text(v, this, false);
}

bool element::fits_in_ancestors(view* v) {
  layout_services* s = installed_layout_services();
  return !s || s->fits_in_ancestors(v, this);
}

// ---- pagination ----------------------------------------------------------------------------------

int32_t element::paginate(view* v, page_span span, page_span& breaks, int32_t& counter, int32_t page) {
  layout_services* s = installed_layout_services();
  if (!s || !has_own_layout(this)) return 0;
  return s->paginate(v, this, span.top, span.bottom, breaks.top, breaks.bottom, counter, page);
}

void element::reset_pagination(view* v) {
  if (has_own_layout(this)) layout->first_page = layout->last_page = 0;
  for_each_layout_child([&](element* c) {
    c->reset_pagination(v);
    return false;
  });
}

int32_t element::paginate(view* v, gool::size page, tool::array<page_span>& out) {
  out.clear();
  const int32_t max_pages = 1000;
  int32_t H = page.y;
  ensure_layout(v);
  reset_pagination(v);
  int32_t T = has_own_layout(this) && layout->min_height != UNDEFINED_SIZE ? layout->min_height : 0;
  if (H >= 1) {
    for (int64_t start = 0; start < T && out.length() < max_pages;) {
      page_span pg{int32_t(start), int32_t(std::min<int64_t>(start + H - 1, INT32_MAX))};
      int64_t next = start + H;
      int32_t next32 = int32_t(std::min<int64_t>(next, INT32_MAX));
      page_span r{next32, next32};
      // Each element tells the ones after it, through the counter, how many are on the page.
      int32_t proposal = 0;
      int32_t number = out.length() + 1;
      for_each_layout_child([&](element* c) {
        c->paginate(v, pg, r, proposal, number);
        return false;
      });
      int32_t rspan = std::max(r.bottom - r.top, 0), pspan = std::max(pg.bottom - pg.top, 0);
      // A break moved up to keep an element whole; never to the page's own top, so pages advance.
      if (proposal > 0 && rspan < pspan && r.top > start && r.top < next) {
        pg.bottom = r.top;
        next = r.top;
      }
      out.push(pg);
      start = next;
    }
  }
  if (out.is_empty()) out.push(page_span{0, std::max(H, 1) - 1});
  return out.length();
}

// ---- containers, windows, scrolling into view ------------------------------------------------------

element* element::scroll_container(view* v, bool include_self) {
  element* e = include_self ? this : ui_parent(v);
  for (int depth = 0; e && depth < 100000; e = e->ui_parent(v), ++depth) {
    style_port* st = e->used_style_for(v);
    int32_t ox = st ? st->get_overflow_x() : UNDEFINED_VALUE, oy = st ? st->get_overflow_y() : UNDEFINED_VALUE;
    int32_t m = std::max(is_set(ox) ? ox : 0, is_set(oy) ? oy : 0);
    if (m > 0 || (e->state & state_bits::POPUP)) return e;
  }
  return get_document();
}

element* element::window_element(view* v, bool include_self) {
  element* e = include_self ? this : ui_parent(v);
  element* top = e;
  for (int depth = 0; e && depth < 100000; e = e->ui_parent(v), ++depth) {
    if (v && v->window_of(e)) return e;
    top = e;
  }
  return top;
}

iwindow* element::owner_window(view* v, bool include_self) {
  if (!v) return nullptr;
  element* w = window_element(v, include_self);
  if (iwindow* own = w ? v->window_of(w) : nullptr) return own;
  return v->window_of(nullptr);
}

bool element::scroll_into_view(view* v, element* target, bool to_top, int mode) {
  if (!v || !target) return false;
  tool::handle<element> hold(target);
  if (!(target->flags & element_flags::MEASURED) || !target->layout->measured ||
      !(target->flags & element_flags::LAYOUT_VALID)) {
    target->ensure_layout(v);
    element* c = target->scroll_container(v, false);
    if (c) c->ensure_layout(v);
  }
  gool::rect area = target->margin_box(v, 4);
  return v->scroll_area_into_view(this, target, area, to_top, mode);
}

}  // namespace html
