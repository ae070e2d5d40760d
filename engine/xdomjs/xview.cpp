/*
 * Ties a view's documents to their script contexts, carrying the view's notices in and the
 * contexts' requests out. The hook class at the end receives each notice, looks up the side object
 * stored on the view and forwards to it; only creating a document or setting a global makes a
 * missing side. A context has to be created before its document's scripts can run, and it ends
 * when the document closes or the view goes. Requests from contexts become posted calls and
 * one-shot view timers, which come back through timer_fired. The methods share cx_, for the view's
 * own document, and frame_contexts_, for documents with a parent.
 */
#include "xdomjs/xview.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/element_painters.h"
#include "xdomjs/fetch_classes.h"
#include "sys/kernel/clock.h"
#include "view/ports/script_hook.h"
#include "xdomjs/conversions.h"
#include "xdomjs/script_loader.h"
#include "xdomjs/vnode_components.h"

namespace qjs {

// The contexts are let go before the slots. Both steps still have the runtime, since rt_ is a
// member and outlives this body.
xview::~xview() {
  drop_context();
  clear_window_slots();
}

// The new value is in place before the old one is freed, because freeing can run finalizers that
// must not meet a dead value in the slot. Freeing through the runtime needs no context, so this
// also works after the last one was dropped.
void xview::set_slot(JSValue& slot, JSValue v) {
  JSValue old = slot;
  slot = v;
  JS_FreeValueRT(rt_->rt(), old);
}

void xview::clear_window_slots() {
  set_slot(window_object, JS_UNDEFINED);
  set_slot(parameters, JS_UNDEFINED);
  set_slot(return_value, JS_UNDEFINED);
}

// The side is stored on the view, so later calls find the same object. A destroyed view gets no
// new side even with `make`, so callers have to check for null in both cases.
xview* xview::of(html::host_view* v, bool make) {
  if (!v) return nullptr;
  if (auto* side = static_cast<xview*>(v->script_side())) return side;
  if (!make || v->is_destroyed()) return nullptr;
  auto* side = new xview(v);
  v->set_script_side(side);
  return side;
}

// The null test comes first because a context may have lost its document: its document() is then
// null and would match a null `doc`.
context* xview::context_of(const html::document* doc) const {
  if (!doc) return nullptr;
  if (cx_ && cx_->document() == doc) return cx_.ptr();
  for (const tool::handle<context>& c : frame_contexts_)
    if (c->document() == doc) return c.ptr();
  return nullptr;
}

// Falls back to the view's own context when the element is null or its document has none; the
// result is null when the view has no context either.
context* xview::context_for(const html::element* el) const {
  if (context* own = context_of(el ? html::as_document(el->get_document()) : nullptr)) return own;
  return cx_.ptr();
}

std::vector<tool::handle<context>> xview::all_contexts() const {
  std::vector<tool::handle<context>> out;
  if (cx_) out.push_back(cx_);
  out.insert(out.end(), frame_contexts_.begin(), frame_contexts_.end());
  return out;
}

void xview::create_context(html::document* doc) {
  if (!doc || !view_) return;
  // A document without a parent is the view's own. Replacing its context also drops those of all
  // frame documents, which belonged to the page being left.
  if (!doc->parent_ptr()) {
    drop_context();
    cx_ = new context(doc, this, rt_);
    // The document holds a second reference to its context, which the release paths below take
    // back.
    doc->script = cx_.ptr();
    return;
  }
  // A document inside a frame: its scripts see it, not the view's document, as `document`.
  drop_context_of(doc);
  tool::handle<context> cx(new context(doc, this, rt_));
  frame_contexts_.push_back(cx);
  doc->script = cx.ptr();
}

// The handle keeps the context alive while its scripts run, since one of them may replace the
// document and so drop this very context.
bool xview::run_scripts(html::document* doc) {
  tool::handle<context> hold(context_of(doc));
  return hold && hold->run_document_scripts();
}

// The document's reference is cleared only if it still names this context, so a newer context set
// on the same document is left alone. The posted functor does nothing but carry a handle; without
// a live view to post to, the context is let go when the caller's handles are.
void xview::release_frame_context(tool::handle<context> cx) {
  if (html::document* d = cx->document())
    if (d->script.ptr() == cx.ptr()) d->script.release();
  cx->forget_host();
  // One of its scripts may be what replaced its document: the context itself goes once the view's
  // queue gets to it, after that script returned.
  if (view_ && !view_->is_destroyed())
    view_->post_functor([cx] { return true; }, false);
}

void xview::drop_context() {
  std::vector<tool::handle<context>> frames;
  // The list is emptied before any context is released, so code reached from the release sees no
  // half-dropped entries.
  frames.swap(frame_contexts_);
  for (tool::handle<context>& c : frames) release_frame_context(c);
  if (!cx_) return;
  // cx_ is cleared before the teardown for the same reason, while the local handle keeps the
  // context alive to the end.
  tool::handle<context> cx = std::move(cx_);
  cx_ = nullptr;
  if (view_) {
    // Both timers serve contexts only, and none are left at this point.
    view_->kill_timer(nullptr, SCRIPT_TIMERS_KEY, html::SCRIPT_ONESHOT_TIMER);
    view_->kill_timer(nullptr, ANIMATION_FRAME_KEY, html::SCRIPT_ONESHOT_TIMER);
  }
  if (html::document* d = cx->document())
    if (d->script.ptr() == cx.ptr()) d->script.release();
  cx->forget_host();
}

void xview::drop_context_of(const html::document* doc) {
  if (!doc) return;
  if (cx_ && cx_->document() == doc) {
    drop_context();
    return;
  }
  // Walks backwards so that an erase shifts only entries already visited. Contexts whose document
  // is gone are swept out along the way, whatever document was asked for.
  for (size_t i = frame_contexts_.size(); i-- > 0;) {
    html::document* d = frame_contexts_[i]->document();
    if (d && d != doc) continue;
    // The copy keeps the context alive across the erase, until it has been released properly.
    tool::handle<context> gone = frame_contexts_[i];
    frame_contexts_.erase(frame_contexts_.begin() + ptrdiff_t(i));
    release_frame_context(gone);
  }
}

void xview::detach_view() {
  // This has to run while view_ is still set: it kills the view's timers and posts the frame
  // contexts to the view's queue.
  drop_context();
  // The return value stays for the modal caller that holds the view.
  set_slot(window_object, JS_UNDEFINED);
  set_slot(parameters, JS_UNDEFINED);
  view_ = nullptr;
}

void xview::timer_fired(uint64_t key) {
  if (key == SCRIPT_TIMERS_KEY || key == ANIMATION_FRAME_KEY) {
    // The view's timer serves every context of its documents; one dropped meanwhile is skipped.
    for (const tool::handle<context>& cx : all_contexts()) {
      if (cx->host() != this) continue;
      if (key == SCRIPT_TIMERS_KEY)
        cx->run_due_timers();
      else
        cx->run_animation_frames();
    }
  } else if (key >= ELEMENT_TIMER_KEYS) {
    run_element_timer(key);
  }
}

// Zero stands for "no timer", both per context and in the result: dues of 0, 500 and 300 give 300.
uint64_t xview::earliest_timer_due() const {
  uint64_t earliest = 0;
  for (const tool::handle<context>& cx : all_contexts())
    if (uint64_t due = cx->next_timer_due(); due && (!earliest || due < earliest)) earliest = due;
  return earliest;
}

// The local handle keeps the context alive if a getter drops it. `out` is written only on success;
// a name that does not exist reads as undefined and still counts as success, while an exception is
// reported and gives false.
bool xview::get_global_variable(tool::chars name, tool::value& out) {
  tool::handle<context> cx = cx_;
  if (!cx || !name.length) return false;
  JSContext* c = cx->ctx();
  tool::string n(name);
  JSValue global = JS_GetGlobalObject(c);
  bool ok;
  {
    runtime::entry in(cx->rt());  // a getter is script too
    JSValue v = JS_GetPropertyStr(c, global, n.c_str());
    ok = !JS_IsException(v);
    if (ok)
      out = script_to_value(c, v);
    else
      cx->report_exception();
    JS_FreeValue(c, v);
  }
  JS_FreeValue(c, global);
  return ok;
}

bool xview::set_global_variable(tool::chars name, const tool::value& val) {
  tool::handle<context> cx = cx_;
  if (!name.length) return false;
  // Before any document has a context, the value is handed to the runtime instead.
  if (!cx) return rt_->set_global_variable(name, val);
  JSContext* c = cx->ctx();
  tool::string n(name);
  JSValue global = JS_GetGlobalObject(c);
  int r;
  {
    runtime::entry in(cx->rt());
    // JS_SetPropertyStr takes over the converted value even when it fails, so nothing is freed
    // here.
    r = JS_SetPropertyStr(c, global, n.c_str(), value_to_script(c, val));
  }
  if (r < 0) cx->report_exception();
  JS_FreeValue(c, global);
  return r >= 0;
}

// The flag folds many requests into one posted call, and the captured handle keeps this side alive
// until that call has run.
void xview::request_job_pump() {
  if (!view_ || jobs_posted_) return;
  jobs_posted_ = true;
  tool::handle<xview> self(this);
  view_->post_functor(
      [self] {
        // Cleared before the jobs run, so that a job which queues another can post the next call.
        self->jobs_posted_ = false;
        // The jobs of every context wait in the one runtime.
        std::vector<tool::handle<context>> all = self->all_contexts();
        if (!all.empty()) all.front()->run_jobs();
        return true;
      },
      false);
}

void xview::request_timer(uint64_t due_100ns) {
  if (!view_) return;
  // One view timer serves the contexts of all its documents: it is set for the earliest of them.
  if (uint64_t earliest = earliest_timer_due(); earliest && earliest < due_100ns) due_100ns = earliest;
  // With a due time 25000 units (2.5 ms) ahead, (25000 + 9999) / 10000 gives 3 ms; plain division
  // would give 2 and fire too early. A time already past gives 0, which is set as 1 ms below.
  uint64_t now = sys::now_100ns();
  // Rounded up: a timer that fires early finds nothing due.
  uint64_t ms = due_100ns > now ? (due_100ns - now + 9999) / 10000 : 0;
  if (ms > 0x7FFFFFFF) ms = 0x7FFFFFFF;
  view_->set_timer(nullptr, uint32_t(ms ? ms : 1), SCRIPT_TIMERS_KEY, html::SCRIPT_ONESHOT_TIMER);
}

// The timer fires once, so a script that animates has to ask again for each frame.
void xview::request_animation_frame() {
  if (view_) view_->set_timer(nullptr, frame_interval_ms, ANIMATION_FRAME_KEY, html::SCRIPT_ONESHOT_TIMER);
}

bool xview::load_script(const tool::string& url, tool::array<uint8_t>& data) {
  return view_ && load_script_by_request(view_, url, data);
}

void xview::debug_output(unsigned subsystem, unsigned severity, tool::wchars text) {
  if (view_)
    view_->debug_output(int(subsystem), int(severity), text);
  else
    script_host::debug_output(subsystem, severity, text);
}

// ---- the view's script hook ---------------------------------------------------------------------

namespace {

// Holds no state, so one object serves every view. Entries that may run script hold the side in a
// handle, because a script can close the view that owns it.
class view_script_hook : public html::script_hook {
 public:
  void document_created(html::host_view* v, html::document* doc) override {
    if (xview* side = xview::of(v, true)) side->create_context(doc);
  }
  void document_parsed(html::host_view* v, html::document* doc) override {
    xview* side = xview::of(v, false);
    if (!side || !side->context_of(doc)) return;
    tool::handle<xview> hold(side);
    side->run_scripts(doc);
  }
  void document_closed(html::host_view* v, html::document* doc) override {
    if (xview* side = xview::of(v, false)) side->drop_context_of(doc);
  }
  bool get_global(html::host_view* v, tool::chars name, tool::value& out) override {
    xview* side = xview::of(v, false);
    return side && side->get_global_variable(name, out);
  }
  bool set_global(html::host_view* v, tool::chars name, const tool::value& val) override {
    // Makes the side if needed, so that a global can be set before the view has loaded any
    // document.
    xview* side = xview::of(v, true);
    return side && side->set_global_variable(name, val);
  }
  void view_destroyed(html::host_view* v) override {
    if (xview* side = xview::of(v, false)) side->detach_view();
  }
  bool call_script_handlers(html::host_view* v, html::element* el, html::event* e) override {
    xview* side = xview::of(v, false);
    if (!side) return false;
    tool::handle<xview> hold(side);
    return side->script_handler_hook(el, e);
  }
  void element_unbinding(html::host_view* v, html::element* el) override {
    xview* side = xview::of(v, false);
    if (!side) return;
    tool::handle<xview> hold(side);
    if (el->flags2 & html::element_flags::OWNS_GLOBAL_SUBSCRIPTIONS) side->remove_global_subscriptions(el);
    // A document leaving with its frame (or with the history that kept it) takes its context along.
    if (el->is_document() && side->context_of(static_cast<html::document*>(el)) != side->script_context())
      side->drop_context_of(static_cast<html::document*>(el));
    // Looked up after the drop above: for a frame document that just lost its context this yields
    // the view's own.
    if (context* cx = side->context_for(el)) unmount_component(cx, el);
  }
  void element_mounted(html::host_view* v, html::element* el) override {
    xview* side = xview::of(v, false);
    context* cx = side ? side->context_for(el) : nullptr;
    if (!cx) return;
    tool::handle<xview> hold(side);
    tool::handle<context> hold_cx(cx);
    record_callbacks(cx, el);
    mount_component(cx, el);
  }
  bool draw_layer(html::host_view* v, html::element* el, int layer, gool::graphics* g, gool::point at) override {
    xview* side = xview::of(v, false);
    context* cx = side ? side->context_for(el) : nullptr;
    if (!cx) return false;
    tool::handle<xview> hold(side);
    // Painting hands a surface: the handler draws on it through a Graphics.
    if (g) return call_paint_handler(cx, el, layer, g, at);
    return call_layer_painter(cx, el, layer);
  }
  void request_notice(html::host_view* v, html::element* el, html::request* rq, bool response) override {
    xview* side = xview::of(v, false);
    if (!side) return;
    tool::handle<xview> hold(side);
    call_request_hook(el, rq, response);
  }
  void run_posted_function(html::host_view* v, html::element* el, const tool::value& fn) override {
    if (xview* side = xview::of(v, false)) {
      tool::handle<xview> hold(side);
      side->run_posted_function(el, fn);
    }
  }
  void timer_fired(html::host_view* v, uint64_t key) override {
    if (xview* side = xview::of(v, false)) {
      tool::handle<xview> hold(side);
      side->timer_fired(key);
    }
  }
};

}  // namespace

void install_script_views() {
  // Static because the hook is installed by pointer and has to outlive every view.
  static view_script_hook hook;
  html::install_script_hook(&hook);
}

}  // namespace qjs
