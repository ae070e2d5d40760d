/*
 * Maps a limited buffer of item elements onto a much longer list, counted as items_before, the
 * loaded children and items_after. Wheel, scroll bar, resize and script input ends in
 * scroll_forward, scroll_back, go_to_index or scroll_to_offset. The first three ask handlers for
 * items when the buffer does not reach far enough; scroll_to_offset moves the element and
 * recomputes the bar from the counts, so the counts must be right before it runs. Offsets handed
 * to it are pixels inside the buffer, while bar positions and item indexes refer to the whole
 * list.
 */
#include "controls/virtual_list.h"
#include <algorithm>
#include <cmath>
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "dom/bar_apart.h"
#include "dom/layout_data.h"
#include "dom/ports/animation.h"
#include "dom/scrollbar.h"
#include "view/event.h"
#include "view/ports/script_hook.h"

namespace html {
namespace behavior {

namespace {

// Used as the average height while no item is loaded, so on_scroll still has a non-zero height to
// divide by.
constexpr int DEFAULT_ITEM_HEIGHT = 15;
// Both the delay between momentum steps and the time factor in momentum_step, which makes velocity
// a number of pixels per millisecond.
constexpr uint32_t STEP_MS = 16;

// A reply count: integers and floats (truncated), negatives as 0; `missing` when not a number.
bool reply_count(const tool::value& data, const char* key, int& out) {
  tool::value v = data.get_item(key);
  // On false, out is left untouched, so a caller can tell an absent count from a reply of 0.
  if (!v.is_int() && !v.is_float()) return false;
  double d = v.get_double();
  // The limits apply before the cast because converting a double beyond the int range is
  // undefined: 3e9 gives 2000000000, -4 gives 0 and 2.7 gives 2.
  out = d < 0 ? 0 : d > 2e9 ? 2000000000 : int(d);
  return true;
}

// Momentum of smooth wheel scrolling: the list's velocity decays each tick.
class momentum : public animation {
 public:
  explicit momentum(vlist_ctl* c) : ctl_(c) {}
  tool::chars name() const override { return tool::chars("scroll"); }
  uint32_t start(view* v, element* el, style_port*, style_port*) override {
    // While this is set, push_impulse only adds to the velocity and does not start a second
    // animation.
    ctl_->animating = true;
    if (host_view* hv = live_view(v)) hv->close_popups_anchored_in(el);
    return STEP_MS;
  }
  uint32_t step(view* v, element* el, uint32_t) override {
    if (host_view* hv = live_view(v)) hv->close_popups_anchored_in(el);
    // The result is the delay to the next step; 0 ends the animation.
    return ctl_->momentum_step(v);
  }
  void stop(view* v, element* el) override {
    ctl_->animating = false;
    // Clearing the speed keeps what is left of this run out of the next impulse.
    ctl_->velocity = 0;
    animation::stop(v, el);
  }

 private:
  // A handle, so the control stays alive as long as the animation refers to it.
  tool::handle<vlist_ctl> ctl_;
};

// Null when the asset's control is of another kind; the callers then answer false.
vlist_ctl* vlist_of(hom_asset_t* a) { return dynamic_cast<vlist_ctl*>(ctl::from_asset(a)); }

// Runs f with the control and its view. The view is null once it is gone, so f and what it calls
// must cope with that; otherwise the local handle holds it for the whole call.
template <class F>
bool with_view(hom_asset_t* a, F f) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner.lock();
  return f(c, v.ptr());
}

int int_arg(const tool::value& v) { return v.get_int(0); }

// The position of a child among all child nodes (text included).
int child_position(const element* parent, const node* child) {
  // Node positions and item indexes differ when there is text between items: in text, item, text,
  // item the second item has element index 1 but position 3. remove_children is given node
  // positions.
  for (int i = 0; i < parent->children.length(); ++i)
    if (parent->children[i].ptr() == child) return i;
  return parent->children.length();
}

}  // namespace

// ---- script class -------------------------------------------------------------------------------

namespace {

bool m_navigate(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    result = tool::value(c->navigate(v, argc > 0 ? argv[0] : tool::value(), argc > 1 ? argv[1] : tool::value()));
    return true;
  });
}
bool m_advance(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element* e = argc > 0 ? c->advance_to(v, int_arg(argv[0])) : nullptr;
    result = element_value(e);
    return true;
  });
}
bool m_scroll_by(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    result = tool::value(argc > 0 && c->scroll_by(v, argv[0].get_double(0)));
    return true;
  });
}
bool p_first_item(hom_asset_t* a, tool::value& out) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element *f = nullptr, *l = nullptr;
    out = c->visible_range(v, f, l) ? element_value(f) : tool::value();
    return true;
  });
}
bool p_last_item(hom_asset_t* a, tool::value& out) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element *f = nullptr, *l = nullptr;
    out = c->visible_range(v, f, l) ? element_value(l) : tool::value();
    return true;
  });
}
bool p_first_index(hom_asset_t* a, tool::value& out) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element *f = nullptr, *l = nullptr;
    // An index in the whole list: with 100 items before the buffer, the child at index 3 is item
    // 103.
    out = c->visible_range(v, f, l) ? tool::value(c->items_before + f->element_index()) : tool::value();
    return true;
  });
}
bool p_last_index(hom_asset_t* a, tool::value& out) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element *f = nullptr, *l = nullptr;
    out = c->visible_range(v, f, l) ? tool::value(c->items_before + l->element_index()) : tool::value();
    return true;
  });
}
bool p_first_buffer(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  out = c->buffered() ? tool::value(c->items_before) : tool::value();
  return true;
}
bool p_last_buffer(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  // The last index is inclusive: 100 items before and 160 loaded give 259.
  out = c->buffered() ? tool::value(c->items_before + c->buffered() - 1) : tool::value();
  return true;
}
bool p_before(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  out = tool::value(c->list() ? c->items_before : 0);
  return true;
}
bool p_after(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  out = tool::value(c->items_after);
  return true;
}
// One body serves both setters; the member pointer picks the count. Negative values become 0, and
// an unchanged count answers false without touching the bar.
bool set_count(hom_asset_t* a, const tool::value& val, int vlist_ctl::*field) {
  return with_view(a, [&](vlist_ctl* c, view* v) {
    element* el = c->list();
    int n = std::max(0, val.get_int(0));
    if (!el || !v || c->*field == n) return false;
    c->*field = n;
    // Until the next scroll the bar counts items: one per item, a page of the visible ones.
    element *first = nullptr, *last = nullptr;
    bool visible = c->visible_range(v, first, last);
    int page = visible ? last->element_index() - first->element_index() + 1 : 1;
    // With 100 items before the buffer and children 3 to 12 visible, the page is 10 and the
    // position 103. With nothing visible the page is 1 and the position is items_before.
    c->set_bar(v, c->items_total(), page, c->items_before + (visible ? first->element_index() : 0));
    return true;
  });
}
bool s_before(hom_asset_t* a, const tool::value& val) { return set_count(a, val, &vlist_ctl::items_before); }
bool s_after(hom_asset_t* a, const tool::value& val) { return set_count(a, val, &vlist_ctl::items_after); }
bool p_total(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  out = tool::value(c->list() ? c->items_total() : 0);
  return true;
}
bool p_window(hom_asset_t* a, tool::value& out) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  out = tool::value(c->window_size);
  return true;
}
bool s_window(hom_asset_t* a, const tool::value& val) {
  vlist_ctl* c = vlist_of(a);
  if (!c) return false;
  c->set_window_size(val.get_int(0));
  return true;
}

}  // namespace

const hom_class_record* vlist_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "firstVisibleItem", p_first_item, nullptr},
      {nullptr, "lastVisibleItem", p_last_item, nullptr},
      {nullptr, "firstVisibleItemIndex", p_first_index, nullptr},
      {nullptr, "lastVisibleItemIndex", p_last_index, nullptr},
      {nullptr, "firstBufferIndex", p_first_buffer, nullptr},
      {nullptr, "lastBufferIndex", p_last_buffer, nullptr},
      {nullptr, "itemsBefore", p_before, s_before},
      {nullptr, "itemsAfter", p_after, s_after},
      {nullptr, "itemsTotal", p_total, nullptr},
      {nullptr, "slidingWindowSize", p_window, s_window},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "navigate", 2, m_navigate},
      {nullptr, "navigateTo", 2, m_navigate},
      {nullptr, "advanceTo", 1, m_advance},
      {nullptr, "scrollBy", 1, m_scroll_by},
  };
  static const hom_class_record record = make_class_record("vlist", properties, methods);
  return &record;
}

// ---- attach and geometry ------------------------------------------------------------------------

bool vlist_ctl::attach(view* v, element* el) {
  list_element = el;
  owner = v;
  el->flags2 |= element_flags::VERTICAL_BAR_APART;
  if (host_view* hv = live_view(v)) {
    // The functor holds the control strongly and the view weakly. If the element is detached
    // before it runs, first_load finds no list and does nothing.
    tool::handle<vlist_ctl> self(this);
    tool::weak_handle<view> vh(v);
    hv->post_functor(
        [self, vh]() {
          if (tool::handle<view> alive = vh.lock()) self->first_load(alive);
          return true;
        },
        false);
  }
  return true;
}

void vlist_ctl::detach(view* v, element* el) {
  if (host_view* hv = live_view(v); hv && animating) {
    // Animations are picked by the string momentum::name returns, so the two must stay equal for
    // detach to stop the scrolling.
    hv->stop_animations_if(el, [](animation* a) { return a->name() == tool::chars("scroll"); });
  }
  list_element = nullptr;
  el->flags2 &= ~element_flags::VERTICAL_BAR_APART;
  ctl::detach(v, el);
}

int vlist_ctl::buffered() const {
  element* el = list();
  return el ? el->element_child_count() : 0;
}

int vlist_ctl::items_total() const { return items_before + buffered() + items_after; }

int vlist_ctl::scroll_y() const {
  element* el = list();
  return el ? el->scroll_position().y : 0;
}

int vlist_ctl::content_height(view* v) const {
  element* el = list();
  if (!el) return 0;
  // The metrics are read only after layout; fetch_after relies on this to measure the height again
  // right after removing items.
  el->ensure_layout(v);
  element::scroll_metrics_rec m;
  if (!el->scroll_metrics(v, m)) return el->max_content_height(v);
  return m.content.height();
}

int vlist_ctl::client_height(view* v) const {
  element* el = list();
  if (!el) return 0;
  return el->client_box(v).height();
}

double vlist_ctl::item_height(view* v) {
  int n = buffered();
  // The mean over the loaded items: 160 items in 4000 pixels give 25. It also serves as the
  // estimate for items that are not loaded.
  return n ? double(content_height(v)) / n : double(DEFAULT_ITEM_HEIGHT);
}

// Takes y in buffer pixels. True means the list was still there, not that the position changed, so
// callers that must detect the end compare offsets first.
bool vlist_ctl::scroll_to_offset(view* v, int y) {
  tool::handle<element> el(list());
  if (!el) return false;
  el->ensure_layout(v);
  el->set_scroll_position(v, {el->scroll_position().x, y});
  // The bar shows the whole list in pixels: the items before and after the buffer at the average
  // height of the loaded ones.
  double ih = item_height(v);
  // 64 bits, because a count of up to 2000000000 times a height does not fit an int. At 25 pixels
  // per item, 100 items before and 200 after add 2500 and 5000 pixels to a content of 4000, a
  // range of 11500.
  int64_t before_h = int64_t(ih * items_before), after_h = int64_t(ih * items_after);
  // The offset is read back from the element, so the bar follows where it really stands: offset
  // 300 with 2500 pixels before shows as 2800.
  set_bar(v, before_h + content_height(v) + after_h, client_height(v), before_h + scroll_y());
  // Scripts hear where the list now stands in the whole list; the controls do not (the list is
  // the one that moved it).
  if (script_hook* hook = installed_script_hook())
    if (host_view* hv = live_view(v)) {
      tool::handle<event_scroll> e(new event_scroll(el.ptr(), SCROLL_POS));
      e->position = int32_t(std::clamp<int64_t>(before_h + scroll_y(), 0, INT32_MAX));
      hook->call_script_handlers(hv, el.ptr(), e.ptr());
    }
  return true;
}

void vlist_ctl::set_bar(view* v, int64_t range, int page, int64_t position) {
  tool::handle<element> el(list());
  if (!el || !el->layout || el->layout == layout_data::default_instance()) return;
  // The bar takes 32-bit values, so larger ranges and positions are cut to INT32_MAX and negative
  // ones to 0.
  auto fit = [](int64_t n) { return int32_t(std::clamp<int64_t>(n, 0, INT32_MAX)); };
  layout_data& d = *el->layout;
  if (scrollbars_set_vertical(v, el, 0, fit(range), std::max(1, page), 4)) {
    // A bar that came or went changes the client box: lay the content out in the new one.
    el->layout_width(v, d.width);
    el->layout_height(v, d.height);
  }
  if (scrollbar* bar = d.vertical_scrollbar) bar->set_position(fit(position), false);
  d.scrollbars_laid_out = 0;
  repaint(v, el);
}

bool vlist_ctl::visible_range(view* v, element*& first, element*& last) {
  element* el = list();
  first = last = nullptr;
  if (!el || !v) return false;
  el->ensure_layout(v);
  gool::rect client = el->client_box(v);
  // Shifts the client box by the scroll offset, so it can be compared with the items' boxes in
  // content coordinates.
  int top = client.top + scroll_y(), bottom = client.bottom + scroll_y();
  element* overlapping = nullptr;
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling()) {
    gool::rect b = c->border_box(v, 1);
    // Items without height take no room on screen and must not become the first or last visible
    // one.
    if (b.height() <= 0) continue;
    if (b.top >= top && b.bottom <= bottom) {
      if (!first) first = c;
      last = c;
    } else if (b.bottom > top && b.top < bottom) {
      overlapping = c;
    }
  }
  // Partly visible items count only when none fits whole. For a band from 100 to 300 and one item
  // from 50 to 400, that item is both first and last; of several partial ones the later is taken.
  if (!first && overlapping) first = last = overlapping;
  return first != nullptr;
}

int vlist_ctl::visible_count(view* v) {
  element *f = nullptr, *l = nullptr;
  return visible_range(v, f, l) ? l->element_index() - f->element_index() + 1 : 0;
}

// ---- loading ------------------------------------------------------------------------------------

int vlist_ctl::request_content(view* v, int length, int where, const int* start) {
  // Held by handle because the handlers run script that may remove the element during the event.
  tool::handle<element> el(list());
  host_view* hv = live_view(v);
  if (!el || !hv) return 0;
  int before = el->element_child_count();
  tool::handle<event_behavior> e(new event_behavior(el, el, CONTENT_REQUIRED, length));
  tool::value data = tool::value::make_map();
  data.set_prop("length", tool::value(length));
  data.set_prop("start", start ? tool::value(*start) : tool::value());
  data.set_prop("where", tool::value(where));
  e->data = data;
  bool handled = hv->send_event(e);
  // A handler may have detached the control; its counts no longer matter then, and callers see 0
  // as nothing added.
  if (!list()) return 0;
  int added = el->element_child_count() - before;
  // A handled event may still carry new counts without adding items, so only an unhandled one that
  // added nothing stops here.
  if (!handled && added <= 0) return 0;
  const tool::value& reply = e->data;
  if (reply.is_map() || reply.is_object()) {
    int n = 0;
    if (where == 1) {
      // In the direction asked for, a missing count means the end is reached and becomes 0; the
      // opposite count changes only when the reply names it.
      items_after = reply_count(reply, "moreafter", n) ? n : 0;
      if (reply_count(reply, "morebefore", n)) items_before = n;
    } else if (where == -1) {
      items_before = reply_count(reply, "morebefore", n) ? n : 0;
      if (reply_count(reply, "moreafter", n)) items_after = n;
    } else {
      // For a new buffer, a count missing from the reply keeps its former value, so handlers
      // should send both.
      if (reply_count(reply, "morebefore", n)) items_before = n;
      if (reply_count(reply, "moreafter", n)) items_after = n;
    }
  }
  // Handlers may remove more children than they add; that counts as nothing added.
  return std::max(0, added);
}

void vlist_ctl::first_load(view* v) {
  element* el = list();
  // Any earlier navigation or scroll sets content_loaded, so this posted load does not disturb a
  // position already chosen.
  if (content_loaded || !el || !belongs_to(el, live_view(v))) return;
  content_loaded = true;
  // The first request asks for a full window, not the half window of a normal batch.
  int length = window_size;
  scroll_forward(v, 0, nullptr, &length);
}

// Asks for a new buffer beginning at index, then scrolls into its first item by the given fraction
// of its height: 0.5 of a 24 pixel item gives offset 12.
bool vlist_ctl::go_to_index(view* v, int index, double fraction) {
  tool::handle<element> el(list());
  if (!el) return false;
  content_loaded = true;
  int start = std::max(0, index);
  request_content(v, batch_size, 0, &start);
  el->ensure_layout(v);
  element* first = el->first_element_child();
  int y = first ? int(first->border_box(v, 1).height() * fraction) : 0;
  scroll_to_offset(v, y);
  return true;
}

bool vlist_ctl::fetch_before(view* v, int distance, const int* start, const int* length, int& y) {
  tool::handle<element> el(list());
  if (!el) return true;
  // The item that was first before the request serves as the anchor for measuring how far the new
  // items push the content down.
  tool::handle<element> former(el->first_element_child());
  int former_top = former ? former->border_box(v, 1).top : 0;
  int from = items_before - 1;
  // An explicit start wins. Otherwise the item just before the buffer is named, 99 when 100 come
  // before it; a distance of 0 leaves the start undefined.
  const int* s = start ? start : (distance != 0 ? &from : nullptr);
  int added = request_content(v, length ? *length : batch_size, -1, s);
  if (added <= 0) return true;
  el->ensure_layout(v);
  // Follows the anchor so the visible items stay in place: if it moves from 0 to 2000, offset 30
  // becomes 2030. An anchor the handlers removed cannot be measured.
  if (former && former->parent_element() == el) y += former->border_box(v, 1).top - former_top;
  int count = el->element_child_count();
  if (count > window_size) {
    // Trims the far end: with 240 children and a window of 160, everything from child 160 on goes
    // and items_after grows by 80.
    element* cut = el->nth_element_child(window_size);
    int at = cut ? child_position(el, cut) : el->children.length();
    el->remove_children(at, el->children.length(), v);
    // The removed items (element children) wait after the buffer; text between them is no item.
    items_after += count - window_size;
  }
  return false;
}

bool vlist_ctl::fetch_after(view* v, int distance, const int* start, const int* length, int& y) {
  tool::handle<element> el(list());
  if (!el) return true;
  // The index just past the buffer: 100 before and 160 loaded give 260.
  int from = buffered() + items_before;
  const int* s = start ? start : (distance != 0 ? &from : nullptr);
  int added = request_content(v, length ? *length : batch_size, 1, s);
  if (added <= 0) return true;
  // Measured after the new items came and before the old ones go, so the difference below is only
  // the height removed.
  int height_before = content_height(v);
  int count = el->element_child_count();
  if (count > window_size) {
    int drop = count - window_size;
    element* keep = el->nth_element_child(drop);
    int at = keep ? child_position(el, keep) : el->children.length();
    el->remove_children(0, at, v);
    items_before += drop;
    // The difference is negative: content shrinking from 6000 to 4000 turns offset 3800 into 1800,
    // which shows the same items.
    y += content_height(v) - height_before;
  }
  return false;
}

bool vlist_ctl::scroll_back(view* v, int distance, const int* start, const int* length) {
  if (!list()) return false;
  content_loaded = true;
  int y = scroll_y();
  int target = y - distance;
  // The target would reach the top of the buffer, so more is fetched first; a distance of 0 forces
  // a fetch.
  if (target < 1 || distance == 0) {
    int adjusted = y;
    if (fetch_before(v, distance, start, length, adjusted)) {
      target = 0;
    } else {
      // Restores the visible items before the real move. From offset 30, going back 100 after 2000
      // pixels were added means 2030 first, then 1930.
      scroll_to_offset(v, adjusted);
      y = adjusted;
      target = adjusted - distance;
    }
    // False tells momentum_step that the list cannot move further.
    if (target == y) return false;
  }
  return scroll_to_offset(v, std::max(0, target));
}

bool vlist_ctl::scroll_forward(view* v, int distance, const int* start, const int* length) {
  if (!list()) return false;
  content_loaded = true;
  int y = scroll_y();
  int ch = content_height(v), h = client_height(v);
  int target = y + distance;
  // Fetches when fewer pixels remain below the view than asked for: content 4000, view 400 and
  // offset 3550 leave 50, too few for 100.
  if (ch - h - y < distance || distance == 0) {
    int adjusted = y;
    if (fetch_after(v, distance, start, length, adjusted)) {
      // At the end of the list the scroll stops at the bottom of the content, measured again
      // because handlers may have changed it. A pure fetch keeps the offset.
      target = std::max(0, content_height(v) - h);
      if (distance == 0) target = y;
    } else {
      target = adjusted + distance;
    }
    if (target == y) return false;
  }
  return scroll_to_offset(v, target);
}

void vlist_ctl::set_window_size(int n) {
  // Zero or a negative size restores the defaults.
  if (n <= 0) n = default_window;
  window_size = n;
  // Only the limits change here; a buffer that is now too long is trimmed by a later fetch that
  // adds items.
  batch_size = int(unsigned(n) / 2);
}

// ---- input --------------------------------------------------------------------------------------

void vlist_ctl::on_size(view* v, element* el) {
  if (!el->first_element_child()) return;
  if (host_view* hv = live_view(v)) {
    tool::handle<vlist_ctl> self(this);
    tool::weak_handle<view> vh(v);
    hv->post_functor(
        [self, vh]() {
          tool::handle<view> alive = vh.lock();
          if (!alive || !self->list()) return true;
          int y = self->scroll_y(), h = self->client_height(alive), c = self->content_height(alive);
          // Pulls the content down when it would end above the bottom of the view: content 1000,
          // view 400 and offset 700 give 600. The call also updates the bar for the new height.
          self->scroll_to_offset(alive, c < h + y ? std::max(0, c - h) : std::max(0, y));
          return true;
        },
        true);
  }
}

bool vlist_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (e->code != M_WHEEL) return false;
  double delta = e->wheel_delta();
  if (delta == 0) return false;
  // Smooth scrolling with momentum unless the element's scroll manner turns animation off.
  bool smooth = true;
  if (const tool::value* manner = el->variable(u"scroll-manner-y"); manner && manner->is_map())
    smooth = manner->get_item("animation").get_bool(true);
  if (smooth) {
    // One unit of delta is 120 dips of impulse, and its sign is kept: positive scrolls back,
    // negative forward.
    push_impulse(v, double(dips_to_pixels(v, int(std::lround(120 * delta)))));
    return true;
  }
  int step = std::max(1, client_height(v) / 8);
  // A wheel turn toward the user (negative delta) scrolls forward.
  if (delta < 0)
    scroll_forward(v, step, nullptr, nullptr);
  else
    scroll_back(v, step, nullptr, nullptr);
  return true;
}

void vlist_ctl::push_impulse(view* v, double step) {
  element* el = list();
  if (!el) return;
  // Turns add up, and opposite ones cancel. A step of 120 pixels adds 0.15 pixels per millisecond,
  // about 2 pixels in the first tick.
  velocity += step / 800.0;
  if (!el->has_vertical_scrollbar()) velocity = 0;
  if (!animating && velocity != 0)
    if (host_view* hv = live_view(v)) hv->start_animation(el, new momentum(this), nullptr, nullptr);
}

uint32_t vlist_ctl::momentum_step(view* v) {
  // Truncation toward zero ends both directions once less than a whole pixel is left. From 0.15
  // the raw steps are 2.4, 2.18, 1.99 and so on, and the eleventh, 0.93, stops.
  int d = int(std::trunc(velocity * STEP_MS));
  velocity *= 0.91;
  if (d == 0) return 0;
  bool moved = d < 0 ? scroll_forward(v, -d, nullptr, nullptr) : scroll_back(v, d, nullptr, nullptr);
  return moved ? STEP_MS : 0;
}

bool vlist_ctl::on_scroll(view* v, element* el, event_scroll* e) {
  if (!e->vertical || e->source_kind == 3 || e->is_sinking()) return false;
  element *first = nullptr, *last = nullptr;
  bool visible = visible_range(v, first, last);
  auto to_end = [&] {
    el->remove_children(0, el->children.length(), v);
    // Cleared before the request because its reply may leave out the count after, which would then
    // keep its stale value. The request itself names no start and asks for items before.
    items_before = items_after = 0;
    scroll_back(v, 0, nullptr, nullptr);
    scroll_to_offset(v, std::max(0, content_height(v) - client_height(v)));
    return true;
  };
  switch (e->type()) {
    case 0:
      return go_to_index(v, 0, 0);
    case 1:
      return to_end();
    case 2:
    case 4: {
      if (!visible) return false;
      // The next item starts one past the first visible; the next page starts at the last visible
      // item, which thus stays on screen.
      int target = e->type() == 2 ? items_before + first->element_index() + 1
                                  : items_before + std::max(1, last->element_index());
      // When less than a page would remain, the end is shown instead: 10 visible items and target
      // 995 of 1000 go to the end.
      if (visible_count(v) + target < items_total()) return go_to_index(v, target, 0);
      return to_end();
    }
    case 3: {
      if (!visible) return false;
      return go_to_index(v, std::max(0, items_before + first->element_index() - 1), 0);
    }
    case 5: {
      if (!visible) return false;
      // One item fewer than is visible, so pages overlap: from items 50 to 59 the page is 9 and
      // the new first item is 41.
      int page = std::max(1, last->element_index() - first->element_index());
      return go_to_index(v, std::max(0, items_before + first->element_index() - page), 0);
    }
    case 6: {
      double ih = item_height(v);
      int p = e->position;
      int before_h = int(ih * items_before), content = content_height(v);
      // At 25 pixels per item and 100 items before the buffer, position 1010 lies before pixel
      // 2500 and gives item 40 with fraction 0.4.
      if (p < before_h) return go_to_index(v, int(p / ih), std::fmod(p, ih) / ih);
      if (p < before_h + content) return scroll_to_offset(v, p - before_h);
      // Past a buffer of 160 items and 4000 pixels, position 7000 is 500 pixels beyond, 20 items,
      // which gives index 280.
      return go_to_index(v, buffered() + int((p - before_h - content) / ih) + items_before, 0);
    }
    default:
      return false;
  }
}

// ---- script operations --------------------------------------------------------------------------

bool vlist_ctl::navigate(view* v, const tool::value& target, const tool::value& index) {
  element* el = list();
  if (!el || !v) return false;
  if (target.is_int()) return go_to_index(v, target.get_int(), 0);
  if (!target.is_string()) return false;
  tool::ustring name = target.get_string();
  // The order is the contract: each name's place is the event type that on_scroll switches on.
  static const char16_t* names[] = {u"start", u"end", u"itemnext", u"itemprior", u"pagenext", u"pageprior"};
  for (int code = 0; code < 6; ++code)
    if (name == names[code]) {
      tool::handle<event_scroll> e(new event_scroll(el, uint32_t(code)));
      // on_scroll ignores events that are not vertical.
      e->vertical = 1;
      return on_scroll(v, el, e);
    }
  if (name == u"position") return !index.is_undefined() && go_to_index(v, index.get_int(0), 0);
  return false;
}

element* vlist_ctl::advance_to(view* v, int index) {
  content_loaded = true;
  element* el = list();
  if (!el || !v || index < 0 || index >= items_total()) return nullptr;
  if (index >= items_before + buffered())
    go_to_index(v, index, 0);
  else if (index < items_before)
    go_to_index(v, std::max(0, index - batch_size + 1), 0);
  // Uses items_before as the load left it; the item is null when the handlers supplied too few.
  element* item = el->nth_element_child(index - items_before);
  if (item)
    if (host_view* hv = live_view(v)) hv->request_scroll(item, 0, 3);
  return item;
}

bool vlist_ctl::scroll_by(view* v, double dips) {
  int px = dips_to_pixels(v, int(std::lround(dips)));
  // Positive distances go forward here, the opposite of the wheel's sign. One that rounds to 0
  // pixels answers false.
  if (px > 0) return scroll_forward(v, px, nullptr, nullptr);
  if (px < 0) return scroll_back(v, -px, nullptr, nullptr);
  return false;
}

void register_virtual_list_behavior() {
  behavior_registry::register_factory(new control_factory<vlist_ctl>("virtual-list"));
}

}  // namespace behavior
}  // namespace html
