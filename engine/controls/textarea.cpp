/*
 * Keeps the text of a plain-text editor in the element's own text nodes and handles attaching,
 * sizing, timers and value access. The storage is two text nodes, the edited characters and a line
 * feed after them; text_buffer sets up that shape and returns the first node's string for writing.
 * A caller that writes to it must then run on_text_changed, which renews the layout and the empty
 * state, and place the caret only after that, as set_text_value does. The text is reached through
 * self_, so outside attach and detach it reads as empty.
 */
#include "controls/textarea.h"
#include <algorithm>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/text.h"
#include "layout/layout_style.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_fonts.h"
#include "sys/user/beep.h"
#include "view/host_view.h"
#include "view/update_queue.h"

namespace html {
namespace behavior {

namespace {

// White-space keywords of the used style.
constexpr int32_t WS_PRE = 2, WS_PRE_WRAP = 3;

bool keeps_white_space(view* v, element* el) {
  int32_t ws = style_of(v, el).white_space;
  return ws == WS_PRE || ws == WS_PRE_WRAP;
}

// A positive integer attribute; absent, not a number or 0 count as absent.
int32_t count_attribute(const element* el, const char* name) {
  tool::ustring t;
  if (!el->attributes.get(tool::intern_symbol(name), t)) return 0;
  tool::value v = tool::parse(t);
  if (!(v.is_int() || v.is_float() || v.is_big_int())) return 0;
  return v.get_int(0);
}

int32_t font_px(view* v, element* el) {
  const style& s = style_of(v, el);
  if (s.font_size.is_undefined()) return 16;
  return to_px(v, el, s.font_size, {}, false);
}

}  // namespace

textarea_ctl::textarea_ctl() : sel_(new selection_ctx()) { subscription_mask = ~uint32_t(HANDLE_SIZE); }

textarea_ctl::~textarea_ctl() = default;

void textarea_ctl::warning_beep() { MessageBeep(MB_ICONWARNING); }

bool textarea_ctl::wants_focus(const element* el) const {
  return !el->attributes.exist(tool::intern_symbol("disabled"));
}

bool textarea_ctl::ime_allowed(element* el) {
  if (!el || el->is_read_only()) return false;
  return !el->attributes.exist(tool::intern_symbol("noime"));
}

node* textarea_ctl::text_node() const {
  if (!self_) return nullptr;
  for (const auto& c : self_->children)
    if (c->is_text()) return c.ptr();
  return nullptr;
}

tool::wchars textarea_ctl::text() const {
  node* n = text_node();
  return n ? n->chars() : tool::wchars();
}

tool::ustring& textarea_ctl::text_buffer(view* v, element* el) {
  auto& kids = el->children;
  bool shaped = kids.length() == 2 && kids[0]->is_text() && kids[1]->is_text();
  if (!shaped) {
    // The text is gathered before the children go. The name kids refers to the live child list, so
    // after the rebuild kids[0] is the new node.
    tool::ustring all = el->text_content();
    el->remove_children(0, kids.length(), v);
    el->append_child(new html::text(all), v);
    el->append_child(new html::text(tool::wchars(u"\n", 1)), v);
    el->drop_layout(v);
    if (v) v->queue_element_update(el, UPDATE_MEASURE);
  }
  return static_cast<html::text*>(kids[0].ptr())->characters;
}

void textarea_ctl::on_text_changed(view* v, element* el) {
  // The marks belong to the characters as they were, so they go before the text is laid out again.
  if (auto* t = tool::type_cast<html::text>(text_node())) t->char_marks.clear();
  el->drop_layout(v);
  el->refresh_layout(v);
  if (v) v->refresh(el);
  update_empty_state(v, el);
}

void textarea_ctl::update_empty_state(view* v, element* el) {
  bool now = text().length == 0;
  // Restyling is queued only when the state flips, so typing into a text that is not empty costs
  // none.
  if (now == empty_) return;
  empty_ = now;
  if (v && el) v->queue_element_update(el, UPDATE_RESTYLE_REPAINT);
}

bool textarea_ctl::is_empty(const element*, bool& empty) const {
  empty = empty_;
  return true;
}

bool textarea_ctl::caret_allowed(view*, element* el) {
  if (!el || !editable()) return false;
  if (el->state & (state_bits::FOCUS | state_bits::OWNS_FOCUS)) return true;
  element* p = el->parent_element();
  // An editor marked CURRENT may show its caret while the focus is with its parent, though it has
  // no focus itself.
  return (el->state & state_bits::CURRENT) && p && (p->state & (state_bits::FOCUS | state_bits::OWNS_FOCUS));
}

// A false result makes attach fail before self_ is set or the children are touched.
bool textarea_ctl::attach_common(view* v, element* el, const char* behavior) {
  if (keeps_white_space(v, el)) return true;
  tool::string text = behavior[0] == 't'
                          ? tool::string("behavior:textarea requires white-space:pre or pre-wrap\n")
                          : tool::string::format("behavior:%s requires white-space:pre or prewrap\n", behavior);
  if (host_view* hv = live_view(v))
    hv->debug_output(0, 2, tool::utf8_to_ustring(text())());
  else
    debug_printf(0, 2, "%s", text.c_str());
  return false;
}

bool textarea_ctl::attach(view* v, element* el) {
  if (!attach_common(v, el, "textarea")) return false;
  self_ = el;
  owner_ = v;
  text_buffer(v, el);
  // Starting from true means that update_empty_state queues a restyle only when there is text. It
  // reads the text through self_, so self_ must be set first.
  empty_ = true;
  update_empty_state(v, el);
  schedule_spellcheck(v);
  return true;
}

void textarea_ctl::detach(view* v, element* el) {
  if (host_view* hv = live_view(v)) {
    hv->kill_timer(el, TIMER_CARET_BLINK, 1);
    hv->kill_timer(el, TIMER_SPELLCHECK, 1);
  }
  // Bookmarks and undo records refer to the text being let go, so none may outlive the attachment.
  sel_->anchor = bookmark();
  sel_->caret = bookmark();
  drop_marker_ = bookmark();
  composition_start_ = composition_end_ = -1;
  undo_top_ = nullptr;
  redo_top_ = nullptr;
  self_ = nullptr;
  ctl::detach(v, el);
}

bool textarea_ctl::on_timer(view* v, element* el, uint64_t key, int kind) {
  if (kind != 1 || !self_) return false;
  if (key == TIMER_SPELLCHECK) {
    spellcheck_now(v);
    return false;
  }
  if (key != TIMER_CARET_BLINK) return false;
  if (caret_allowed(v, el) && collapsed() && editable()) {
    // The first tick after state 0 shows the caret, then 1 and 2 alternate. A selection or a lost
    // focus leads to state 0 below.
    caret_state_ = caret_state_ == 2 ? 1 : 2;
    if (v) v->refresh(el);
    return true;
  }
  caret_state_ = 0;
  if (v) v->refresh(el);
  return false;
}

bool textarea_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  int32_t cols = count_attribute(el, "cols");
  // A column is taken as three quarters of the font size: 20 columns at 16 px give 240.
  // Multiplying first leaves the rounding to the one division at the end.
  out = cols ? font_px(v, el) * cols * 3 / 4 : 300;
  return true;
}

bool textarea_ctl::intrinsic_height(view* v, element* el, int32_t& out) {
  int32_t rows = count_attribute(el, "rows");
  if (!rows) {
    out = 150;
    return true;
  }
  const style& s = style_of(v, el);
  int32_t line = s.line_height.is_undefined() ? font_px(v, el) : to_px(v, el, s.line_height, {}, false);
  // A row counts as four thirds of the line height: 3 rows of 20 px give 80.
  out = line * rows * 4 / 3;
  return true;
}

void textarea_ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  static const uint32_t sizing[] = {tool::intern_symbol("cols"), tool::intern_symbol("rows"), tool::intern_symbol("size")};
  // Without a view nothing is measured again, but the base class is still told of the change.
  if (v && std::find(std::begin(sizing), std::end(sizing), attribute) != std::end(sizing)) {
    el->drop_layout(v);
    v->queue_element_update(el->element_or_parent(), 4);
  }
  ctl::on_attribute_change(v, el, attribute);
}

void textarea_ctl::on_subtree_notify(view* v, element* el) {
  if (!self_ || el != self_) return;
  el->children_changed(v, 0, true);
  on_text_changed(v, el);
  // The new text may be shorter: a caret at 10 in a text now 4 long moves to 4.
  int32_t at = std::clamp(index_of(sel_->caret), 0, int32_t(text().length));
  set_caret(v, position_at(at), false);
}

bool textarea_ctl::get_value(view*, element*, tool::value& out) {
  out = tool::value(tool::ustring(text()));
  return true;
}

bool textarea_ctl::get_text(view* v, element* el, tool::ustring& out) {
  tool::value val;
  get_value(v, el, val);
  out = val.get_string();
  return true;
}

bool textarea_ctl::set_value(view* v, element*, const tool::value& val) {
  if (!self_) return false;
  tool::ustring t = val.is_undefined() || val.is_null() ? tool::ustring() : tool::value_to_text(val);
  set_text_value(v, t);
  return true;
}

bool textarea_ctl::set_text(view* v, element*, tool::wchars t) {
  if (!self_) return false;
  set_text_value(v, tool::ustring(t));
  return true;
}

void textarea_ctl::set_text_value(view* v, tool::ustring t) {
  element* el = self_;
  tool::handle<element> hold(el);
  tool::value current;
  get_value(v, el, current);
  // Setting the same text again returns here, which keeps the undo history, the caret and the
  // scroll position.
  if (current.get_chars() == t()) return;
  // The result is ignored, since an empty text is a valid value.
  filter_text(t);
  remove_composition(v);
  // Undo records hold indices into the old text and would point to the wrong places in the new
  // one.
  undo_top_ = nullptr;
  redo_top_ = nullptr;
  int32_t limit = max_length(el);
  // A limit of 0 means none. At exactly the limit units_within returns the text whole.
  if (limit && int32_t(t.length()) >= limit) t = tool::ustring(units_within(t(), limit));
  text_buffer(v, el) = t;
  on_text_changed(v, el);
  spellcheck_now(v);
  set_caret_index(v, 0, false);
  if (v) v->scroll_element(el, gool::point(0, 0), 0, false);
}

}  // namespace behavior
}  // namespace html
