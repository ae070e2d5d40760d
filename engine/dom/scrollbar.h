// html::scrollbar: the engine's own self-drawn scroll bar of a scrolling element, and its thin
// overlay form html::scrollbar_indicator. The record keeps the range, the position, the lengths of
// its parts along the track, the pointer state and the resolved part styles; the arithmetic
// (clamping, mirrored positions, slider geometry, hit testing) and the pointer handling live here.
// What needs the floors above goes through two seams: the scrollbar styler (part styles and their
// pixel sizes, installed by painting) and a scrollbar_host the caller passes in for pointer input
// and timers (capture, repaint, scroll events; the view implements it).
//
// An element keeps its pair of bars in its layout data (vertical_scrollbar, horizontal_scrollbar);
// the pair operations at the end of this header create, drop and place them. The element's scroll
// position is its layout data's content offset; a bar mirrors it.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "graphics/geom.h"

namespace html {

class element;
class view;
class layout_data;

// Parts of a bar, as hit testing, the part styles and the scroll events number them.
enum scrollbar_part : int32_t {
  SB_BASE = 0,  // the track
  SB_NEXT = 1,
  SB_PREV = 2,
  SB_SLIDER = 3,
  SB_PREV_PAGE = 4,  // track before the slider
  SB_NEXT_PAGE = 5,  // track after the slider
  SB_CORNER = 6,     // the square where two bars meet
  SB_PART_COUNT = 7,
};

// Scroll event types a bar sends.
enum scrollbar_notice : int32_t {
  SCROLL_STEP_PLUS = 2,
  SCROLL_STEP_MINUS = 3,
  SCROLL_PAGE_PLUS = 4,
  SCROLL_PAGE_MINUS = 5,
  SCROLL_POS = 6,
  SCROLL_SLIDER_RELEASED = 7,
  SCROLL_SLIDER_PRESSED = 10,
};

constexpr int32_t SCROLLBAR_UNSET = int32_t(0x80000000u);

// Pixel sizes a part's style declares; UNDEFINED (0x80000000) where the style leaves them unset.
struct scrollbar_part_metrics {
  int32_t width = SCROLLBAR_UNSET, height = SCROLLBAR_UNSET;
  int32_t min_width = SCROLLBAR_UNSET, min_height = SCROLLBAR_UNSET;
  int32_t margins[4] = {};  // left, top, right, bottom
  bool hidden = false;      // display or visibility "none"
};

// What the view does for a bar while it handles pointer input.
class scrollbar_host {
 public:
  virtual ~scrollbar_host() = default;
  // Strict capture: every pointer event goes to the element until released.
  virtual void capture(element* el) = 0;
  virtual void release_capture() = 0;
  // Repaints a rectangle of the element's box (empty: all it paints).
  virtual void refresh(element* el, const gool::rect& r) = 0;
  // A scroll event from the bar to the element's scroll handling.
  virtual void notify(element* el, int32_t type, int32_t position, bool vertical, int32_t extra) = 0;
  // An element timer of the view (kind 1); the bar's on_timer answers it.
  virtual void set_timer(element* el, uint32_t key, uint32_t ms) = 0;
};

// A pointer event as a bar sees it.
struct scrollbar_mouse {
  uint32_t code = 0;     // event code, 0x8000 while sinking
  gool::point pos;       // in the element's box
  uint32_t buttons = 0;  // 1 the left button
  bool shift = false;
  bool target_is_element = false;
  bool target_inside = false;  // the target is the element or one of its descendants
  int32_t cursor = -1;         // out: the cursor to show, -1 leaves it
};

class scrollbar : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(scrollbar, tool::resource)
  scrollbar(bool vertical, bool reversed) : vertical(vertical), reversed(reversed) {}
  ~scrollbar() override;
  tool::chars class_name() const override { return tool::chars("scrollbar"); }

  virtual bool on_mouse(view* v, element* el, scrollbar_host& host, scrollbar_mouse& m);
  // Keeps the timer running when true.
  virtual bool on_timer(view*, element*, scrollbar_host&, uint32_t) { return false; }
  // Lengths of the buttons and the slider from the bar's size and range.
  virtual void layout_parts(view* v, element* el);
  int32_t set_range(int32_t min, int32_t max, int32_t page, int32_t step);
  int32_t effective_position() const;
  // Answers the previously stored value (unset read as the minimum).
  int32_t set_position(int32_t p, bool no_clamp);
  gool::rect local_box() const { return {0, 0, rect.width(), rect.height()}; }
  void set_rect(const gool::rect& r) { rect = r; }
  const gool::rect& get_rect() const { return rect; }
  virtual bool is_control_backed() const { return false; }
  virtual bool is_plain() const { return !is_control_backed(); }
  virtual bool is_overlay() const { return false; }
  virtual bool takes_room() const { return !is_control_backed(); }
  virtual void on_hover_start(view*, element*, scrollbar_host&) {}
  virtual void on_hover_end(view*, element*, scrollbar_host&) {}
  // Width of a vertical bar, height of a horizontal one.
  int32_t thickness_v(view* v, element* el);
  int32_t thickness_h(view* v, element* el);
  int32_t hit_test(gool::point p) const;
  void release_styles();
  int32_t value_to_pixel(int32_t p, int32_t thickness, int32_t length) const;
  int32_t pixel_to_value(int32_t offset, int32_t thickness, int32_t length) const;
  // 1 normal, 2 hover, 3 pressed, 4 disabled.
  int32_t part_appearance(int32_t part) const;
  // Element state bits (hover, active, disabled) the part's style is matched with.
  uint64_t part_state_bits(int32_t part) const;
  void resolve_styles(view* v, element* el);
  virtual int32_t min_slider_length(view* v, element* el, int32_t def);
  virtual int32_t prev_length(view* v, element* el, int32_t def);
  virtual int32_t next_length(view* v, element* el, int32_t def);
  virtual void refresh(view* v, element* el, scrollbar_host& host);
  void notify(element* el, scrollbar_host& host, int32_t type, int32_t position, int32_t extra);

  // Enabled: there is something to scroll, the range is longer than a page. (A range of exactly one
  // page is what "scroll" shows for content that fits: its parts are disabled.)
  bool enabled() const { return minimum < maximum && int64_t(maximum) - minimum > page; }
  // Thickness t and length L of the bar's rectangle.
  int32_t thickness() const { return vertical ? rect.width() : rect.height(); }
  int32_t length() const { return vertical ? rect.height() : rect.width(); }
  // The resolved style of a part (by part code), null while it has none.
  tool::resource* part_style(int32_t part) const;
  void set_part_style(int32_t part, tool::resource* s);
  // The part's resolved style metrics; false when it has no style.
  bool part_metrics(view* v, element* el, int32_t part, scrollbar_part_metrics& out, int32_t reference) const;

  bool vertical;
  int32_t minimum = 0, maximum = 100, page = 10, step = 1;
  int32_t position = SCROLLBAR_UNSET;
  int32_t prev_offset = 0;
  int32_t slider_length = 0;
  int32_t free_length = 0;  // the track length less the thickness, as the last layout saw it
  int32_t slider_offset = 0;
  int32_t prev_len = 0, next_len = 0;
  int32_t grab_offset = 0;
  bool pressed = false;
  int32_t hover_part = 0;
  gool::rect rect;
  bool reversed;
  bool at_start = false;  // a vertical bar on the left (right-to-left elements)
  // Base, next, prev, next-page, prev-page, slider, corner; resolved by the styler.
  tool::handle<tool::resource> part_styles[SB_PART_COUNT];
  bool styled_pressed = false;
  int32_t styled_hover_part = -1;
  bool styled_enabled = false;
  tool::string style_set_name;
  // Pixels the bar takes from the element's client box (0 for overlays).
  int32_t room = 0;

 protected:
  void drag(view* v, element* el, scrollbar_host& host, int32_t d);
  void press(view* v, element* el, scrollbar_host& host, int32_t part, int32_t d);
};

// The thin overlay bar of overflow "scroll-indicator": no buttons, no room taken, fading in while
// the pointer rests on it.
class scrollbar_indicator : public scrollbar {
 public:
  HALVIR_TYPE_TOKEN(scrollbar_indicator, scrollbar)
  using scrollbar::scrollbar;
  tool::chars class_name() const override { return tool::chars("scrollbar_indicator"); }

  bool on_mouse(view* v, element* el, scrollbar_host& host, scrollbar_mouse& m) override;
  bool on_timer(view* v, element* el, scrollbar_host& host, uint32_t key) override;
  void layout_parts(view* v, element* el) override;
  void refresh(view* v, element* el, scrollbar_host& host) override;
  bool is_plain() const override { return false; }
  bool is_overlay() const override { return true; }
  bool takes_room() const override { return false; }
  int32_t prev_length(view*, element*, int32_t) override { return 0; }
  int32_t next_length(view*, element*, int32_t) override { return 0; }
  void on_hover_start(view* v, element* el, scrollbar_host& host) override;
  void on_hover_end(view* v, element* el, scrollbar_host& host) override;

  // The default thin width for a resolution (7 pixels at 96 dpi).
  static int32_t default_thin_width(int32_t dpi) { return 7 * dpi / 96; }

  enum timer_key : uint32_t { FADE_STEP = 3, FADE_OUT_DELAY = 8, FADE_IN_DELAY = 9 };

  bool hovered = false;
  int32_t level = 0;  // 0 faded out .. 10 fully shown
  int32_t direction = 0;
};

// ---- the element's pair of bars -------------------------------------------------------------------

// Overflow kinds of the pair: 1 shown when needed, 2 always, 3 indicator, 4 from the style.
// Creates, updates or drops the bar for a range and a page; true when a classic bar appeared or a
// bar went away.
bool scrollbars_set_vertical(view* v, element* el, int32_t min, int32_t max, int32_t page, int kind);
bool scrollbars_set_horizontal(view* v, element* el, int32_t min, int32_t max, int32_t page, int kind);
// Gives the bars their rectangles in the element's box and lays out their parts.
void scrollbars_layout(view* v, element* el);
// After the content offset changed (the element scrolled): the bars show it.
void scrollbars_follow_offset(element* el);
// The bar kind for an overflow value: scroll 2 -> 2, auto 3 -> 1, scroll-indicator 5 -> 3, else 0.
int scrollbar_mode(int32_t overflow);

scrollbar* plain_first(const layout_data& d);
scrollbar* plain_second(const layout_data& d);
scrollbar* control_first(const layout_data& d);
scrollbar* control_second(const layout_data& d);
// The point (element box coordinates) lies on a plain bar, edges included.
bool hit_plain(const layout_data& d, gool::point p);
// The bar under the point, plain or overlay; null when none.
scrollbar* scrollbar_at(const layout_data& d, gool::point p);

}  // namespace html
