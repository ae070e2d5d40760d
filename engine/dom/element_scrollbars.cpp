// The element's scroll bars follow its overflow: created when the content outgrows the client box
// (or always, for "scroll"), dropped when it fits again. A bar that takes room narrows the client
// box, so the passes run again with the new client size, at most twice.
#include "dom/bar_apart.h"
#include "dom/element.h"
#include "dom/scrollbar.h"

namespace html {

namespace {

struct bar_metrics {
  int32_t client_w = 0, client_h = 0, content_w = 0, content_h = 0;
  bool operator==(const bar_metrics&) const = default;
};

int32_t size_or_zero(int32_t v) { return v == UNDEFINED_SIZE ? 0 : v; }

bar_metrics metrics_of(element* el, view* v) {
  const layout_data& d = *el->layout;
  gool::rect c = el->client_box(v);
  int64_t insets = int64_t(d.insets_a[0]) + d.insets_b[0] + d.insets_a[2] + d.insets_b[2];
  int64_t cw = size_or_zero(d.scroll_width) + insets;
  return {c.width(), c.height(), int32_t(std::min<int64_t>(cw, INT32_MAX)), size_or_zero(d.scroll_height)};
}

}  // namespace

void element::update_scrollbars(view* v) {
  if (!layout || layout == layout_data::default_instance()) return;
  if (flags2 & (element_flags::KEEPS_Y_POSITION | element_flags::KEEPS_X_POSITION)) return;
  style_port* s = used_style_for(v);
  int mx = s ? scrollbar_mode(s->get_overflow_x()) : 0;
  int my = s ? scrollbar_mode(s->get_overflow_y()) : 0;
  tool::handle<layout_data> hold(layout);
  tool::handle<element> self(this);
  layout_data& d = *layout;
  if (!d.vertical_scrollbar && !d.horizontal_scrollbar && !mx && !my) return;
  int32_t w = d.width, h = d.height;
  bar_metrics m = metrics_of(this, v);
  bool any = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bar_metrics start = m;
    bool changed = false;
    if (!mx) {
      if (d.horizontal_scrollbar) {
        d.horizontal_scrollbar = nullptr;
        d.content_offset_x = 0;
        changed = true;
      }
    } else {
      changed = scrollbars_set_horizontal(v, this, 0, m.content_w, m.client_w, mx);
    }
    if (changed) {
      any = true;
      layout_height(v, h);
      m = metrics_of(this, v);
    }
    changed = false;
    if (!my) {
      if (d.vertical_scrollbar) {
        d.vertical_scrollbar = nullptr;
        if (d.content_offset_y > 0) d.content_offset_y = 0;
        changed = true;
      }
    } else if (!(d.vertical_scrollbar && (flags2 & element_flags::VERTICAL_BAR_APART))) {
      changed = scrollbars_set_vertical(v, this, 0, m.content_h, m.client_h, my);
    }
    if (changed) {
      any = true;
      layout_width(v, w);
      layout_height(v, h);
      m = metrics_of(this, v);
    }
    if (!changed && m == start) break;
  }
  d.scrollbars_laid_out = 0;
  if (any && v) v->refresh(this);
}

}  // namespace html
