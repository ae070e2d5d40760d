/*
 * Keeps a caret and an anchor over the content of one element and turns keys, mouse events and
 * commands into changes of them. New positions go through set_selection, which also scrolls, shows
 * the caret and posts a state change; detach and on_event clear the positions directly. Keys are
 * not acted on at once: on_key_down issues a named command, which on_command hands to navigate. A
 * mouse press records in press_state_ whether it fell inside the selection, and move, release and
 * drag act on that. The work depends on self_, set by attach and cleared by detach.
 */
#include "editing/htmlarea_ctl.h"
#include <cmath>
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/layout_data.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "editing/editing_events.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "view/clipboard.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// Null for a null view or one that is no host view. Timers, focus, capture and the clipboard need
// the host view, so callers test the result.
host_view* area_view(view* v) { return dynamic_cast<host_view*>(v); }

// Engine key codes the area binds.
enum area_key : uint32_t { AREA_KEY_RIGHT = 262, AREA_KEY_LEFT = 263, AREA_KEY_DOWN = 264, AREA_KEY_UP = 265,
                           AREA_KEY_HOME = 268, AREA_KEY_END = 269 };
enum area_mouse : uint32_t { AREA_M_LEAVE = 1, AREA_M_MOVE = 2, AREA_M_UP = 3, AREA_M_DOWN = 4, AREA_M_DCLICK = 5,
                             AREA_M_TCLICK = 15, AREA_M_DRAG_REQUEST = 254 };
constexpr uint32_t WINDOWS_KEY_PRESSED = 0x10;
constexpr element_state AREA_PRESSED = element_state(1) << 26;
constexpr uint32_t EXCLUDED_FROM_SELECTION = 0x80;

bool is_atomic_tag(uint32_t tag) { return tag == TAG_INPUT || tag == TAG_SELECT || tag == TAG_TEXTAREA || tag == TAG_IMG; }

// The box of the character at a position, in view coordinates; empty without one.
gool::rect char_box_in_view(view* v, const bookmark& at) {
  caret_metrics m;
  if (!caret_metrics_of(v, at, m) || !m.element || !m.element->layout) return gool::rect();
  gool::point o = m.element->position_in_document(v);
  const layout_data& d = *m.element->layout;
  // The character box is relative to its element, so it is moved by the element's document
  // position less the layout's content offset.
  return m.box.offset(gool::point(o.x - d.content_offset_x, o.y - d.content_offset_y));
}

uint32_t colour_value(uint64_t c, uint32_t fallback) {
  return color_present(c) ? gool::color_to_argb(tool::color(c)).value() : fallback;
}

}  // namespace

htmlarea_ctl::htmlarea_ctl() : sel_(new selection_ctx()) {}

htmlarea_ctl::~htmlarea_ctl() = default;

bool htmlarea_ctl::attach(view*, element* el) {
  self_ = el;
  return true;
}

void htmlarea_ctl::detach(view* v, element* el) {
  // The fade timer is stopped and the positions are cleared before self_ goes, so neither a tick
  // nor a bookmark refers to the old content afterwards.
  if (host_view* hv = area_view(v)) hv->kill_timer(el, CARET_FADE_TIMER, 1);
  sel_->caret = bookmark();
  sel_->anchor = bookmark();
  sel_->type = SELECTION_UNKNOWN;
  self_ = nullptr;
  ctl::detach(v, el);
}

bool htmlarea_ctl::wants_focus(const element* el) const {
  // The presence of the attribute decides, not its value: disabled="false" refuses focus too.
  return el && !el->attributes.exist(ATTR_DISABLED);
}

bool htmlarea_ctl::on_method_call(view*, element*, call_record& rec) { return rec.code == 0; }

// ---- selection -----------------------------------------------------------------------------------

bool htmlarea_ctl::set_selection(view* v, const bookmark& c, const bookmark& a) {
  // Without an element there is nothing to select in, so both ends are cleared and the call fails.
  if (!self_) {
    sel_->caret = bookmark();
    sel_->anchor = bookmark();
    return false;
  }
  // Keeps the element alive through the calls below, even if other references to it go meanwhile.
  tool::handle<element> hold(self_);
  if (v) v->update_now(false);
  invalidate_caret(v);
  // The order matters: the first call puts the selection at the anchor, the second extends it to
  // the caret. Swapped, the two ends would change roles. A missing or equal anchor gives a
  // collapsed selection, and two invalid positions clear it.
  if (a.valid() && differs(a, c)) {
    sel_->set_caret(v, a, false);
    sel_->set_caret(v, c, true);
  } else if (c.valid()) {
    sel_->set_caret(v, c, false);
  } else {
    sel_->set_caret(v, bookmark(), false);
  }
  // A caret without a box on screen makes the scroll fail, and then it is not lit up either.
  if (sel_->caret.valid() && scroll_caret_into_view(v, sel_->caret)) show_caret(v, true);
  // Posted even when the new positions equal the old ones, so listeners cannot take it as proof of
  // a change.
  post_editing_event(v, self_, self_, STATE_CHANGE_EVENT, 0);
  return true;
}

bool htmlarea_ctl::select_all(view* v) {
  if (!self_) return false;
  bookmark first = self_->first_caret_position(v), last = self_->last_caret_position(v);
  // The caret goes to the end and the anchor to the start. Content without caret positions keeps
  // its selection, yet the command still counts as done.
  if (first.valid() && last.valid()) set_selection(v, last, first);
  return true;
}

bool htmlarea_ctl::has_selection() const {
  if (!sel_->caret.valid() && !drop_marker_.valid()) return false;
  return differs(sel_->caret, sel_->anchor);
}

bool htmlarea_ctl::move_caret(view* v, uint32_t code, bool extend) {
  bookmark p = sel_->caret;
  // advance changes the copy, so a failed move leaves the selection alone. Passing the old anchor
  // extends; an empty one collapses.
  if (!advance(v, p, code, sel_->caret_point)) return false;
  set_selection(v, p, extend ? sel_->anchor : bookmark());
  return true;
}

void htmlarea_ctl::select_element(view* v, element* x) {
  // The caret goes before the first child and the anchor behind the last: with 3 children that is
  // index 2 with the after flag set. An element without children gets the same position twice,
  // which set_selection turns into a collapsed caret.
  set_selection(v, bookmark(x, 0, false), bookmark(x, x->children.length() ? x->children.length() - 1 : 0,
                                                   x->children.length() != 0));
}

bool htmlarea_ctl::node_belongs(const node* n) const {
  // The climb is decided by what it meets first: the area itself gives true, an excluded element
  // below it gives false. The area's own flag does not count, as self_ is compared before the flag
  // is read. A null node, or a chain that meets neither, gives true.
  for (const element* e = n ? n->element_or_parent() : nullptr; e; e = e->parent_ptr()) {
    if (e == self_) return true;
    if (e->flags & EXCLUDED_FROM_SELECTION) return false;
  }
  return true;
}

bool htmlarea_ctl::point_inside(const bookmark& p) const {
  return self_ && p.valid() && p.node->is_inside(self_, true);
}

bookmark htmlarea_ctl::position_near_point(view* v, element* el, gool::point p) {
  bookmark at = el->position_at_point(v, p);
  gool::point origin = el->position_in_document(v);
  // A position on an element that holds blocks rather than lines is between them.
  for (int depth = 0; depth < 256 && at.valid() && at.node->is_element(); ++depth) {
    element* box = static_cast<element*>(at.node.ptr());
    if (box->is_text_block() || !box->is_inside(el, true)) break;
    element* nearest = nullptr;
    int64_t nearest_gap = INT64_MAX;
    for (node* c : box->children) {
      element* child = as_element(c);
      if (!child || !child->is_visible(v)) continue;
      // The point is relative to el, so the child's top is brought into the same coordinates.
      int64_t top = int64_t(child->position_in_document(v).y) - origin.y;
      gool::rect b = child->border_box(v, 0);
      int64_t from = top + b.top, to = top + b.bottom;
      // The gap is 0 inside the child and grows with the distance above or below it. For a child
      // from 20 to 40, y = 15 gives 5, y = 40 gives 1 because the bottom edge is outside, and y =
      // 50 gives 11. On a tie the earlier child stays.
      int64_t gap = p.y < from ? from - p.y : p.y >= to ? p.y - to + 1 : 0;
      if (gap < nearest_gap) nearest = child, nearest_gap = gap;
    }
    if (!nearest) break;
    gool::point there = nearest->position_in_document(v);
    // The same point is expressed relative to the chosen child before that child is asked.
    bookmark inner = nearest->position_at_point(v, gool::point(p.x - (there.x - origin.x), p.y - (there.y - origin.y)));
    if (!inner.valid() || !inner.node->is_inside(nearest, true)) break;
    at = inner;
  }
  return at;
}

// ---- colours, caret area, painting ---------------------------------------------------------------

uint32_t htmlarea_ctl::selection_fill_color(view* v) const {
  if (!self_) return 0;
  return colour_value(style_of(v, self_).text_selection_background_color, 0xFF3399FFu);
}

uint32_t htmlarea_ctl::selection_overlay_color(view* v) const {
  // Swaps the alpha for 0x7F so that the text shows through the overlay: 0xFF3399FF becomes
  // 0x7F3399FF.
  return (selection_fill_color(v) & 0x00FFFFFFu) | 0x7F000000u;
}

uint32_t htmlarea_ctl::selection_text_color(view* v) const {
  if (!self_) return 0;
  return colour_value(style_of(v, self_).text_selection_color, 0xFFFFFFFFu);
}

uint32_t htmlarea_ctl::caret_color(view* v) const {
  if (!self_) return 0;
  uint64_t c = style_of(v, self_).text_selection_caret_color;
  uint32_t base = color_present(c) ? gool::color_to_argb(tool::color(c)).value() : selection_fill_color(v);
  // The colour's own alpha is replaced by the fade level: at level 130 the colour 0xFF3399FF
  // becomes 0x823399FF, and at 0 it is invisible.
  return (base & 0x00FFFFFFu) | (uint32_t(caret_alpha_ & 0xFF) << 24);
}

gool::rect htmlarea_ctl::caret_area(view* v, const bookmark& pos) const {
  if (!self_ || !pos.valid() || !pos.node->is_inside(self_, true)) return gool::rect();
  gool::rect r = caret_rect_in_view(pos, v);
  if (r.empty()) return r;
  gool::point o = self_->position_in_document(v);
  r = r.offset(gool::point(-o.x, -o.y));
  // The margin keeps some space around the caret when it is scrolled into view: a caret at 10 to
  // 11 across and 20 to 36 down gives 7 to 15 and 17 to 39.
  return gool::rect(r.left - 3, r.top - 3, r.right + 4, r.bottom + 3);
}

void htmlarea_ctl::invalidate_caret(view* v) {
  if (!v || !self_) return;
  v->refresh_area(self_, gool::rect());
}

bool htmlarea_ctl::scroll_caret_into_view(view* v, const bookmark& pos) {
  gool::rect r = caret_area(v, pos);
  if (r.empty() || !v) return false;
  v->scroll_area_into_view(self_, self_, r, false, 2);
  return true;
}

void htmlarea_ctl::show_caret(view* v, bool on) {
  host_view* hv = area_view(v);
  if (on) {
    // A caret already at full strength is left alone and its timer is not set again. A caller that
    // needs the timer started has to lower caret_alpha_ first, as on_focus does.
    if (!sel_->caret.valid() || caret_alpha_ == 255) return;
    caret_alpha_ = 255;
    if (hv && self_) hv->set_timer(self_, CARET_FADE_MS, CARET_FADE_TIMER, 1);
  } else {
    caret_alpha_ = 0;
    if (hv && self_) hv->kill_timer(self_, CARET_FADE_TIMER, 1);
  }
}

bool htmlarea_ctl::on_timer(view* v, element*, uint64_t key, int) {
  // The level falls by 5 a tick, from 255 to 10 in 49 ticks; the next one finds it below 11, sets
  // it to 0 and answers false. The limit keeps the subtraction from going below zero.
  if (caret_alpha_ < 11 || key != CARET_FADE_TIMER) {
    caret_alpha_ = 0;
    invalidate_caret(v);
    return false;
  }
  caret_alpha_ -= 5;
  invalidate_caret(v);
  return true;
}

// The element paints its content as always; the selected characters get the overlay colour over
// them, line by line, and the caret is drawn on top.
bool htmlarea_ctl::draw_content(view* v, element* el, gool::graphics* g, gool::point at) {
  if (!self_ || !g) return false;
  element_draw_content(el, v, g, at, true);
  gool::point o = el->position_in_document(v);
  // Boxes come in view coordinates, and this shift takes them to where the element is being
  // painted.
  gool::point shift(at.x - o.x, at.y - o.y);
  if (has_selection() && sel_->anchor.valid()) {
    position_pair r = sel_->normalized_range();
    gool::argb overlay = gool::argb::from_value(selection_overlay_color(v));
    range_iterator it(r.start, r.end, true);
    bookmark p;
    gool::rect line;
    // Neighbouring boxes are gathered in line and filled as one rectangle; flush paints what has
    // been gathered and starts afresh.
    auto flush = [&]() {
      if (!line.empty()) g->fill_rect_color(overlay, line.offset(shift));
      line = gool::rect();
    };
    while (it.next(p)) {
      // A step that passed a character: its box, found from the position just after it.
      if (!it.passed() || !p.node || !p.node->is_text()) continue;
      // Finds the character just passed: a position after character 4 and one before character 5
      // both give 4. A position before character 0 gives -1 and is skipped.
      int c = p.after ? p.index() : p.index() - 1;
      if (c < 0) continue;
      gool::rect box = char_box_in_view(v, bookmark(p.node, c, false));
      if (box.empty()) continue;
      // A change of top or bottom ends the run, so a taller character on the same line also starts
      // a new rectangle.
      if (!line.empty() && (box.top != line.top || box.bottom != line.bottom)) flush();
      line.unite(box);
    }
    // The last run has no following character to trigger its fill.
    flush();
  }
  if ((caret_alpha_ & 0xFF) && sel_->caret.valid()) {
    gool::rect c = caret_rect_in_view(sel_->caret, v);
    if (!c.empty()) g->fill_rect_color(gool::argb::from_value(caret_color(v)), c.offset(shift));
  }
  return true;
}

// ---- keys and commands ---------------------------------------------------------------------------

const char16_t* htmlarea_ctl::navigation_command(uint32_t key, uint32_t ks) {
  bool ctrl = ks & CONTROL_KEY_PRESSED;
  // Ctrl wins when both keys are down, and the Windows key changes just Left and Right.
  bool win = !ctrl && (ks & WINDOWS_KEY_PRESSED);
  switch (key) {
    case AREA_KEY_RIGHT:
      return ctrl ? u"navigate:word-end" : win ? u"navigate:line-end" : u"navigate:forward";
    case AREA_KEY_LEFT:
      return ctrl ? u"navigate:word-start" : win ? u"navigate:line-start" : u"navigate:backward";
    case AREA_KEY_DOWN:
      return ctrl ? u"navigate:para-end" : u"navigate:down";
    case AREA_KEY_UP:
      return ctrl ? u"navigate:para-start" : u"navigate:up";
    case AREA_KEY_HOME:
      return ctrl ? u"navigate:start" : u"navigate:line-start";
    case AREA_KEY_END:
      return ctrl ? u"navigate:end" : u"navigate:line-end";
    default:
      return nullptr;
  }
}

bool htmlarea_ctl::on_key(view* v, element* el, event_key* e) {
  if (!self_ || e->is_sinking()) return false;
  element* t = e->target;
  if (!t || !(t == el || t->is_inside(el, false))) return false;
  switch (e->type()) {
    case 0:
      return on_key_down(v, el, e);
    case 2:
      return on_char(v, el, e);
    case 3:
      return on_composition_start(v, el, e);
    case 4:
      return on_composition_end(v, el, e);
    default:
      return false;
  }
}

bool htmlarea_ctl::on_key_down(view* v, element* el, event_key* e) {
  if (!sel_->caret.valid()) return false;
  const char16_t* name = navigation_command(e->key, e->key_state);
  host_view* hv = area_view(v);
  if (!name || !hv) return false;
  element* source = sel_->caret.node->element_or_parent();
  // The move is issued as a command instead of a direct call to navigate, so that a handler built
  // on this one can answer the name first. The Shift state travels as the command's value, which
  // on_command reads as extend.
  return exec_command(hv, source, el, tool::ustring(name), tool::value(bool(e->key_state & SHIFT_KEY_PRESSED)));
}

bool htmlarea_ctl::navigate(view* v, const tool::ustring& name, bool extend) {
  bookmark p = sel_->caret;
  bookmark keep = extend ? sel_->anchor : bookmark();
  auto step = [&](uint32_t code) { return advance(v, p, code, sel_->caret_point); };
  tool::wchars n = name();
  if (n == tool::wchars(u"navigate:backward") || n == tool::wchars(u"navigate:forward")) {
    bool forward = n == tool::wchars(u"navigate:forward");
    bool collapsed = !differs(sel_->caret, sel_->anchor);
    // A plain step over an existing selection does not move the caret by a position; it falls
    // through and collapses to the end in the direction of travel.
    if (collapsed || extend) return step(forward ? 1 : 0) && set_selection(v, p, keep);
    bool caret_first = is_before(sel_->caret, sel_->anchor);
    const bookmark& end = forward ? (caret_first ? sel_->anchor : sel_->caret) : (caret_first ? sel_->caret : sel_->anchor);
    // The copy matters: end refers to a bookmark inside sel_, which set_selection rewrites while
    // it is still using its arguments.
    bookmark target = end;
    return set_selection(v, target, bookmark());
  }
  if (n == tool::wchars(u"navigate:up") || n == tool::wchars(u"navigate:down")) {
    // set_selection can change the stored point along with the caret. With x put back, a move from
    // x = 200 across a line that ends at 80 aims for 200 again on the line after it.
    int32_t keep_x = sel_->caret_point.x;
    bool moved = step(n == tool::wchars(u"navigate:up") ? 4 : 5) && set_selection(v, p, keep);
    // A series of vertical moves keeps the column it started from.
    sel_->caret_point.x = keep_x;
    return moved;
  }
  struct two_step {
    const char16_t* name;
    uint32_t first, second;
  };
  // The first code takes one step off the current position, so that a caret already on an edge
  // goes on to the next one. If that step fails the command fails.
  static const two_step two_steps[] = {{u"navigate:word-start", 0, 6},
                                      {u"navigate:word-end", 1, 7},
                                      {u"navigate:para-start", 0, 14},
                                      {u"navigate:para-end", 1, 15}};
  for (const two_step& s : two_steps)
    if (n == tool::wchars(s.name)) {
      if (!step(s.first)) return false;
      // The result is not tested: should the edge not be found, the caret still moves by the first
      // step.
      step(s.second);
      return set_selection(v, p, keep);
    }
  struct one_step {
    const char16_t* name;
    uint32_t code;
  };
  static const one_step one_steps[] = {{u"navigate:start", 10},
                                      {u"navigate:end", 11},
                                      {u"navigate:line-start", 8},
                                      {u"navigate:line-end", 9}};
  for (const one_step& s : one_steps)
    if (n == tool::wchars(s.name)) {
      // A caret already at the edge cannot move, but the selection is still set, so Home without
      // Shift collapses a selection there and counts as handled.
      step(s.code);
      return set_selection(v, p, keep);
    }
  return false;
}

bool htmlarea_ctl::on_command(view* v, element* el, event_command* e) {
  if (!self_ || e->is_sinking()) return false;
  uint32_t mode = e->type();
  if (mode > 1) return false;
  const tool::ustring& name = e->command;
  if (name == cmd_edit_copy()) {
    if (mode == 0) {
      e->result_ = tool::value(has_selection() ? 0 : 2);
      return has_selection();
    }
    return copy_selection(v, el);
  }
  if (name == cmd_edit_selectall()) {
    if (mode == 0) {
      bool empty = el->is_empty();
      e->result_ = tool::value(empty ? 2 : 0);
      return !empty;
    }
    return select_all(v);
  }
  // In the check, other names are accepted whenever there is a caret, known or not; an unknown one
  // fails in the run, when navigate finds no match.
  if (mode == 0) return sel_->caret.valid();
  bool extend = e->data.get_bool(false);
  return navigate(v, name, extend);
}

bool htmlarea_ctl::copy_selection(view* v, element*) {
  if (selection_kind(v) < SELECTION_TEXT) return false;
  host_view* hv = area_view(v);
  if (!hv) return false;
  clipboard::selection s;
  s.kind = sel_->type == SELECTION_CELLS ? 4 : 2;
  // Puts the two ends in document order, whichever way the selection was made.
  position_pair r = sel_->normalized_range();
  s.start = r.start;
  s.end = r.end;
  s.cells = sel_->selected_cells;
  s.root = self_;
  clipboard::clipboard_copy_selection(hv, s);
  return true;
}

bool htmlarea_ctl::drag_selection(view* v, element* el, event_mouse*) {
  host_view* hv = area_view(v);
  if (!hv || selection_kind(v) < SELECTION_TEXT) return false;
  position_pair r = sel_->normalized_range();
  // A range that covers no area on screen is not dragged.
  if (range_rect(v, r.start, r.end).empty()) return false;
  clipboard::selection s;
  s.start = r.start;
  s.end = r.end;
  s.root = self_;
  tool::ustring text;
  clipboard::selection_to_text(hv, s, text);
  tool::array<uint8_t> cf_html;
  clipboard::selection_to_cf_html(hv, s, cf_html);
  tool::handle<clipboard::data> data(new clipboard::data());
  data->set_item(new clipboard::text_item(text));
  // The text is in the data in either case; the HTML form joins it when an item could be made.
  if (tool::handle<clipboard::html_item> h = clipboard::html_item::from_data(cf_html())) data->set_item(h);
  // A disabled area offers 1 alone, an enabled one 3. The answer is true just for a chosen effect
  // of 2, which the smaller mask does not contain.
  uint32_t effects = is_enabled(el) ? 3 : 1;
  uint32_t chosen = 0;
  return hv->drag_element(el, data, effects, &chosen) && chosen == 2;
}

// ---- mouse ---------------------------------------------------------------------------------------

bool htmlarea_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (!self_ || e->is_sinking()) return false;
  tool::handle<element> hold(el);
  host_view* hv = area_view(v);
  uint32_t type = e->type();
  uint32_t button = e->button_state;
  bool shift = e->key_state & SHIFT_KEY_PRESSED;
  switch (type) {
    case AREA_M_LEAVE:
      if (hv) hv->change_element_state(el, AREA_PRESSED, false);
      return false;
    case AREA_M_DOWN: {
      bookmark p = position_near_point(v, el, e->pos);
      if (!point_inside(p) || (button != 1 && button != 2)) return false;
      press_point_ = e->pos;
      invalidate_caret(v);
      if (hv) hv->set_focus(el, 1, false);
      element* owner = p.node->element_or_parent();
      bool at_start = p.index() == 0 && !p.after;
      if (button == 2) {
        // A press of button 2 inside the selection keeps it, so a command that follows can still
        // act on it. Outside, the selection moves to the pressed place.
        position_pair r = sel_->normalized_range();
        if (!in_between(p, r.start, r.end)) {
          if ((at_start || p.is_caret_stop(v)) && owner && is_atomic_tag(owner->tag))
            select_element(v, owner);
          else
            set_selection(v, p, shift ? sel_->anchor : bookmark());
        }
        return true;
      }
      if (hv) hv->set_capture(el);
      position_pair r = sel_->normalized_range();
      // State 1 marks a press inside an existing selection. The selection is then left as it is,
      // because a drag may follow; 0 marks a press that sets a new one.
      press_state_ = r.start.valid() && r.end.valid() && differs(r.start, r.end) && is_not_before(p, r.start) &&
                             is_not_after(p, r.end)
                         ? 1
                         : 0;
      if (press_state_ == 0) {
        // A press on an atomic element selects it whole, since there is no place for a caret in
        // it. The area itself is exempt.
        if ((at_start || p.is_caret_stop(v)) && owner && owner != self_ && (owner->is_atomic() || owner->is_atomic(v)))
          select_element(v, owner);
        else
          set_selection(v, p, shift ? sel_->anchor : bookmark());
      }
      return true;
    }
    case AREA_M_MOVE: {
      if (!(button & 1) || !(el->state & state_bits::FOCUS) || press_state_ == 1) return false;
      // Without this, a move reported at the press point would replace a whole element just
      // selected by the press.
      if (e->pos.x == press_point_.x && e->pos.y == press_point_.y) return false;
      bookmark p = position_near_point(v, el, e->pos);
      // The anchor stays where the press put it, and the caret follows the pointer.
      if (p.valid()) set_selection(v, p, sel_->anchor);
      return false;
    }
    case AREA_M_UP: {
      invalidate_caret(v);
      if (hv) hv->release_capture();
      // Read before AREA_PRESSED is cleared at the end of this case.
      bool reported = (el->state & AREA_PRESSED) && (el->state & state_bits::HOVER);
      element* pressed = hv ? hv->pressed_element() : nullptr;
      element* under = hv ? hv->hover_element() : nullptr;
      if (pressed && under) {
        if (!pressed->is_inside(el, true)) return false;
        bookmark r = el->position_at_point(v, e->pos);
        if (press_state_ == 1) {
          // The press was inside the selection and no drag took over, so it counts as a click and
          // collapses the selection here.
          set_selection(v, r, bookmark());
        } else if (element* common = as_element(common_ancestor(pressed, under)); common && is_atomic_tag(common->tag)) {
          select_element(v, common);
        }
      }
      // Resetting the type first makes update_type work it out anew from the final positions.
      sel_->type = SELECTION_UNKNOWN;
      sel_->update_type(v);
      // A value that is neither 0 nor 1 ends the press, so a later move or drag request does not
      // take it for one inside the selection.
      press_state_ = 255;
      if (hv) hv->change_element_state(el, AREA_PRESSED, false);
      return reported;
    }
    case AREA_M_DCLICK: {
      if (button != 1) return false;
      bookmark p = el->position_at_point(v, e->pos);
      if (!p.valid()) return false;
      press_point_ = e->pos;
      bookmark s = p, f = p;
      bool moved;
      if (e->key_state & CONTROL_KEY_PRESSED) {
        // With Ctrl the line is selected, by codes 8 and 9, and otherwise the word, by 6 and 7.
        moved = advance(v, s, 8, sel_->caret_point) && advance(v, f, 9, sel_->caret_point);
      } else {
        moved = advance(v, s, 6, sel_->caret_point);
        // The end is searched from the start just found, not from the pointer, so that both edges
        // belong to the same word.
        f = s;
        moved = moved && advance(v, f, 7, sel_->caret_point);
      }
      if (moved) set_selection(v, s, f);
      return true;
    }
    case AREA_M_TCLICK: {
      if (button != 1) return false;
      bookmark p = el->position_at_point(v, e->pos);
      if (!p.valid()) return false;
      element* block = p.node->parent_text_block();
      if (!block) return false;
      set_selection(v, block->first_caret_position(v), block->last_caret_position(v));
      return true;
    }
    case AREA_M_DRAG_REQUEST:
      // A drag starts just from a press inside a text selection; selected cells are not dragged.
      if (press_state_ == 1 && sel_->type == SELECTION_TEXT) drag_selection(v, el, e);
      return false;
    default:
      return false;
  }
}

// ---- focus and content changes -------------------------------------------------------------------

bool htmlarea_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (!self_ || e->is_sinking() || e->target != el) return false;
  uint32_t type = e->type();
  if (type == FOCUS_IN || type == FOCUS_GOT) {
    // Focus arriving without a caret puts one at the start of the content. Cause 1 is left out:
    // on_mouse passes 1 to set_focus and places the caret itself right afterwards.
    if (!sel_->caret.valid() && e->cause != 1) {
      bookmark start;
      if (self_) start = self_->first_caret_position(v);
      if (start.valid()) set_selection(v, start, bookmark());
    }
    // Going through 0 gets past the early return in show_caret, so the fade timer is started even
    // if the level was still 255.
    caret_alpha_ = 0;
    show_caret(v, true);
  } else if (type == FOCUS_OUT) {
    show_caret(v, false);
  }
  if (v) v->refresh(el);
  return false;
}

bool htmlarea_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (!self_ || e->type() != CONTENT_CHANGE_EVENT) return false;
  // A position is lost when its bookmark is no longer valid or its node has left the element's
  // tree. One that was not set has no node and is not counted as lost.
  auto gone = [&](const bookmark& b) { return b.node && !(b.valid() && lies_in(b.node, el)); };
  if (sel_->caret.node && gone(sel_->caret)) {
    sel_->caret = bookmark();
    sel_->anchor = bookmark();
    sel_->type = SELECTION_UNKNOWN;
    if (v) v->refresh(el);
  }
  // Losing either end clears both, since a range with one end outside the content cannot be used.
  // After the block above has run, the anchor has no node and this one is skipped.
  if (sel_->anchor.node && gone(sel_->anchor)) {
    sel_->caret = bookmark();
    sel_->anchor = bookmark();
    sel_->type = SELECTION_UNKNOWN;
    if (v) v->refresh(el);
  }
  return false;
}

}  // namespace html::behavior
