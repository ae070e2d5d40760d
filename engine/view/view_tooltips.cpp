// Tooltips: when the pointer rests over an element, the document finds the nearest element with
// something to show (a "tooltiprequest" handler's answer, "title", "tooltip", "titleid", or its
// own text cut off by overflow), builds a POPUP element for it outside the tree and shows it next
// to the pointer; leaving the owner closes it.
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {

namespace {

constexpr uint32_t TOOLTIP_REQUEST = 159;
constexpr uint32_t PLACE_AT_POINT = 32;

bool inside_owner(host_view* v, element* el, element* owner) {
  for (element* e = el; e; e = event_parent(v, e))
    if (e == owner) return true;
  return false;
}

}  // namespace

tool::handle<element> host_view::make_tooltip(tool::wchars text, int kind, element* owner) {
  html::document* d = as_document(owner ? owner->get_document() : nullptr);
  if (!d) return nullptr;
  tool::handle<element> tip;
  if (kind == 0) {
    tip = d->find_by_id(text, false, true);
    if (!tip) return nullptr;
  } else if (kind >= 1 && kind <= 3) {
    tip = new element(TAG_POPUP);
    tip->parent = owner;
    tip->layout_parent = owner;
    d->adopt_detached(tip.ptr());
    if (kind == 2) {
      // Marked as UTF-8: unmarked narrow text would read in the ANSI code page.
      tool::string utf8 = tool::string("\xEF\xBB\xBF") + tool::ustring_to_utf8(text);
      istream in(tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()), d->url().compose());
      tool::handle<element> at = tip;
      insert_html(this, in, tip.ptr(), d, at, INSERT_CONTENT, 0);
    } else {
      tool::ustring content = kind == 1 ? tool::ustring(text) : owner->text_content();
      tip->append_child(new html::text(content), nullptr);
    }
  } else {
    return nullptr;
  }
  tip->set_attribute(ATTR_ROLE, tool::ustring(u"tooltip"), this);
  return tip;
}

bool host_view::show_tooltip(element* tip, element* owner, const char16_t* role, uint32_t placement,
                             gool::point at) {
  if (!tip) return true;  // a source was found: the walk ends, with nothing to show
  tip->set_attribute(ATTR_ROLE, tool::ustring(role), this);
  tooltip_owner_ = owner;
  show_popup(tip, owner, 1, placement, &at, 1);
  return true;
}

bool host_view::tooltip_on_mouse(element*, event_mouse* e) {
  uint32_t code = e->code & (EVENT_TYPE_MASK | SINKING);
  // A tooltip that closed some other way (a click elsewhere) leaves no owner behind.
  if (tooltip_owner_.lock()) {
    bool open = false;
    for (const tool::weak_handle<element>& w : popups_)
      if (tool::handle<element> p = w.lock(); p && is_tooltip(p.ptr())) open = true;
    if (!open) tooltip_owner_ = nullptr;
  }
  if (tool::handle<element> owner = tooltip_owner_.lock();
      owner && (code == (uint32_t(SINKING) | uint32_t(window_view::MOUSE_MOVE)) || code == (uint32_t(SINKING) | uint32_t(MOUSE_LEAVE)))) {
    element* under = hit_test(e->pos_view);
    if (!under || !inside_owner(this, under, owner.ptr())) {
      close_tooltips();
    }
  }
  if (tooltip_owner_.lock() || (e->code & HANDLED) || code != MOUSE_IDLE || e->button_state != 0) return false;
  resolution_pair dpi = resolution();
  gool::point at{e->pos_view.x, e->pos_view.y + (dpi.y > 0 ? dpi.y : 96) * 24 / 96};
  tool::handle<view> hold(this);
  tool::handle<element> under = hit_test(e->pos_view);
  // No tooltips on popups, on what they show, or on their owners.
  for (element* p = under.ptr(); p; p = event_parent(this, p))
    if (p->state & (state_bits::POPUP | state_bits::OWNS_POPUP)) return false;
  for (tool::handle<element> el = under; el; el = el->parent_element()) {
    if (!belongs_to(el, this) && !el->is_document()) break;
    tool::ustring title = el->attributes.find(ATTR_TITLE);
    tool::handle<event_behavior> rq(new event_behavior(nullptr, e->target.ptr(), TOOLTIP_REQUEST, 0));
    if (offer_behavior_event(el.ptr(), rq.ptr())) {
      if (tool::handle<element> given = rq->source()) return show_tooltip(given, el, u"tooltip", PLACE_AT_POINT, at);
      if (!rq->data.is_string()) return true;  // answered with nothing to show
      title = tool::ustring(rq->data.get_chars());
    }
    if (!title.is_empty()) return show_tooltip(make_tooltip(title(), 1, el), el, u"tooltip", PLACE_AT_POINT, at);
    tool::ustring text = el->attributes.find(ATTR_TOOLTIP);
    if (!text.is_empty()) return show_tooltip(make_tooltip(text(), 2, el), el, u"tooltip", PLACE_AT_POINT, at);
    text = el->attributes.find(ATTR_TITLEID);
    if (!text.is_empty()) return show_tooltip(make_tooltip(text(), 0, el), el, u"tooltip", PLACE_AT_POINT, at);
    if (el->is_document()) break;
    bool rtl = (el->state & state_bits::RTL) != 0;
    if (el->has_x_overflow_clip(this))
      return show_tooltip(make_tooltip(tool::wchars(), 3, el), el, u"overflow-tooltip", rtl ? 6 : 4, {0, 0});
    if (el->has_y_overflow_clip(this))
      return show_tooltip(make_tooltip(tool::wchars(), 3, el), el, u"overflow-multiline-tooltip", rtl ? 9 : 7,
                          {0, 0});
  }
  return false;
}

}  // namespace html
