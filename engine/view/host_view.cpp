/*
 * Runs the life of a view: its window registration, document, attached controls, language and the
 * references it keeps to elements. Input work runs inside nested event scopes, and the outermost
 * one normally flushes the queued updates when it ends. The registry holds a counted reference to
 * each registered view, so a view with a window lives at least until it is unregistered or
 * replaced. Teardown goes through on_destroy, which releases the document while the view object is
 * still whole and unregisters last. Elements leaving the tree pass through the release and
 * unbinding methods, which drop the view's references to them.
 */
#include "view/host_view.h"
#include "view/highlighter_ctl.h"
#include "view/window_frame_ctl.h"

#include <cstdlib>
#include "dom/document.h"
#include "dom/ports/application.h"
#include "sys/nls/locale.h"
#include "sys/nls/locale_info.h"
#include "view/ports/script_hook.h"

namespace html {
namespace {

// The registry of views by window handle, in registration order.
struct registry_entry {
  uint64_t window = 0;
  tool::handle<view> v;
};

// A function-local static is built on first use, so the lock exists even when a view is registered
// during static initialization.
std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}

std::vector<registry_entry>& registry() {
  static std::vector<registry_entry> r;
  return r;
}

// One pointer per thread, without a reference of its own; current_view_scope sets it and puts it
// back.
thread_local host_view* current_view = nullptr;

}  // namespace

// ---- object -------------------------------------------------------------------------------------

host_view::host_view() : thread_(std::this_thread::get_id()) { debug_ring_.size(debug_ring_size); }

host_view::~host_view() {
  debug_forward_sink_.release();
  debug_sink_.release();
  debug_ring_.clear();
  updates_.clear();
  pump::stop();
}

void host_view::on_last_release() {
  // The application outlives the destructor of the last view.
  tool::handle<application_port> app(application_port::current());
  view::on_last_release();
}

host_view* host_view::current() { return current_view; }

host_view::current_view_scope::current_view_scope(host_view* v) : view_(v), previous_(current_view) {
  current_view = v;
}

host_view::current_view_scope::~current_view_scope() {
  // A previous view whose last holder was this scope is not made current again.
  view* prev = previous_.ptr();
  // One of the counted references is this scope's own, so a count of 2 or more proves another
  // holder. With a count of 1 the previous view dies with the scope, and the thread is left
  // without a current view.
  current_view = prev && prev->get_ref_count() >= 2 ? static_cast<host_view*>(prev) : nullptr;
}

// Scopes nest by depth: the outer one saves 0 and sets 1, an inner one saves 1 and sets 2. Without
// an element the scope works on the hovered one.
host_view::event_scope::event_scope(host_view* v, element* el, bool no_flush, bool force)
    : current_(v),
      view_(v),
      el_(el ? el : v->hover_element()),
      saved_depth_(v->updates_.scope_depth),
      no_flush_(no_flush),
      force_(force) {
  v->updates_.scope_depth = saved_depth_ + 1;
}

host_view::event_scope::~event_scope() {
  update_queue& q = view_->updates_;
  q.scope_depth = saved_depth_;
  // An inner scope only restores the depth and leaves the queue to the outermost one, unless it
  // was created with force.
  if (saved_depth_ != 0 && !force_) return;
  // A forced inner scope also drops to depth 0 before the queue runs, so the flush proceeds as it
  // would at the outermost level.
  q.scope_depth = 0;
  if (!no_flush_) view_->process_update_queue();
  // Geometry changed under the pointer: what it hovers is looked at again.
  bool recheck = q.mouse_recheck;
  // The request is taken even when no_flush suppresses the recheck; it does not carry over to the
  // next scope.
  q.mouse_recheck = false;
  if (recheck && !no_flush_) view_->post_mouse_recheck(false);
}

void host_view::init(const view_params& p) {
  rtl_ = p.direction != UNSET_TRISTATE && p.direction != 0;
  owner_ = p.parent;
  survives_owner_ = p.survives_owner;
  main_window_ = p.main_window;
  window_kind_ = p.kind;
  media_vars_ = process_media_vars();
  set_media_types();
  // Debug mode is inherited: a parent in debug mode turns it on here whatever the parameters say.
  if (p.parent && p.parent->debug_mode())
    debug_mode_ = 1;
  else
    debug_mode_ = p.debug & 0xFF;
}

void host_view::set_logical_pixels(bool on) {
  // The exchange returns the old setting, so the resolution is reset only by a real change.
  if (logical_pixels_.exchange(on) != on) face_.reset_resolution();
}

// Binds the view to a window, or unregisters it when the handle is 0. Unregistering releases the
// registry's reference, so the caller must hold its own, as on_destroy does.
void host_view::attach(uint64_t window_handle) {
  std::lock_guard<std::mutex> g(registry_lock());
  auto& r = registry();
  if (window_handle == 0) {
    // Both the window and the view must match: if another view has since taken over this window,
    // its entry has to stay.
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i].window == hwnd_ && r[i].v.ptr() == this) {
        r.erase(r.begin() + long(i));
        break;
      }
    hwnd_ = 0;
    return;
  }
  hwnd_ = window_handle;
  for (auto& e : r)
    if (e.window == window_handle) {
      e.v = this;  // replaces (and releases) the view registered before
      return;
    }
  r.push_back({window_handle, tool::handle<view>(this)});
}

// The reference is taken under the lock, so the view found cannot disappear between the lookup and
// its use. An unknown window gives an empty handle.
tool::handle<host_view> host_view::from_window_handle(uint64_t window_handle) {
  std::lock_guard<std::mutex> g(registry_lock());
  for (auto& e : registry())
    if (e.window == window_handle) return tool::handle<host_view>(static_cast<host_view*>(e.v.ptr()));
  return {};
}

// Returns a counted snapshot, so callers can walk it without the lock. on_destroy depends on this:
// destroying an owned view calls attach(0), which takes the same non-recursive lock.
tool::array<tool::handle<host_view>> host_view::registered_views() {
  std::lock_guard<std::mutex> g(registry_lock());
  tool::array<tool::handle<host_view>> out;
  for (auto& e : registry()) out.push(tool::handle<host_view>(static_cast<host_view*>(e.v.ptr())));
  return out;
}

// The old document is released from the view before the new one is bound. Setting the document
// already shown does nothing, and null leaves the view without one.
void host_view::set_document(element* doc) {
  if (doc_.ptr() == doc) return;
  if (doc_) {
    // The controls of the document let go of it: an editor's undo history holds the very elements
    // it edits, its own among them, and would otherwise keep the document alive.
    tool::handle<element> old = doc_;
    // The local handle keeps the old tree alive while controls are detached from the root and all
    // its descendants.
    for (element* e = old; e; e = e->next_in_subtree(old))
      if (e->behaviors) e->detach_all_behaviors(this);
    if (html::document* d = type_cast<html::document>(doc_.ptr())) d->set_view(nullptr);
  }
  doc_ = doc;
  if (doc)
    if (html::document* d = type_cast<html::document>(doc)) d->set_view(this);
  uses_viewport_units_ = 0;
  if (doc) fill_media_variables();
}

bool host_view::debug_mode() {
  if (debug_mode_ == UNSET_TRISTATE) return engine_debug_mode();
  return debug_mode_ != 0;
}

void host_view::on_destroy() {
  // Unregistering at the end may drop the last outside reference; this one keeps the object valid
  // until the method returns.
  tool::handle<view> hold(this);
  // Owned views go first, newest first: all of them for the main window.
  tool::array<tool::handle<host_view>> views = registered_views();
  for (int i = views.length() - 1; i >= 0; --i) {
    host_view* other = views[i].ptr();
    if (other == this || other->owner().ptr() != this) continue;
    // A view that survives its owner is spared unless this is the main window, which takes down
    // all the views it owns.
    if (main_window_ || !other->survives_owner_) other->on_destroy();
  }
  pump::stop();
  destroyed_ = 1;
  // Controls are told while doc_ is still set, since detach receives the document.
  for (tool::handle<ctl> c = controls_; c; c = c->next) c->detach(this, doc_.ptr());
  controls_.release();
  int32_t busy = busy_;
  busy_ = 1;
  // Keeps the document alive through the steps below; it is released only after the view has
  // cleared its own references to elements.
  tool::handle<element> doc = doc_;
  kill_all_timers();
  stop_all_animations();
  // The script hook runs before set_document(nullptr), so it still finds the document in the view.
  if (script_hook* h = installed_script_hook()) h->view_destroyed(this);
  script_side_.release();
  set_document(nullptr);
  updates_.clear();
  update_scopes_.clear();
  pending_element_ = nullptr;
  {
    // The lock covers only the posted queues, which other threads may be filling.
    std::lock_guard<std::mutex> g(queue_lock_);
    posted_events_.clear();
    posted_calls_.clear();
  }
  default_style_.release();
  hover_ = nullptr;
  capture_ = nullptr;
  focus_ = nullptr;
  previous_focus_ = nullptr;
  events_root_ = nullptr;
  media_vars_ = media_variables();
  overlays_.clear();
  doc.release();
  busy_ = busy;
  // Done last, because until then the view can still be found by its window handle.
  if (hwnd_) attach(0);
}

// Sends the close request synchronously to the document root and then reads the event's code:
// closing is allowed unless a handler set the PREVENTED bit.
bool host_view::request_close(int reason) {
  element* root = doc_.ptr();
  tool::handle<event_behavior> e(new event_behavior(root, root, DOCUMENT_CLOSE_REQUEST, reason));
  send_event(e.ptr());
  return !(e->code & PREVENTED);
}

// ---- language -----------------------------------------------------------------------------------

namespace {
std::mutex& language_lock() {
  static std::mutex m;
  return m;
}
tool::ustring& process_language() {
  static tool::ustring lang;
  return lang;
}
}  // namespace

tool::ustring host_view::system_language() {
  std::lock_guard<std::mutex> g(language_lock());
  tool::ustring& lang = process_language();
  // The system is asked only while the cached value is empty. Language "en" and country "US" give
  // "en-US"; the zeroed buffers make a failed query contribute an empty part.
  if (lang.is_empty()) {
    char16_t l[16] = {}, c[16] = {};
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SISO639LANGNAME, l, 16);
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, c, 16);
    lang = tool::ustring(l) + tool::wchars(u"-") + tool::wchars(c);
  }
  return lang;
}

void host_view::set_system_language(const tool::ustring& language, const tool::ustring& country) {
  std::lock_guard<std::mutex> g(language_lock());
  process_language() = language + tool::wchars(u"-") + country();
}

// The view's own language wins; an empty one falls back to the process-wide value, so a later
// change of that value shows here too.
tool::ustring host_view::language() {
  std::lock_guard<std::recursive_mutex> g(view_lock_);
  return language_.is_empty() ? system_language() : language_;
}

tool::ustring host_view::owner_language() {
  tool::handle<view> o = owner();
  return o ? static_cast<host_view*>(o.ptr())->language() : tool::ustring();
}

void host_view::set_language(const tool::ustring& lang) {
  {
    // The lock covers the assignment alone and is released before the event is posted.
    std::lock_guard<std::recursive_mutex> g(view_lock_);
    language_ = lang;
  }
  // The focused element is told of the change, or the document when nothing has the focus.
  element* to = focus_element();
  if (!to) to = doc_.ptr();
  tool::handle<event_behavior> e(new event_behavior(to, to, INPUT_LANG_CHANGE, 0));
  e->data = tool::value(lang);
  post_event(e.ptr(), true);
}

// ---- view-level controls ------------------------------------------------------------------------

void host_view::attach_ctl(ctl* c) {
  if (!c) return;
  tool::handle<ctl> keep(c);
  // The control is attached before it is linked, so during its attach call it is not yet in this
  // view's chain.
  c->attach(this, doc_.ptr());
  // A control joins at the end: whatever followed it elsewhere does not come with it.
  c->next = nullptr;
  if (!controls_) {
    controls_ = c;
    return;
  }
  ctl* last = controls_.ptr();
  while (last->next) last = last->next.ptr();
  last->next = c;
}

void host_view::detach_ctl(ctl* c) {
  if (!c) return;
  // Unlinking can drop the chain's reference to the control; this one keeps it alive until its
  // next pointer is cleared.
  tool::handle<ctl> keep(c);
  // Only a control of this chain is told it goes; the chain stays in order around it.
  ctl* before = nullptr;
  ctl* at = controls_.ptr();
  while (at && at != c) {
    before = at;
    at = at->next.ptr();
  }
  if (!at) return;
  // The control is still linked during its detach call, and its successor is read only afterwards,
  // so a change made to c->next in that call is respected.
  c->detach(this, doc_.ptr());
  tool::handle<ctl> next = c->next;
  if (before)
    before->next = next;
  else
    controls_ = next;
  c->next = nullptr;
}

bool host_view::detach_ctl_by_name(tool::chars name) {
  for (tool::handle<ctl> c = controls_; c; c = c->next) {
    // Pinned controls are passed over and the search goes on, so a later unpinned control of the
    // same name can still be removed. Only the first match goes.
    if (!(c->behavior_name() == name) || c->is_pinned()) continue;
    detach_ctl(c.ptr());
    return true;
  }
  return false;
}

tool::handle<ctl> host_view::host_ctl(element* el, tool::chars name) {
  // The local handle keeps the host alive while it creates the control, even if host_ is replaced
  // meanwhile.
  tool::handle<request_host> h = host_;
  return h ? h->create_ctl(this, el, name) : nullptr;
}

// Searches outward: the view's own lookup, then its host, then the same two steps for each owner.
// The nearest view able to supply the control wins.
tool::handle<ctl> host_view::find_ctl_for(element* el, tool::chars name) {
  for (tool::handle<view> at(this); at;) {
    // The qualified call selects the base lookup; calling the override here would start this whole
    // walk again.
    if (tool::handle<ctl> c = at->view::find_ctl_for(el, name)) return c;
    auto* hv = dynamic_cast<host_view*>(at.ptr());
    if (!hv) break;
    if (tool::handle<ctl> c = hv->host_ctl(el, name)) return c;
    at = hv->owner();
  }
  return nullptr;
}

// ---- the window face ----------------------------------------------------------------------------

void host_view::window_face::reset_resolution() {
  // This value marks an axis as not set: resolution() then leaves the default of resolution_pair
  // in place.
  v_->resolution_x_ = int32_t(0x80000000u);
  v_->resolution_y_ = int32_t(0x80000000u);
}

void host_view::window_face::set_resolution(gool::size dpi) {
  v_->resolution_x_ = dpi.x;
  v_->resolution_y_ = dpi.y;
}

// A posted event returns true at once, before any handler has run; a sent one returns what the
// dispatch reports.
bool host_view::window_face::raise_window_event(const char16_t* name, bool post, int reason) {
  tool::handle<event_behavior> e(new event_behavior(tool::wchars(name)));
  e->target = v_->doc_.ptr();
  e->source_ = v_->doc_.ptr();
  e->reason_ = reason;
  if (post) {
    v_->post_event(e.ptr(), false);
    return true;
  }
  return v_->send_event(e.ptr());
}

// ---- html::view ---------------------------------------------------------------------------------

resolution_pair host_view::resolution() {
  resolution_pair r;
  if (resolution_x_ != int32_t(0x80000000u)) r.x = resolution_x_ == int32_t(0x80000001u) ? 0 : resolution_x_;
  // The unset value is already excluded, so as signed numbers only 0x80000001 lies below the bound
  // and gives 0, the same outcome as for x.
  if (resolution_y_ != int32_t(0x80000000u)) r.y = resolution_y_ < int32_t(0x80000002u) ? 0 : resolution_y_;
  return r;
}

void host_view::document_parsed(element*) {}

void host_view::release_element(element* el, bool close_popups) {
  if (!el) return;
  if (close_popups) on_element_removed(el);
  tool::handle<element> hover = hover_.lock();
  // Hover moves to the parent when the released element or something inside it was hovered, so it
  // never stays within the released subtree.
  if (hover && (hover.ptr() == el || hover->is_inside(el, false))) hover_ = el->parent_element();
  // Runs backward because remove shifts the later entries down. Only the element itself is
  // matched, not its descendants.
  for (int i = overlays_.length() - 1; i >= 0; --i)
    if (overlays_[i].ptr() == el) overlays_.remove(i);
}

void host_view::element_unbinding(element* el) {
  if (!el) return;
  // Scripts drop its window-level subscriptions and tell its component it leaves.
  // A document inside a frame takes its own script context with it.
  if ((el->flags2 & element_flags::OWNS_GLOBAL_SUBSCRIPTIONS) || el->script_object ||
      (el->is_document() && static_cast<html::document*>(el)->script))
    if (script_hook* hook = installed_script_hook()) hook->element_unbinding(this, el);
  if (el->animations) stop_animation(el, nullptr);
  // Its timers go with it.
  for (int i = timers_.length() - 1; i >= 0; --i)
    if (timers_[i]->for_element && timers_[i]->el.lock().ptr() == el) {
      // The window timer is stopped first, while the entry that holds its id still exists.
      set_window_timer(timers_[i]->id, 0);
      timers_.remove(i);
    }
}

namespace {
// Layers are numbered 0 background, 1 content, 2 foreground and 3 outline, as the four hooks below
// pass them. Without a script hook the result is false.
bool script_draws(host_view* v, element* el, int layer, gool::graphics* g, gool::point at) {
  script_hook* hook = installed_script_hook();
  return hook && hook->draw_layer(v, el, layer, g, at);
}
}  // namespace

bool host_view::draw_background_hook(element* el, gool::graphics* g, gool::point at) { return script_draws(this, el, 0, g, at); }
bool host_view::draw_content_hook(element* el, gool::graphics* g, gool::point at) { return script_draws(this, el, 1, g, at); }
bool host_view::draw_foreground_hook(element* el, gool::graphics* g, gool::point at) { return script_draws(this, el, 2, g, at); }
bool host_view::draw_outline_hook(element* el, gool::graphics* g, gool::point at) { return script_draws(this, el, 3, g, at); }

void host_view::element_styled(element* el) {
  if (!el || !(el->flags2 & element_flags::MOUNT_PENDING) || !doc_ || el->get_document() != doc_.ptr()) return;
  // Cleared before posting, so a second style pass does not queue another mount call.
  el->flags2 &= ~element_flags::MOUNT_PENDING;
  // The style pass that got here is still walking the tree the component's code may change.
  tool::weak_handle<element> weak(el);
  post_functor(
      [this, weak] {
        // The element may be gone by the time the call runs; the weak reference then yields
        // nothing and the hook is not called.
        if (tool::handle<element> e = weak.lock())
          if (script_hook* hook = installed_script_hook()) hook->element_mounted(this, e);
        return true;
      },
      false);
}

// Drops the view's references to exactly this element; one held to a descendant stays until that
// descendant is unbound itself. Focus is cleared directly, without sending a focus event from
// here.
void host_view::element_unbound(element* el) {
  if (!el) return;
  if (capture_.lock().ptr() == el) release_capture();
  if (focus_.lock().ptr() == el) focus_ = nullptr;
  if (previous_focus_.lock().ptr() == el) previous_focus_ = nullptr;
  if (events_root_.lock().ptr() == el) events_root_ = nullptr;
}

}  // namespace html
