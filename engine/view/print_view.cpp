/*
 * Lets a document be laid out and drawn page by page without a window. Drawing is filtered by the
 * current page and band, while repaints and posted work are passed to the host view, which is held
 * weakly; once it is gone, those requests do nothing.
 */
#include "view/print_view.h"

#include "dom/layout_data.h"

namespace html {

print_view::print_view(host_view* host) : host_(host) {
  view_params p;
  p.parent = host;
  p.kind = PRINT_TARGET;
  init(p);
}

// Saves the old band so that scopes can nest. The page number is not part of it and must be set
// separately.
print_view::band_scope::band_scope(print_view* v, int32_t top, int32_t bottom)
    : view_(v), saved_mode_(v->band_mode), saved_top_(v->band_top), saved_bottom_(v->band_bottom) {
  v->band_mode = true;
  v->band_top = top;
  v->band_bottom = bottom;
}

print_view::band_scope::~band_scope() {
  view_->band_mode = saved_mode_;
  view_->band_top = saved_top_;
  view_->band_bottom = saved_bottom_;
}

host_view* print_view::host() const {
  tool::handle<view> h = host_.lock();
  // The plain pointer does not keep the host alive, so callers should use it at once.
  return h ? tool::type_cast<host_view>(h.ptr()) : nullptr;
}

gool::size print_view::client_size() {
  tool::handle<element> page = page_element.lock();
  if (!page || !page->layout) return gool::size(0, 0);
  return gool::size(page->layout->width, page->layout->height);
}

bool print_view::skip_element(gool::graphics* g, element* el) {
  if (view::skip_element(g, el)) return true;
  if (!el || !el->layout) return false;
  int32_t first = el->layout->first_page, last = el->layout->last_page;
  // A page number of 0 means the element was not placed on pages, so it is drawn on every one.
  if (first == 0 || last == 0) return false;
  return current_page < first || current_page > last;
}

bool print_view::draws_text_line(int32_t page, float top, float bottom) {
  if (!band_mode) return true;
  // Page 0 skips the page test and leaves the decision to the band.
  if (page != 0 && page != current_page) return false;
  return top >= float(band_top) && bottom <= float(band_bottom);
}

void print_view::refresh(element*) {
  if (host_view* h = host()) h->refresh_view();
}

void print_view::refresh_area(element*, const gool::rect&) {
  if (host_view* h = host()) h->refresh_view();
}

void print_view::wake_pump() {
  host_view* h = host();
  if (!h) return;
  // The captured handle keeps this view alive until the host's queue has run the function.
  tool::handle<view> self(this);
  h->post_functor(
      [self] {
        static_cast<print_view*>(self.ptr())->call_in_view_scope();
        return true;
      },
      false);
}

}  // namespace html
