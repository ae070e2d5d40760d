// Scroll commands for an element (the window's own scroll bars send them to the root): offered to
// the element's handlers as a scroll event first; what nobody handles moves the element's content
// by the command, home and end to the content's edges, steps by a tenth of the viewport, pages by
// the viewport, within the content.
#include <algorithm>

#include "dom/document.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace {

enum scroll_code {
  HOME = 0,
  END = 1,
  STEP_FORWARD = 2,
  STEP_BACK = 3,
  PAGE_FORWARD = 4,
  PAGE_BACK = 5,
  POSITION = 6
};

// The new position on one axis; `extent` is the content's size, `viewport` the visible size.
int64_t position_for(int code, int32_t at, int32_t position, int32_t extent, int32_t viewport) {
  switch (code) {
    case HOME:
      return 0;
    case END:
      return int64_t(extent) - viewport;
    case STEP_FORWARD:
      return int64_t(at) + viewport / 10;
    case STEP_BACK:
      return int64_t(at) - viewport / 10;
    case PAGE_FORWARD:
      return int64_t(at) + viewport;
    case PAGE_BACK:
      return int64_t(at) - viewport;
    case POSITION:
      return position;
    default:
      return at;
  }
}

}  // namespace

bool host_view::scroll_command(element* el, bool vertical, int code, int position) {
  if (!el || !belongs_to(el, this)) return false;
  tool::handle<element> hold(el);
  tool::handle<event_scroll> e(new event_scroll(el, uint32_t(code)));
  e->vertical = vertical ? 1 : 0;
  e->position = position;
  if (offer_scroll(el, e.ptr())) return true;
  if (!el->layout || !belongs_to(el, this)) return false;
  const style& s = style_of(this, el);
  int32_t overflow = vertical ? s.overflow_y : s.overflow_x;
  if (!is_set(overflow) || overflow <= 1) return false;
  layout_data& d = *el->layout;
  int32_t extent = vertical ? d.scroll_height : d.scroll_width;
  if (extent == UNDEFINED_SIZE) return false;
  // What shows of the content: the client box, without the room the element's bars take.
  gool::rect client = el->client_box(this);
  int32_t viewport = vertical ? client.height() : client.width();
  int32_t at = vertical ? d.content_offset_y : d.content_offset_x;
  int64_t to = position_for(code, at, position, extent, viewport);
  // An explicit position may lie outside the content (animations overshoot); commands may not.
  if (code != POSITION) to = std::clamp<int64_t>(to, 0, std::max<int64_t>(0, int64_t(extent) - viewport));
  if (to == at) return false;
  gool::point p{d.content_offset_x, d.content_offset_y};
  (vertical ? p.y : p.x) = int32_t(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX));
  return scroll_to(p, el, 2, true, false);
}

}  // namespace html
