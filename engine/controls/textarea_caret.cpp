// The editor's caret and selection: placing and moving the caret, ranges by index, scrolling the
// caret into view, the blink, and painting the selection and the caret with the element's text.
#include <algorithm>
#include "controls/control_support.h"
#include "controls/textarea.h"
#include "dom/bookmark.h"
#include "layout/layout_style.h"
#include "layout/text/text_flow.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "paint/text_painter.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// Holds the selection as two bookmarks in sel_, a fixed anchor and a moving caret, and derives
// start, end and text from them by index. Calls that place the caret go through set_caret, which
// normalises the position, stores it and hands over to after_caret_move; that scrolls, restarts
// the blink and saves the caret's centre point for the next line move. Painting reads the same
// pair, together with caret_state_ and the drop marker, and turns text indices into glyph indices.
bool high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A selection colour of the style, or the fallback when the style sets none.
gool::argb style_color(const style& s, uint64_t c, gool::argb fallback) {
  return color_present(c) ? gool::color_to_argb(tool::color(c)) : fallback;
}

}  // namespace

// A bookmark names a character and a side of it, so the far side of character 4 is index 5. A
// bookmark without a node counts as 0.
int32_t textarea_ctl::index_of(const bookmark& pos) {
  if (!pos.node) return 0;
  return pos.index() + (pos.after ? 1 : 0);
}

// Inverse of index_of within the text node: 5 gives the far side of character 4, and 0 the near
// side of character 0. Indices outside the text are clamped to its ends.
bookmark textarea_ctl::position_at(int32_t index) const {
  node* n = text_node();
  if (!n) return bookmark();
  int32_t len = int32_t(n->chars().length);
  index = std::clamp(index, 0, len);
  return index == 0 ? bookmark(n, 0, false) : bookmark(n, index - 1, true);
}

bool textarea_ctl::collapsed() const {
  return !sel_->caret.node || index_of(sel_->anchor) == index_of(sel_->caret) || !sel_->anchor.node;
}

// A missing anchor counts as the caret, which gives an empty range. The clamp keeps the result a
// usable text offset if the bookmarks point past the present end.
int32_t textarea_ctl::selection_start() const {
  int32_t n = int32_t(text().length);
  if (!sel_->caret.node) return 0;
  int32_t a = sel_->anchor.node ? index_of(sel_->anchor) : index_of(sel_->caret);
  return std::clamp(std::min(a, index_of(sel_->caret)), 0, n);
}

int32_t textarea_ctl::selection_end() const {
  int32_t n = int32_t(text().length);
  if (!sel_->caret.node) return 0;
  int32_t a = sel_->anchor.node ? index_of(sel_->anchor) : index_of(sel_->caret);
  return std::clamp(std::max(a, index_of(sel_->caret)), 0, n);
}

tool::ustring textarea_ctl::selection_text() const {
  tool::wchars t = text();
  int32_t s = selection_start(), e = selection_end();
  return e > s ? tool::ustring(t.sub(size_t(s), size_t(e))) : tool::ustring();
}

// An invalid position clears the caret, and the anchor too unless extending. A position outside
// the element is refused and leaves both bookmarks as they were.
bool textarea_ctl::set_caret(view* v, const bookmark& pos, bool extend) {
  element* el = self_;
  if (!el) return false;
  if (v) v->refresh(el);
  sel_->type = SELECTION_UNKNOWN;
  if (!pos.valid()) {
    sel_->caret = bookmark();
    if (!extend) sel_->anchor = bookmark();
    after_caret_move(v);
    return true;
  }
  if (!pos.node->is_inside(el, false)) return false;
  node* tn = text_node();
  if (!tn) return false;
  tool::wchars t = tn->chars();
  // A position in some other node inside the editor is taken as the end of the text.
  int32_t index = pos.node.ptr() == tn ? std::clamp(index_of(pos), 0, int32_t(t.length)) : int32_t(t.length);
  // The caret never stands between the two halves of a surrogate pair.
  if (index > 0 && size_t(index) < t.length && high_surrogate(t[index - 1]) && low_surrogate(t[index])) ++index;
  bookmark at = position_at(index);
  sel_->caret = at;
  if (!extend || !sel_->anchor.node) sel_->anchor = at;
  after_caret_move(v);
  return true;
}

void textarea_ctl::after_caret_move(view* v) {
  element* el = self_;
  if (!el || !v || !el->layout || !el->get_document()) return;
  // Scrolling comes first, because the point saved below is measured in the view and would be out
  // of date if the content moved afterwards.
  scroll_caret_into_view(v);
  show_caret(v, true);
  gool::rect r = caret_rect_in_view(sel_->caret, v);
  // An empty rectangle at the origin counts as no measurement, so the earlier point is kept.
  if (!r.empty() || r.left || r.top) {
    caret_x_ = (r.left + r.right) / 2;
    caret_y_ = (r.top + r.bottom) / 2;
    sel_->caret_point = gool::point(caret_x_, caret_y_);
  }
}

void textarea_ctl::scroll_caret_into_view(view* v) {
  element* el = self_;
  caret_metrics m;
  if (!el || !sel_->caret.valid() || !caret_metrics_of(v, sel_->caret, m) || m.element != el) return;
  gool::rect r = html::caret_rect(m);
  gool::point scroll = el->scroll_position();
  gool::rect client = el->client_box(v);
  r = r.offset(gool::point(-scroll.x, -scroll.y));
  const layout_data& d = *el->layout;
  int32_t content_w = d.scroll_width == UNDEFINED_SIZE ? 0 : d.scroll_width;
  int32_t content_h = d.scroll_height == UNDEFINED_SIZE ? 0 : d.scroll_height;
  gool::point next = scroll;
  // The caret ends one pixel inside the edge: with the client box ending at 100 and the caret at
  // 121, the offset grows by 22.
  if (r.left < client.left)
    next.x -= client.left - r.left + 1;
  else if (r.right > client.right)
    next.x += r.right - client.right + 1;
  if (client.width() >= content_w) next.x = 0;
  // The limit leaves room for a caret standing after the widest line.
  next.x = std::clamp(next.x, 0, std::max(0, content_w + r.width() + 1 - client.width()));
  // Both edges must lie past the same side, so a caret that overhangs the box at top and bottom
  // causes no vertical scroll.
  if (r.top < client.top && r.bottom < client.bottom)
    next.y -= client.top - r.top + 1;
  else if (r.top > client.top && r.bottom > client.bottom)
    next.y += r.bottom - client.bottom + 1;
  next.y = std::clamp(next.y, 0, std::max(0, content_h - client.height() + 1));
  if (next.x == scroll.x && next.y == scroll.y) return;
  if (!v->scroll_element(el, next, 0, true)) el->set_scroll_position(v, next, 0);
  v->refresh(el);
}

// State 0 is switched off, 2 is painted and has the blink timer running, and 1 means the caret was
// asked for while caret_allowed refused it.
void textarea_ctl::show_caret(view* v, bool on) {
  element* el = self_;
  if (!el) return;
  host_view* hv = live_view(v);
  if (!on) {
    caret_state_ = 0;
    if (hv) hv->kill_timer(el, TIMER_CARET_BLINK, 1);
  } else if (caret_allowed(v, el)) {
    caret_state_ = 2;
    if (hv) hv->set_timer(el, CARET_BLINK_MS, TIMER_CARET_BLINK, 1);
  } else {
    caret_state_ = 1;
  }
  if (v) v->refresh(el);
}

bool textarea_ctl::move_caret(view* v, uint32_t code, bool extend) {
  element* el = self_;
  if (!el) return false;
  bookmark pos = sel_->caret.valid() ? sel_->caret : position_at(0);
  bool vertical = code == MOVE_LINE_UP || code == MOVE_LINE_DOWN;
  // set_caret overwrites caret_x_ with the new place. Going down from x 200 to a line that ends at
  // 50 would lose the column, so line moves put 200 back for the next step.
  int32_t keep_x = caret_x_;
  bool moved = move_caret_in(v, el, pos, code, gool::point(caret_x_, caret_y_));
  bool answer = set_caret(v, pos, extend);
  if (vertical) {
    caret_x_ = keep_x;
    return moved;
  }
  return answer;
}

// A negative bound clears the selection and scrolls to the origin. Otherwise start becomes the
// anchor and end the caret, so a start above end gives a backward selection.
bool textarea_ctl::select_range(view* v, int32_t start, int32_t end) {
  element* el = self_;
  if (!el) return false;
  if (start < 0 || end < 0) {
    if (v) v->scroll_element(el, gool::point(0, 0), 0, false);
    sel_->anchor = bookmark();
    sel_->caret = bookmark();
    sel_->type = SELECTION_UNKNOWN;
    if (v) v->refresh(el);
    return true;
  }
  int32_t n = int32_t(text().length);
  return set_selection(v, position_at(std::min(end, n)), position_at(std::min(start, n)));
}

bool textarea_ctl::set_selection(view* v, const bookmark& caret, const bookmark& anchor) {
  if (anchor.valid() && (anchor.node != caret.node || index_of(anchor) != index_of(caret))) {
    // The anchor is set first as a collapsed caret; the extending call then moves the caret alone.
    set_caret(v, anchor, false);
    return set_caret(v, caret, true);
  }
  return set_caret(v, caret, false);
}

// The anchor goes to the end and the caret to 0, so a later extending move changes the start of
// the range.
bool textarea_ctl::select_all(view* v) {
  int32_t n = int32_t(text().length);
  set_caret_index(v, n, false);
  return set_caret_index(v, 0, true);
}

uint32_t textarea_ctl::contrast_color(uint32_t c) {
  uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // The weights add up to 256, so the brightness stays within 0 to 255.
  uint32_t l = (77 * r + 151 * g + 28 * b) / 256;
  uint32_t alpha = c & 0xFF000000u;
  // Very dark or very bright colours are inverted. A middle one would invert to nearly itself,
  // 0x808080 to 0x7F7F7F, so it gets black or white instead.
  if (l < 64 || l > 196) return alpha | (~c & 0xFFFFFF);
  return alpha | (l >= 128 ? 0x000000u : 0xFFFFFFu);
}

// Without a caret colour in the style, the result contrasts with the text colour. A fully
// transparent text colour gives opaque black.
uint64_t textarea_ctl::caret_color(view* v) const {
  const style& s = style_of(v, self_);
  if (color_present(s.text_selection_caret_color))
    return gool::color_to_argb(tool::color(s.text_selection_caret_color)).value();
  uint32_t c = color_present(s.color) ? gool::color_to_argb(tool::color(s.color)).value() : 0xFFFFFFFFu;
  if ((c >> 24) == 0) return 0xFF000000u;
  return contrast_color(c | 0xFF000000u);
}

bool textarea_ctl::caret_rect(view* v, element* el, gool::rect& out) {
  caret_metrics m;
  if (!el || !sel_->caret.valid() || !caret_metrics_of(v, sel_->caret, m) || m.element != el) return false;
  // The qualifier is needed, since the member of the same name hides the free function.
  out = html::caret_rect(m);
  return true;
}

// Returns false when the layout is not a text flow.
bool textarea_ctl::draw_content(view* v, element* el, gool::graphics* g, gool::point at) {
  auto* flow = el->layout ? tool::type_cast<tflow::text_flow>(el->layout.ptr()) : nullptr;
  if (!flow || !self_) return false;
  const style& s = style_of(v, el);
  selection_marks marks;
  bool focused = (el->state & (state_bits::FOCUS | state_bits::OWNS_FOCUS)) != 0;
  gool::argb bg = style_color(s, s.text_selection_background_color, gool::argb(0x33, 0x99, 0xFF));
  // Without focus the selection background is made half transparent, even when the style supplied
  // the colour.
  if (!focused) bg.alpha = 127;
  marks.background = bg;
  marks.overlay = bg;
  marks.text = style_color(s, s.text_selection_color, gool::argb(0xFF, 0xFF, 0xFF));
  if (!focused) marks.text = gool::argb(0, 0, 0, 0);
  int32_t a = selection_start(), b = selection_end();
  int32_t glyphs = flow->glyph_ids.length();
  // An index at or past the end of the map has no glyph of its own and stands for the glyph count,
  // so a selection up to the end of the text takes in the last glyph.
  auto glyph_at = [&](int32_t i) -> uint32_t {
    return i < flow->cluster_map.length() ? flow->cluster_map[i] : uint32_t(glyphs);
  };
  if (b > a && sel_->caret.valid()) {
    marks.start = glyph_at(a);
    marks.end = glyph_at(b);
  }
  element_draw_content(el, v, g, at, true, &marks);
  // While a drop marker is set it takes the caret's place and is painted whatever the blink state
  // is.
  const bookmark& bar = drop_marker_.valid() ? drop_marker_ : sel_->caret;
  if ((caret_state_ == 2 || drop_marker_.valid()) && bar.valid()) {
    caret_metrics m;
    if (caret_metrics_of(v, bar, m) && m.element == el) {
      const layout_data& d = *el->layout;
      gool::rect r = html::caret_rect(m).offset(gool::point(at.x - d.content_offset_x, at.y - d.content_offset_y));
      g->fill_rect_color(gool::argb::from_value(uint32_t(caret_color(v))), r);
    }
  }
  return true;
}

}  // namespace behavior
}  // namespace html
