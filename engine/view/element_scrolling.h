// Default scrolling of elements: what an element does with a scroll event nobody handled (home,
// end, steps, pages, positions), with a wheel turn and with a pan gesture. Steps and pages are
// measured by the element's rows (a vertical flow's children), by a length of its
// `scroll-manner-x` / `scroll-manner-y` style, or by a tenth of the viewport and the viewport;
// the manner also says whether a move is animated (animated moves jump until scroll animations
// exist).
#pragma once
#include <cstdint>
#include "base/value.h"
#include "graphics/geom.h"
#include "view/event.h"

namespace html {

class host_view;
class style;

// Scroll event codes.
enum scroll_event_code : uint32_t {
  SCROLL_HOME = 0,
  SCROLL_END = 1,
  SCROLL_STEP_FORWARD = 2,
  SCROLL_STEP_BACK = 3,
  SCROLL_PAGE_FORWARD = 4,
  SCROLL_PAGE_BACK = 5,
  SCROLL_SET_POSITION = 6,
  SCROLL_ANIMATION_START = 11,
  SCROLL_ANIMATION_END = 12,
};
// Where a scroll event came from.
enum scroll_source : uint32_t {
  SCROLL_BY_WINDOW = 0,
  SCROLL_BY_KEYBOARD = 1,
  SCROLL_BY_SCROLLBAR = 2,
  SCROLL_BY_ANIMATOR = 3,
  SCROLL_BY_WHEEL = 4,
};

// An element's scroll position, viewport and content rectangle (right and bottom inclusive).
struct scroll_metrics {
  int32_t x = 0, y = 0;
  int32_t viewport_width = 0, viewport_height = 0;
  int32_t content_left = 0, content_top = 0, content_right = 0, content_bottom = 0;
};
bool get_scroll_metrics(host_view* v, element* el, scroll_metrics& out);

// The "step" or "page" parameter of the axis's scroll manner (undefined when absent).
tool::value scroll_manner_param(const style& s, bool vertical, const char* name);
// "animation", "step-animation", "page-animation" or "home-animation" (true when absent).
bool scroll_manner_animation(const style& s, bool vertical, const char* kind);
bool scroll_manner_wheel_animation(const style& s);

// Where steps and pages start: the running scroll animation's target, else the position.
int32_t scroll_target_x(host_view* v, element* el);
int32_t scroll_target_y(host_view* v, element* el);
// The new coordinate of one axis after a step or page (unit "step" or "page") forward or back,
// written into `pos`.
void scroll_step_target(host_view* v, element* el, bool vertical, bool forward, bool page, gool::point& pos,
                        gool::size viewport, const tool::value& amount);

// The element's default for a scroll event, after its handlers (the offer runs here first).
bool element_scroll_event(host_view* v, element* el, event_scroll* e);
// The default for a wheel turn (the offer runs here first).
bool element_wheel(host_view* v, element* el, event_mouse* e);
// The default for a gesture (the offer runs here first).
bool element_gesture(host_view* v, element* el, event_gesture* e);
// Whether a wheel turn may change a value control's value instead of scrolling around it.
bool wheel_may_change_value(host_view* v, element* el);

}  // namespace html
