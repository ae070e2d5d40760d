#include "controls/history.h"
#include "controls/control_support.h"
#include "controls/frame.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

history_ctl* history_of(hom_asset_t* a) { return static_cast<history_ctl*>(ctl::from_asset(a)); }

// The history's view, or null without an element in a live view.
host_view* history_view(history_ctl* c) {
  if (!c) return nullptr;
  tool::handle<element> el = c->element_.lock();
  return el ? live_view(el->get_view()) : nullptr;
}

bool call_history_back(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  history_ctl* c = history_of(a);
  host_view* v = history_view(c);
  result = tool::value(v && c->back(v));
  return true;
}
bool call_history_forward(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  history_ctl* c = history_of(a);
  host_view* v = history_view(c);
  result = tool::value(v && c->forward(v));
  return true;
}
bool call_history_go(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  history_ctl* c = history_of(a);
  host_view* v = history_view(c);
  result = tool::value(v && argc >= 1 && c->go(v, argv[0].get_int()));
  return true;
}
bool get_history_length(hom_asset_t* a, tool::value& out) {
  history_ctl* c = history_of(a);
  out = tool::value(history_view(c) ? c->length() : 0);
  return true;
}
bool get_history_forward_length(hom_asset_t* a, tool::value& out) {
  history_ctl* c = history_of(a);
  out = tool::value(history_view(c) ? c->forward_length() : 0);
  return true;
}

}  // namespace

const hom_class_record* history_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "length", get_history_length, nullptr},
      {nullptr, "forwardLength", get_history_forward_length, nullptr},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "back", 0, call_history_back},
      {nullptr, "forward", 0, call_history_forward},
      {nullptr, "go", 1, call_history_go},
  };
  static const hom_class_record record = make_class_record("history", properties, methods);
  return &record;
}

bool history_ctl::attach(view* v, element* el) {
  element_ = el;
  view_ = v;
  return true;
}

namespace {

// Kept documents are out of every tree: one the history lets go of goes now, with its scripts.
void forget_kept_documents(view* v, tool::array<history_entry>& entries, int from) {
  host_view* hv = live_view(v);
  for (int i = entries.length(); i-- > from;) {
    history_entry& e = entries[i];
    if (e.doc && !e.doc->parent_ptr()) e.doc->unbind(hv);
  }
  if (from < entries.length()) entries.remove(from, entries.length() - from);
}

}  // namespace

// An element leaving its tree lets go of its controls without detaching them: what the history
// kept still goes, with the scripts of its documents.
history_ctl::~history_ctl() {
  tool::handle<view> v = view_.lock();
  forget_kept_documents(v.ptr(), entries, 0);
}

void history_ctl::detach(view* v, element*) {
  forget_kept_documents(v, entries, 0);
  // Nothing lies behind an empty history.
  position = 0;
}

void history_ctl::visit_held_objects(const std::function<void(tool::resource*)>& visitor) {
  for (int i = entries.length(); i-- > 0;)
    if (entries[i].doc && !entries[i].doc->parent_ptr()) visitor(entries[i].doc.ptr());
}

void history_ctl::changed(view* v) {
  tool::handle<element> el = element_.lock();
  if (el) post_behavior_event(v, el, el, HISTORY_CHANGED, 0);
}

void history_ctl::push(view* v, element* frame, document* doc) {
  int32_t keep = position < 0 ? 0 : position;
  forget_kept_documents(v, entries, keep);
  history_entry e;
  e.frame = frame;
  e.doc = doc;
  gool::point scroll = doc->scroll_position();
  e.scroll_x = scroll.x, e.scroll_y = scroll.y;
  host_view* hv = live_view(v);
  if (hv) {
    gool::rect client = frame->client_box(hv);
    e.width = client.width(), e.height = client.height();
    tool::handle<element> el = element_.lock();
    element* f = hv->focus_element();
    if (f && el && f->is_inside(el, false)) e.focus = f;
  }
  entries.push(e);
  position = entries.length();
  changed(v);
}

bool history_ctl::exchange(view* v, int index) {
  if (index < 0 || index >= entries.length()) return false;
  history_entry e = entries[index];
  if (!e.frame) return false;
  history_state st;
  st.doc = e.doc;
  st.focus = e.focus;
  st.scroll_x = e.scroll_x, st.scroll_y = e.scroll_y;
  st.width = e.width, st.height = e.height;
  if (!e.frame->dispatch_to_behaviors(v, st)) return false;
  if (index >= entries.length()) return false;  // the swap's events changed the history
  history_entry& slot = entries[index];
  slot.doc = st.doc;
  slot.focus = st.focus;
  slot.scroll_x = st.scroll_x, slot.scroll_y = st.scroll_y;
  slot.width = st.width, slot.height = st.height;
  changed(v);
  return true;
}

bool history_ctl::back(view* v) {
  if (position <= 0 || position > entries.length()) return false;
  if (!exchange(v, position - 1)) return false;
  --position;
  return true;
}

bool history_ctl::forward(view* v) {
  if (position < 0 || position >= entries.length()) return false;
  if (!exchange(v, position)) return false;
  ++position;
  return true;
}

bool history_ctl::go(view* v, int32_t steps) {
  int32_t n = entries.length();
  int64_t target = n < 2 ? 0 : int64_t(position) + steps;
  if (target > n - 1) target = n - 1;
  if (target < 0) target = 0;
  if (target == position) return false;
  bool moved = false;
  // One step at a time, so each entry swaps with the state next to it.
  while (position > target && back(v)) moved = true;
  while (position < target && forward(v)) moved = true;
  return moved;
}

bool history_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  switch (e->type()) {
    case DOCUMENT_REPLACING: {
      element* frame = e->target.ptr();
      document* doc = as_document(e->source());
      if (!frame || !doc || !frame->is_inside(el, false)) return false;
      push(v, frame, doc);
      return true;
    }
    case HISTORY_UNDO_PUSH:
      if (entries.is_empty()) return false;
      entries.remove(entries.length() - 1, 1);
      position = entries.length();
      changed(v);
      return true;
    case HISTORY_GO_BACK:
      return back(v);
    case HISTORY_GO_FORWARD:
      return forward(v);
    default:
      return false;
  }
}

bool history_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code != KEY_DOWN_EVENT) return false;
  uint32_t mods = e->key_state & ~uint32_t(EXTENDED_KEY);
  if (mods != ALT_KEY_PRESSED) return false;
  if (e->key == KEY_RIGHT) {
    post_behavior_event(v, el, el, HISTORY_GO_FORWARD, 0);
    return true;
  }
  if (e->key == KEY_LEFT) {
    post_behavior_event(v, el, el, HISTORY_GO_BACK, 0);
    return true;
  }
  return false;
}

}  // namespace behavior
}  // namespace html
