/*
 * Computes the range, part geometry and pointer behaviour of an element's scroll bars, both plain
 * bars and fading indicators. The two scrollbars_set functions create, update or drop a bar
 * through set_bar, which also passes the content offset to it and back. scrollbars_layout then
 * gives the bars their rectangles and runs layout_parts, whose offsets hit_test and the mouse code
 * read, so range, rectangle and parts must be settled in that order. Pointer input runs from
 * on_mouse through press or drag to the host's notify; of these, only drag moves the bar itself,
 * while steps and pages just report a target.
 */
#include "dom/scrollbar.h"
#include <algorithm>
#include <initializer_list>
#include "dom/bar_apart.h"
#include "dom/element.h"
#include "dom/layout_data.h"
#include "dom/ports/scrollbar_styler.h"

namespace html {

namespace {

// While this is null, part_metrics answers false and the thicknesses fall back to 10.
scrollbar_styler* styler = nullptr;

// All four edges count as inside, so two rectangles that share an edge both contain the points on
// it.
bool inside_inclusive(const gool::rect& r, gool::point p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The lower bound is INT32_MIN + 1, so INT32_MIN itself never comes out.
int32_t clamp64(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN + 1 ? INT32_MIN + 1 : int32_t(v);
}

// num / den rounded half away from zero; den is positive.
int64_t round_div(int64_t num, int64_t den) {
  // The remainder has the sign of num, so each sign is tested apart: 5 / 2 gives 3, and -5 / 2 has
  // q = -2, r = -1 and becomes -3.
  int64_t q = num / den, r = num % den;
  if (r < 0 ? -2 * r >= den : 2 * r >= den) q += r < 0 ? -1 : 1;
  return q;
}

// Zero counts as usable: a style may shrink a part to nothing, while an unset or negative length
// takes the default.
int32_t def_if_unusable(int32_t px, int32_t def) { return px == SCROLLBAR_UNSET || px < 0 ? def : px; }

}  // namespace

void install_scrollbar_styler(scrollbar_styler* s) { styler = s; }
scrollbar_styler* installed_scrollbar_styler() { return styler; }

scrollbar::~scrollbar() { release_styles(); }

// Part codes start at 0, so -1 in styled_hover_part matches no part.
void scrollbar::release_styles() {
  style_set_name = tool::string();
  for (int i = SB_PART_COUNT; i-- > 0;) part_styles[i] = nullptr;
  styled_hover_part = -1;
}

// ---- range and position -------------------------------------------------------------------------

int32_t scrollbar::effective_position() const {
  // An unset position reads as the minimum here, and as distance 0 from the far end on a mirrored
  // bar.
  if (!reversed) return position == SCROLLBAR_UNSET ? minimum : position;
  // A mirrored bar stores the distance from the far end; read back exactly what was set.
  int32_t stored = position == SCROLLBAR_UNSET ? 0 : position;
  // With maximum 100 and page 20 a stored 30 reads as 50, and setting 50 stores 100 - 20 - 50 = 30
  // again.
  return clamp64(int64_t(maximum) - page - stored);
}

// The result is the stored value from before the call, not the new position.
int32_t scrollbar::set_position(int32_t p, bool no_clamp) {
  int32_t before = position == SCROLLBAR_UNSET ? minimum : position;
  if (!no_clamp) {
    int64_t hi = int64_t(maximum) - page;
    // When the page covers the whole range there is nowhere to scroll and the position is the
    // minimum. The test also keeps std::clamp from getting a lower bound above its upper one.
    p = minimum >= hi ? minimum : int32_t(std::clamp<int64_t>(p, minimum, hi));
  }
  position = reversed ? clamp64(int64_t(maximum) - page - p) : p;
  return before;
}

int32_t scrollbar::set_range(int32_t min, int32_t max, int32_t pg, int32_t st) {
  // The new bounds go in first because effective_position and set_position compute with them. A
  // mirrored bar keeps its stored distance, so its effective position shifts with the maximum:
  // with page 20, a stored 30 reads 50 at maximum 100 and 100 at maximum 150.
  minimum = min, maximum = max, page = pg, step = st;
  int64_t hi = int64_t(max) - pg + 1;
  if (hi < effective_position()) set_position(clamp64(hi), false);
  if (effective_position() < min) return set_position(min, false);
  return effective_position();
}

// ---- geometry -------------------------------------------------------------------------------------

void scrollbar::resolve_styles(view* v, element* el) {
  if (styler) styler->resolve_styles(v, el, this);
}

namespace {
// Part code -> slot of part_styles (base, next, prev, next-page, prev-page, slider, corner).
constexpr int style_slot[SB_PART_COUNT] = {0, 1, 2, 5, 4, 3, 6};
}  // namespace

// Null for a part code out of range as well as for a part without a style.
tool::resource* scrollbar::part_style(int32_t part) const {
  return part >= 0 && part < SB_PART_COUNT ? part_styles[style_slot[part]].ptr() : nullptr;
}

void scrollbar::set_part_style(int32_t part, tool::resource* s) {
  if (part >= 0 && part < SB_PART_COUNT) part_styles[style_slot[part]] = s;
}

// On false `out` is untouched and the caller uses its own default. This does not resolve styles,
// so callers must have done that before.
bool scrollbar::part_metrics(view* v, element* el, int32_t part, scrollbar_part_metrics& out,
                             int32_t reference) const {
  tool::resource* s = part_style(part);
  if (!s || !styler) return false;
  styler->part_metrics(v, el, s, reference, out);
  return true;
}

// The default serves twice: as the reference the styler gets for the metrics, and as the result
// when the style gives no usable width.
int32_t scrollbar::thickness_v(view* v, element* el) {
  resolve_styles(v, el);
  int32_t def = styler ? styler->system_metric(v, 20) : 10;
  scrollbar_part_metrics m;
  if (part_metrics(v, el, SB_BASE, m, def)) return def_if_unusable(m.width, def);
  return def;
}

// As thickness_v, but a horizontal bar's thickness is the base part's height.
int32_t scrollbar::thickness_h(view* v, element* el) {
  resolve_styles(v, el);
  int32_t def = styler ? styler->system_metric(v, 19) : 10;
  scrollbar_part_metrics m;
  if (part_metrics(v, el, SB_BASE, m, def)) return def_if_unusable(m.height, def);
  return def;
}

// Measured along the bar, so a vertical bar reads the minimum height. It relies on layout_parts
// having resolved the styles.
int32_t scrollbar::min_slider_length(view* v, element* el, int32_t def) {
  scrollbar_part_metrics m;
  if (!part_metrics(v, el, SB_SLIDER, m, 0)) return def;
  return def_if_unusable(vertical ? m.min_height : m.min_width, def);
}

int32_t scrollbar::prev_length(view* v, element* el, int32_t def) {
  scrollbar_part_metrics m;
  if (!part_metrics(v, el, SB_PREV, m, 0)) return def;
  // A hidden button takes no length at all, so the track starts right at the bar's edge; it does
  // not fall back to the default.
  return m.hidden ? 0 : def_if_unusable(vertical ? m.height : m.width, def);
}

int32_t scrollbar::next_length(view* v, element* el, int32_t def) {
  scrollbar_part_metrics m;
  if (!part_metrics(v, el, SB_NEXT, m, 0)) return def;
  return m.hidden ? 0 : def_if_unusable(vertical ? m.height : m.width, def);
}

// Example: length 200, thickness and both buttons 16, range 0 to 1000, page 250. The track is 168,
// the slider 168 * 250 / 1000 = 42, and at position 300 it starts at 16 + 50 = 66.
void scrollbar::layout_parts(view* v, element* el) {
  resolve_styles(v, el);
  int32_t t = thickness(), len = length();
  prev_offset = 0;
  prev_len = prev_length(v, el, t);
  next_len = next_length(v, el, t);
  slider_length = slider_offset = 0;
  // An empty range leaves the buttons and no slider; returning here also avoids dividing by zero
  // below.
  if (maximum <= minimum) return;
  if (int64_t(len) < int64_t(prev_len) + next_len) {
    // Buttons too long for the bar share it, the odd pixel going to the next button: a length of
    // 15 splits into 7 and 8.
    prev_len = len / 2;
    next_len = len - len / 2;
    return;
  }
  free_length = len - t;
  int64_t track = int64_t(len) - prev_len - next_len;
  int64_t slider = track * page / (int64_t(maximum) - minimum);
  slider = std::max<int64_t>(slider, min_slider_length(v, el, 4));
  // Besides the style's minimum, the slider is never shorter than half the bar's thickness, so a
  // huge range still leaves something to grab.
  slider = std::max<int64_t>(slider, t / 2);
  // A slider that would fill the track is dropped. Length 0 also turns off the shift-click jump in
  // on_mouse.
  if (slider >= track) {
    slider_length = 0;
    slider_offset = t;
    return;
  }
  // The length must be stored before the offset is computed, because value_to_pixel subtracts
  // slider_length from the room it may use.
  slider_length = int32_t(slider);
  slider_offset = value_to_pixel(effective_position(), t, len);
}

int32_t scrollbar::value_to_pixel(int32_t p, int32_t, int32_t len) const {
  int64_t den = int64_t(maximum) - page - minimum;
  // Nothing to scroll: the slider rests against the previous button, and the division below is
  // avoided.
  if (den <= 0) return prev_len;
  int64_t room = int64_t(len) - slider_length - next_len - prev_len;
  return clamp64(prev_len + round_div(room * (int64_t(p) - minimum), den));
}

// Turns a slider offset into a value, using the lengths layout_parts left. The result may pass the
// last scroll position: in the example at layout_parts, the far end, offset 142, gives 751, which
// set_position and notify bring back to 750.
int32_t scrollbar::pixel_to_value(int32_t offset, int32_t, int32_t len) const {
  int64_t free = int64_t(len) - slider_length - next_len;
  if (free <= prev_len || minimum >= maximum) return minimum;
  int64_t v = minimum + round_div((int64_t(offset) - prev_len) * (int64_t(maximum) - page - minimum + 1),
                                  free - prev_len);
  return int32_t(std::clamp<int64_t>(v, minimum, maximum));
}

// Looks only at the distance along the bar; callers check the rectangle where it matters. In the
// example at layout_parts, 16 to 65 is the previous page, 66 to 107 the slider, 108 to 183 the
// next page, and 184 onward the next button.
int32_t scrollbar::hit_test(gool::point p) const {
  int32_t d = vertical ? p.y - rect.top : p.x - rect.left;
  if (d < prev_len) return SB_PREV;
  if (d < slider_offset) return SB_PREV_PAGE;
  if (d < slider_offset + slider_length) return SB_SLIDER;
  if (d < length() - next_len) return SB_NEXT_PAGE;
  return SB_NEXT;
}

// The corner never looks disabled, since it has no range of its own to scroll.
int32_t scrollbar::part_appearance(int32_t part) const {
  if (!enabled() && part != SB_CORNER) return 4;
  if (part == hover_part) return pressed ? 3 : 2;
  return 1;
}

// Makes the same choices as part_appearance, as state bits. A pressed part keeps the hover bit 0x2
// and adds 0x4.
uint64_t scrollbar::part_state_bits(int32_t part) const {
  if (!enabled() && part != SB_CORNER) return 0x80;
  if (part == hover_part) return pressed ? 0x2 | 0x4 : 0x2;
  return 0;
}

// ---- pointer input --------------------------------------------------------------------------------

void scrollbar::refresh(view* v, element* el, scrollbar_host& host) {
  // Callers change hover_part or pressed first, so the styles are resolved for the new state
  // before the repaint.
  resolve_styles(v, el);
  host.refresh(el, rect);
}

void scrollbar::notify(element* el, scrollbar_host& host, int32_t type, int32_t p, int32_t extra) {
  int64_t hi = int64_t(maximum) - page;
  // Press sends targets that may overshoot: at position 740 with step 20 and last position 750,
  // the host hears 750. When the page covers the range the value goes out as it is.
  if (minimum < hi) p = int32_t(std::clamp<int64_t>(p, minimum, hi));
  host.notify(el, type, p, vertical, extra);
}

void scrollbar::drag(view* v, element* el, scrollbar_host& host, int32_t d) {
  int32_t len = length();
  // The max keeps the bounds in order for std::clamp even when the slider and the next button
  // leave no room.
  int32_t hi = std::max(prev_len, len - slider_length - next_len);
  // Subtracting grab_offset keeps the grabbed point of the slider under the pointer.
  slider_offset = std::clamp(d - grab_offset, prev_len, hi);
  int32_t p = pixel_to_value(slider_offset, thickness(), len);
  set_position(p, false);
  refresh(v, el, host);
  notify(el, host, SCROLL_POS, p, hover_part);
}

void scrollbar::press(view*, element* el, scrollbar_host& host, int32_t part, int32_t d) {
  // Held in 64 bits so that adding a step or page cannot overflow before clamp64.
  int64_t p = effective_position();
  switch (part) {
    case SB_NEXT:
      notify(el, host, SCROLL_STEP_PLUS, clamp64(p + step), hover_part);
      break;
    case SB_PREV:
      notify(el, host, SCROLL_STEP_MINUS, clamp64(p - step), hover_part);
      break;
    case SB_SLIDER:
      // Remembers where inside the slider the pointer went down; drag needs it on every later
      // move.
      grab_offset = d - slider_offset;
      notify(el, host, SCROLL_SLIDER_PRESSED, int32_t(p), hover_part);
      break;
    case SB_PREV_PAGE:
      notify(el, host, SCROLL_PAGE_MINUS, clamp64(p - page), hover_part);
      break;
    case SB_NEXT_PAGE:
      notify(el, host, SCROLL_PAGE_PLUS, clamp64(p + page), hover_part);
      break;
    default:
      break;
  }
}

bool scrollbar::on_mouse(view* v, element* el, scrollbar_host& host, scrollbar_mouse& m) {
  // Host callbacks may lead to set_bar dropping the element's handle to this bar, so this one
  // keeps it alive until the function returns.
  tool::handle<scrollbar> hold(this);
  // A pressed bar goes on handling events outside its rectangle, so a drag survives the pointer
  // straying off the bar.
  if (!pressed && !inside_inclusive(rect, m.pos)) {
    if (hover_part) {
      hover_part = 0;
      refresh(v, el, host);
    }
    return false;
  }
  if (!m.target_inside) return false;
  m.cursor = 0;  // the arrow
  int32_t d = vertical ? m.pos.y - rect.top : m.pos.x - rect.left;
  bool left = (m.buttons & 1) != 0;
  switch (m.code) {
    case 1:  // leave
      // With the left button held the hover part stays, since it also names the part being pressed
      // or dragged.
      if (!left) {
        hover_part = 0;
        refresh(v, el, host);
      }
      return false;
    case 0x8002: {  // move
      if (!m.target_is_element) return false;
      if (pressed && hover_part == SB_SLIDER && left) {
        drag(v, el, host, d);
        return true;
      }
      // A held button that is not dragging the slider consumes the move without changing
      // hover_part, which the tick compares against.
      if (left) return true;
      int32_t part = hit_test(m.pos);
      if (part != hover_part) {
        hover_part = part;
        refresh(v, el, host);
      }
      return true;
    }
    case 0x8003:  // up
      host.release_capture();
      // After a press hover_part still names the pressed part, so the slider's release is reported
      // even when the pointer has left it.
      if (!pressed) hover_part = hit_test(m.pos);
      if (hover_part == SB_SLIDER && pressed && left)
        notify(el, host, SCROLL_SLIDER_RELEASED, effective_position(), SB_SLIDER);
      // Cleared only after the notice, which depends on it.
      pressed = false;
      refresh(v, el, host);
      return true;
    case 0x8007:  // tick while a button is held
      // Repeats the step or page only while the pointer is over the part first pressed. Paging
      // therefore stops once the slider has reached the pointer, as hit_test then answers
      // SB_SLIDER.
      if (left && pressed && hover_part != SB_SLIDER && hit_test(m.pos) == hover_part)
        press(v, el, host, hover_part, d);
      return true;
    case 0x8004:  // down
    case 0x8005:  // double click
    case 0x800F:  // triple click
      if (!left || !m.target_is_element) return false;
      // Repeated clicks run the same code but only the first press asks for the capture.
      if (m.code == 0x8004) host.capture(el);
      if (m.shift && slider_length > 0) {
        // Jump: the slider's middle comes under the pointer and is dragged from there.
        hover_part = SB_SLIDER;
        pressed = true;
        // With a slider of 42 a click at 120 puts its start at 120 - 21 = 99, unless the ends of
        // the track stop it.
        grab_offset = slider_length / 2;
        drag(v, el, host, d);
        return true;
      }
      {
        int32_t part = hit_test(m.pos);
        if (!pressed) {
          hover_part = part;
          pressed = true;
        }
        refresh(v, el, host);
        press(v, el, host, part, d);
      }
      return true;
    case 4095:
      return true;
    default:
      return false;
  }
}

// ---- the indicator --------------------------------------------------------------------------------

void scrollbar_indicator::layout_parts(view* v, element* el) {
  resolve_styles(v, el);
  int32_t t = thickness(), len = length();
  // An indicator has no buttons. With both lengths 0 the inherited value_to_pixel and hit_test use
  // the whole length as the track.
  prev_offset = prev_len = next_len = slider_length = slider_offset = grab_offset = 0;
  if (maximum <= minimum) return;
  free_length = len - t;
  int64_t slider = int64_t(len) * page / (int64_t(maximum) - minimum);
  // The slider is at least as long as the bar is thick: at length 200 and thickness 8, a page of
  // 20 in a range of 1000 gives 4, raised to 8.
  slider = std::max<int64_t>(slider, t);
  // A bar shorter than its own thickness has no room for a slider.
  if (len < slider) {
    slider_offset = t;
    slider_length = 0;
    return;
  }
  slider_length = int32_t(slider);
  slider_offset = value_to_pixel(effective_position(), 0, len);
}

void scrollbar_indicator::refresh(view* v, element* el, scrollbar_host& host) {
  resolve_styles(v, el);
  // The host gets a default rectangle instead of the bar's own.
  host.refresh(el, gool::rect());
}

bool scrollbar_indicator::on_mouse(view* v, element* el, scrollbar_host& host, scrollbar_mouse& m) {
  tool::handle<scrollbar> hold(this);
  bool handled = scrollbar::on_mouse(v, el, host, m);
  // Checked after the base class has handled the event, because that is what updates hover_part.
  if (hover_part && m.code == 0x8002)
    host.set_timer(el, FADE_IN_DELAY, 100);
  else if (!hover_part && m.code == 0x8008 && level > 0)
    host.set_timer(el, FADE_OUT_DELAY, 2000);
  return handled;
}

bool scrollbar_indicator::on_timer(view* v, element* el, scrollbar_host& host, uint32_t key) {
  switch (key) {
    case FADE_IN_DELAY:
      // The pointer may have left during the delay, so the hover is checked again. The level
      // starts at 1 because a fade step moves only levels 1 to 9.
      if (level == 0 && hover_part) {
        host.set_timer(el, FADE_STEP, 16);
        level = 1;
        direction = 1;
        refresh(v, el, host);
      }
      return false;
    case FADE_OUT_DELAY:
      if (level >= 1) {
        direction = -1;
        // Starts at 9, not 10, since 10 is a resting level that a fade step would not move.
        level = 9;
        host.set_timer(el, FADE_STEP, 16);
        refresh(v, el, host);
      }
      return false;
    case FADE_STEP: {
      // Taken before the level changes: fading in from 1 reaches 10 on the ninth step, which still
      // answers true, and the tenth clears the direction and answers false.
      bool keep = level >= 1 && level <= 9;
      if (keep)
        level = std::clamp(level + direction, 0, 10);
      else
        direction = 0;
      refresh(v, el, host);
      return keep;
    }
    default:
      return false;
  }
}

void scrollbar_indicator::on_hover_start(view* v, element* el, scrollbar_host& host) {
  hovered = true;
  refresh(v, el, host);
}

void scrollbar_indicator::on_hover_end(view* v, element* el, scrollbar_host& host) {
  hovered = false;
  // While a part is pressed the indicator does not start to fade out, even with the pointer off
  // the element.
  if (pressed) return;
  if (level > 0) host.set_timer(el, FADE_OUT_DELAY, 2000);
  refresh(v, el, host);
}

// ---- the pair ---------------------------------------------------------------------------------------

int scrollbar_mode(int32_t overflow) {
  // The answers are the kinds set_bar works with: 2 keeps a bar even when the content fits, 3
  // makes an indicator, 1 a plain bar when needed. 0 means the overflow value selects none of
  // these.
  switch (overflow) {
    case 2:
      return 2;
    case 3:
      return 1;
    case 5:
      return 3;
    default:
      return 0;
  }
}

namespace {

// An element without a used style counts as overflow 0, which scrollbar_mode maps to 0.
int32_t overflow_of(view* v, element* el, bool vertical) {
  style_port* s = el->used_style_for(v);
  return s ? (vertical ? s->get_overflow_y() : s->get_overflow_x()) : 0;
}

bool is_rtl(view* v, element* el) {
  style_port* s = el->used_style_for(v);
  return s && s->get_direction() == 1;
}

// Creates, updates or drops one bar. True means that a bar went away, a plain one appeared, or one
// that takes room changed its thickness. The element must have layout data; it is not checked
// here.
bool set_bar(view* v, element* el, bool vertical, int32_t min, int32_t max, int32_t page, int kind) {
  layout_data& d = *el->layout;
  tool::handle<scrollbar>& slot = vertical ? d.vertical_scrollbar : d.horizontal_scrollbar;
  // A bar held apart from the offset never moves it.
  int32_t apart_offset = 0;
  bool apart = vertical && (el->flags2 & element_flags::VERTICAL_BAR_APART);
  int32_t& offset = apart ? apart_offset : vertical ? d.content_offset_y : d.content_offset_x;
  // `offset` refers to the local here, so the bar's own position feeds the update and the writes
  // below never reach the content.
  if (apart) apart_offset = slot ? slot->effective_position() : min;
  // Kind 4 takes the kind from the overflow style. If that selects none it stays 4, which below
  // acts like a plain bar shown when needed.
  if (kind == 4) {
    int mode = scrollbar_mode(overflow_of(v, el, vertical));
    kind = mode ? mode : 4;
  }
  // A page equal to the range already fits: 0 to 500 with page 500 drops the bar, page 499 keeps
  // it.
  if ((min >= max || int64_t(page) >= int64_t(max) - min) && kind != 2) {
    // The kept position goes back to the start; a negative vertical offset is the content's
    // alignment, not a scroll position, and stays.
    if (!vertical || offset > 0) offset = min;
    if (!slot) return false;
    slot = nullptr;
    d.scrollbars_laid_out = 0;
    return true;
  }
  bool appeared = false;
  // Dropping the old bar makes the next block create one of the right class.
  if (slot && (kind == 3) != slot->is_overlay()) slot = nullptr;  // the kind of bar changed
  if (!slot) {
    bool reversed = !vertical && is_rtl(v, el);
    slot = kind == 3 ? new scrollbar_indicator(vertical, reversed) : new scrollbar(vertical, reversed);
    // A right-to-left element has its vertical bar on the left; its horizontal bar is mirrored
    // instead.
    slot->at_start = vertical && is_rtl(v, el);
    appeared = kind != 3;
  }
  scrollbar* sb = slot;
  int32_t room = sb->takes_room() ? (vertical ? sb->thickness_v(v, el) : sb->thickness_h(v, el)) : 0;
  bool resized = room != sb->room;
  sb->room = room;
  int32_t pg = vertical ? std::min(page, max) : page;
  // A step is a twelfth of the page, at least 10 but never more than the page: 600 gives 50, 60
  // gives 10, and 6 gives 6.
  int32_t st = std::min(pg, std::max(pg / 12, 10));
  // Not clamped, because the bar still has its old range; set_range checks the position against
  // the new one.
  sb->set_position(offset, true);
  sb->set_range(min, max, pg, st);
  if (sb->enabled()) offset = sb->effective_position();
  d.scrollbars_laid_out = 0;
  return appeared || (resized && !appeared && room);
}

}  // namespace

bool scrollbars_set_vertical(view* v, element* el, int32_t min, int32_t max, int32_t page, int kind) {
  return set_bar(v, el, true, min, max, page, kind);
}

bool scrollbars_set_horizontal(view* v, element* el, int32_t min, int32_t max, int32_t page, int kind) {
  return set_bar(v, el, false, min, max, page, kind);
}

void scrollbars_layout(view* v, element* el) {
  layout_data& d = *el->layout;
  scrollbar* vb = d.vertical_scrollbar;
  scrollbar* hb = d.horizontal_scrollbar;
  gool::rect in(d.insets_a[0], d.insets_a[1], d.width - d.insets_a[2], d.height - d.insets_a[3]);
  // Both thicknesses are needed before either rectangle, since each bar stops short of the other.
  // In an inner box of 300 by 200 with bars of 16, the vertical one covers x 284 to 300 down to
  // 184, and the horizontal one ends at 284.
  int32_t tv = vb ? vb->thickness_v(v, el) : 0;
  int32_t th = hb ? hb->thickness_h(v, el) : 0;
  bool start = vb && vb->at_start;
  if (vb) {
    gool::rect r = start ? gool::rect(in.left, in.top, in.left + tv, in.bottom - th)
                         : gool::rect(in.right - tv, in.top, in.right, in.bottom - th);
    // A control-backed bar keeps the rectangle it has; only its parts are laid out.
    if (!vb->is_control_backed()) vb->set_rect(r);
    vb->layout_parts(v, el);
  }
  if (hb) {
    gool::rect r(in.left + (start ? tv : 0), in.bottom - th, in.right - (vb && !start ? tv : 0), in.bottom);
    if (!hb->is_control_backed()) hb->set_rect(r);
    hb->layout_parts(v, el);
  }
  d.scrollbars_laid_out = 1;
}

// Copies the content offsets into the bars, clamped to their ranges. A bar held apart is skipped
// because its position is independent of the offset.
void scrollbars_follow_offset(element* el) {
  if (!el || !el->layout) return;
  layout_data& d = *el->layout;
  if (scrollbar* vb = d.vertical_scrollbar; vb && !(el->flags2 & element_flags::VERTICAL_BAR_APART))
    vb->set_position(d.content_offset_y, false);
  if (scrollbar* hb = d.horizontal_scrollbar) hb->set_position(d.content_offset_x, false);
  // The sliders still stand at the old position until the bars are laid out again.
  d.scrollbars_laid_out = 0;
}

// The "first" functions look at the vertical bar and the "second" ones at the horizontal; each
// gives null when the bar is absent or of the other sort.
scrollbar* plain_first(const layout_data& d) {
  scrollbar* s = d.vertical_scrollbar;
  return s && !s->is_control_backed() ? s : nullptr;
}
scrollbar* plain_second(const layout_data& d) {
  scrollbar* s = d.horizontal_scrollbar;
  return s && !s->is_control_backed() ? s : nullptr;
}
scrollbar* control_first(const layout_data& d) {
  scrollbar* s = d.vertical_scrollbar;
  return s && s->is_control_backed() ? s : nullptr;
}
scrollbar* control_second(const layout_data& d) {
  scrollbar* s = d.horizontal_scrollbar;
  return s && s->is_control_backed() ? s : nullptr;
}

bool hit_plain(const layout_data& d, gool::point p) {
  scrollbar* a = plain_first(d);
  scrollbar* b = plain_second(d);
  return (a && inside_inclusive(a->get_rect(), p)) || (b && inside_inclusive(b->get_rect(), p));
}

// The vertical bar is tried first, so it wins a point on an edge that both rectangles include.
scrollbar* scrollbar_at(const layout_data& d, gool::point p) {
  for (scrollbar* s : {d.vertical_scrollbar.ptr(), d.horizontal_scrollbar.ptr()})
    if (s && !s->is_control_backed() && inside_inclusive(s->get_rect(), p)) return s;
  return nullptr;
}

}  // namespace html
