/*
 * Queues work for a view, runs it on the view's thread and keeps the view's timers. Events, script
 * functions and calls are pushed under queue_lock_ onto posted_events_ or posted_calls_, and the
 * window is asked for idle time. The pump, entered through call_in_view_scope, takes both lists in
 * rounds and hands each event to the script hook, to its target alone or to the handler chain.
 * Timers live in timers_ beside a window timer with the same id; on_timer serves one that fires,
 * and idle_tick looks for overdue ones. Handlers can post, set timers or destroy the view at
 * nearly every step, so locks are released and lists settled before they run.
 */
#include <chrono>

#include "base/async/dispatch.h"
#include "dom/ports/request.h"
#include "sys/kernel/thread.h"
#include "style/cascade/style_change.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"

namespace html {
namespace {

// The longest a caller on another thread waits for the view's thread.
constexpr uint32_t RUN_IN_VIEW_TIMEOUT_MS = 20000;
// Rounds of one delivery: work posted by handlers waits for the next round.
constexpr int DELIVERY_ROUNDS = 32;

// Kinds whose posting sends a "change" copy first.
bool sends_change_copy(uint32_t code) {
  return code == BUTTON_STATE_CHANGED || code == SELECT_VALUE_CHANGED || code == FORM_VALUE_CHANGED ||
         code == EDIT_VALUE_CHANGED;
}

thread_local uint32_t idle_counter = 0;

}  // namespace

// ---- posting --------------------------------------------------------------------------------------

void host_view::post_event(event_behavior* e, bool once) {
  if (!e || destroyed_ == 1) return;  // a destroyed view delivers nothing more
  // The queue keeps its own copy, so the caller's event need not outlive this call.
  tool::handle<posted_event> copy(new posted_event(*e));
  uint32_t code = copy->code & EVENT_TYPE_MASK;
  if (code == EDIT_VALUE_CHANGED && copy->target && (copy->target->flags & element_flags::SYNTHETIC)) return;
  if (sends_change_copy(code)) {
    if (on_view_thread()) {
      // Sent before the lock is taken, because its handlers may post. If one cancels it, the
      // notice itself is never queued.
      if (!send_change_copy(copy.ptr())) return;
    } else {
      // Handlers run on the view's thread only: the copy goes out when the event is delivered.
      copy->change_first = true;
    }
  }
  bool was_empty;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    // An equal event still waiting is removed and the new one goes to the end: with A, B waiting,
    // posting A once leaves B, A.
    if (once)
      for (int i = 0; i < posted_events_.length(); ++i)
        if (posted_events_[i]->same_as(*copy)) {
          posted_events_.remove(i);
          break;
        }
    was_empty = posted_events_.is_empty();
    posted_events_.push(copy);
  }
  // A queue that already held events has asked for its wake before.
  if (was_empty) wake_pump();
}

// The function travels in an event with code 0; deliver_posted_event knows it by its script_value.
// With unique set, an equal posting keeps its place and the new one is dropped, unlike the once of
// post_event.
void host_view::post_script_function(element* target, const tool::value& fn, bool unique) {
  if (!target || fn.is_undefined() || destroyed_ == 1) return;
  tool::handle<posted_event> carrier(new posted_event(event_behavior(target, target, 0, 0)));
  carrier->script_value = fn;
  bool was_empty;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    if (unique)
      for (const tool::handle<posted_event>& pe : posted_events_)
        if (pe->target.ptr() == target && pe->script_value == fn) return;
    was_empty = posted_events_.is_empty();
    posted_events_.push(carrier);
  }
  if (was_empty) wake_pump();
}

// The "change" copy of a value notice, sent now; false when a handler cancelled it.
bool host_view::send_change_copy(posted_event* pe) {
  event_behavior change(*pe);
  // Only the type bits change; the flag bits of the original code are carried over.
  change.code = (change.code & ~uint32_t(EVENT_TYPE_MASK)) | VALUE_CHANGE;
  change.add_ref();  // a stack record: no handle may delete it
  send_event(&change);
  return !(change.code & PREVENTED);
}

// At most one notice per element waits when they come through here: with reasons 1 waiting, a call
// with 4 turns it into 5 and queues nothing.
void host_view::post_content_change(element* el, uint32_t reasons) {
  if (!el) return;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    for (auto& pe : posted_events_)
      if (pe->type() == CONTENT_CHANGED && pe->target.ptr() == el && pe->source_.ptr() == el) {
        pe->reason_ = int64_t(uint32_t(pe->reason_) | reasons);
        return;
      }
  }
  tool::handle<event_behavior> e(new event_behavior(el, el, CONTENT_CHANGED, reasons));
  // Called outside the locked block above, since post_event takes queue_lock_ itself and a
  // std::mutex must not be locked twice by one thread.
  post_event(e.ptr(), false);
}

void host_view::notify_content_changed(element* el, uint32_t reasons) { post_content_change(el, reasons); }

// Only elements that listen are told: their scripts asked for it, or their controls may.
void host_view::post_visibility_event(element* el, bool shown) {
  if (!el || destroyed_ == 1) return;
  if (!el->behaviors && !(el->flags2 & element_flags::SCRIPT_VISIBILITY_NOTICE)) return;
  tool::handle<event_behavior> e(new event_behavior(el, el, VISUAL_STATUS_CHANGED, shown ? 1 : 0));
  post_event(e.ptr(), false);
}

// Posted whether or not the element listens, and in place of an equal notice still waiting.
void host_view::post_visual_state_change(element* el, uint8_t reason) {
  tool::handle<event_behavior> e(new event_behavior(el, el, VISUAL_STATUS_CHANGED, reason));
  post_event(e.ptr(), true);
}

// With once set, the same functor object is not queued twice and the result is false, but the
// window is woken all the same.
bool host_view::post_call(tool::functor* f, bool once) {
  if (!f || destroyed_ == 1) return false;
  bool added = true;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    for (auto& c : posted_calls_)
      if (once && c.ptr() == f) added = false;
    if (added) posted_calls_.push(tool::handle<tool::functor>(f));
  }
  wake_pump();
  return added;
}

// The function returns true when it is done; after false, run_pump queues it again for its next
// run.
bool host_view::post_functor(std::function<bool()> fn, bool once) {
  tool::handle<tool::functor> f(new tool::function_functor(std::move(fn)));
  return post_call(f.ptr(), once);
}

void host_view::exec(std::function<bool()> fn, bool wait) {
  if (!wait) {
    post_functor(std::move(fn), false);
    return;
  }
  run_in_view_thread(std::move(fn));
}

bool host_view::run_in_view_thread(std::function<bool()> fn) {
  // On the view's own thread the function runs directly: waiting there would block the very thread
  // that has to run it.
  if (on_view_thread()) return fn();
  if (destroyed_ == 1) return false;
  tool::handle<tool::waited_call> call(new tool::waited_call(std::move(fn)));
  post_call(call.ptr(), false);
  uint32_t start = clock_ms();
  // The test passed here turns true after 20000 ms or once the view is destroyed, so the caller is
  // not tied to a pump that no longer runs.
  return call->wait([this, start] { return clock_ms() - start > RUN_IN_VIEW_TIMEOUT_MS || destroyed_ == 1; });
}

// ---- waking and running ---------------------------------------------------------------------------

// Never called under the queue lock: the window asks how much work waits.
void host_view::wake_pump() {
  if (iwindow* w = window_) w->request_idle();
}

int host_view::posted_count() {
  int n;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    n = posted_events_.length() + posted_calls_.length();
  }
  // Async work counts as one item however much there is, and only on the view's thread, because
  // the dispatcher asked is the calling thread's. Two events, one call and pending async work give
  // 4.
  return n + (on_view_thread() && has_async_work() ? 1 : 0);
}

bool host_view::has_async_work() {
  tool::async::dispatch* d = tool::async::dispatch::current(false);
  return d && d->has_pending();
}

bool host_view::pump_async() {
  tool::async::dispatch* d = tool::async::dispatch::current(false);
  return d && d->pump();
}

// True means nothing is left to do, which is also the answer for a destroyed view. The handle
// keeps the view alive while handlers run.
bool host_view::call_in_view_scope() {
  if (destroyed_ == 1) return true;
  tool::handle<view> hold(this);
  current_view_scope scope(this);
  return run_pump();
}

bool host_view::run_pump() {
  if (tool::handle<element> pending = pending_element_.lock()) {
    // Cleared before the restyle, so an element noted while it runs is kept for the next run.
    pending_element_ = nullptr;
    pending->restyle(this);
    ++updates_.counts.restyles;
    // The restyle dropped the layout of what it restyled (its text runs too): it is built and laid
    // out again at once, so that hit tests do not keep to the old boxes, and the window repaints.
    queue_element_update(pending.ptr(), STYLE_CHANGE_REBUILD);
    update_now(false);
    refresh_view();
  }
  if (posted_count()) {
    {
      event_scope scope(this, nullptr, false, true);
      deliver_posted(true);
    }
    if (pump_async()) wake_pump();
  }
  // Counted afresh, because handlers may have posted more since the first count.
  return posted_count() == 0;
}

// Each round runs its events, then its calls. A handler that posts itself again runs 32 times at
// most here, and the rest stays queued. With requeue false, a call that reports it is not done is
// dropped.
void host_view::deliver_posted(bool requeue) {
  tool::handle<view> hold(this);
  tool::array<tool::handle<tool::functor>> not_done;
  for (int round = 0; round < DELIVERY_ROUNDS; ++round) {
    event_scope scope(this, nullptr, false, false);
    tool::array<tool::handle<posted_event>> events;
    tool::array<tool::handle<tool::functor>> calls;
    {
      std::lock_guard<std::mutex> g(queue_lock_);
      // Both lists are taken whole and run without the lock, so handlers can post; what they post
      // makes up the next round. The clear calls leave the members empty whatever the move left in
      // them.
      events = std::move(posted_events_);
      calls = std::move(posted_calls_);
      posted_events_.clear();
      posted_calls_.clear();
    }
    if (events.is_empty() && calls.is_empty()) break;
    for (auto& pe : events) {
      // Such an event goes back to the queue and turns up again in the next round; if the
      // animation step lasts, it is the round limit that ends the loop.
      if (in_animation_step_ && pe->type() == ANIMATION && pe->reason() == 0) {
        std::lock_guard<std::mutex> g(queue_lock_);
        posted_events_.push(pe);
        continue;
      }
      deliver_posted_event(pe.ptr());
    }
    // If an event handler destroyed the view, the calls taken in this round are dropped. A thread
    // waiting in run_in_view_thread notices by its own test of destroyed_.
    if (destroyed_ == 1) continue;
    for (auto& c : calls)
      if (!c->call() && requeue) not_done.push(c);
  }
  // Calls that are not done yet wait for the next run, not for the next round of this one.
  if (not_done.is_empty()) return;
  bool was_empty;
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    was_empty = posted_calls_.is_empty();
    for (auto& c : not_done) posted_calls_.push(c);
  }
  if (was_empty) wake_pump();
}

void host_view::deliver_posted_event(posted_event* pe) {
  if (!pe->script_value.is_undefined()) {
    script_hook* hook = installed_script_hook();
    // The target may have been detached or moved since the posting, so whether it belongs to this
    // view is tested at delivery.
    if (hook && pe->target && belongs_to(pe->target, this)) hook->run_posted_function(this, pe->target, pe->script_value);
    return;
  }
  // For notices posted from another thread. Cancelling the copy drops the notice, just as it does
  // in post_event.
  if (pe->change_first && !send_change_copy(pe)) return;
  if (pe->internal) {
    // Internal notices go to the target only, never along the handler chains.
    if (pe->target && belongs_to(pe->target, this)) handle_behavior_event(this, pe->target.ptr(), pe);
    return;
  }
  send_posted_event(pe);
}

bool host_view::send_posted_event(posted_event* pe) { return send_event(pe); }

// The value 255 in bubbles_ leaves the choice to the type: DOCUMENT_LOAD and DOCUMENT_ERROR go to
// the target alone, other types along the handler chain. Any other value decides by itself, 0
// meaning the target alone. An event without a target goes to the view.
bool host_view::send_event(event_behavior* e) {
  if (!e) return false;
  tool::handle<view> hold(this);
  if (!e->target) return send_behavior_event(this, nullptr, e, false);
  if (window_) window_->accessibility_notice(e->target.ptr(), e->code);
  bool routed =
      e->bubbles_ == 255 ? (e->type() != DOCUMENT_LOAD && e->type() != DOCUMENT_ERROR) : e->bubbles_ != 0;
  if (routed) {
    if (!belongs_to(e->target, this)) return false;  // detached or moved: dropped
    return send_behavior_event(this, e->target.ptr(), e, false);
  }
  if (handle_behavior_event(this, e->target.ptr(), e)) e->code |= HANDLED;
  return (e->code & HANDLED) != 0;
}

// Starts from the view registered last and climbs through its owners; only the outermost one is
// woken.
void host_view::wake_top_view() {
  tool::array<tool::handle<host_view>> views = registered_views();
  if (views.is_empty()) return;
  tool::handle<host_view> v = views.last();
  for (;;) {
    tool::handle<view> o = v->owner();
    if (!o) break;
    v = static_cast<host_view*>(o.ptr());
  }
  v->wake_pump();
}

// ---- timers ---------------------------------------------------------------------------------------

timer_record* host_view::set_timer(element* el, uint32_t delay_ms, uint64_t key, int32_t kind) {
  // A timer with the same element, key and kind is replaced, not doubled.
  kill_timer(el, key, kind);
  tool::handle<timer_record> t(new timer_record());
  t->el = el;
  // The weak handle reads null both for a dead element and for a view timer; this flag tells the
  // two apart.
  t->for_element = el != nullptr;
  t->id = next_timer_id();
  t->key = key;
  t->delay = delay_ms;
  // A huge delay must not wrap the due time into the past.
  t->due = int32_t(clock_ms() + std::min<uint32_t>(delay_ms, 0x7FFFFFFF));
  t->kind = kind;
  set_window_timer(t->id, delay_ms);
  timers_.push(t);
  // The record belongs to timers_, so the pointer is good only while the timer stays listed.
  return t.ptr();
}

void host_view::kill_timer(element* el, uint64_t key, int32_t kind) {
  for (int i = timers_.length() - 1; i >= 0; --i) {
    timer_record* t = timers_[i].ptr();
    // Without the for_element test, killing a view timer could hit the timer of a dead element
    // with the same key and kind.
    if (t->key == key && t->kind == kind && t->el.lock().ptr() == el && t->for_element == (el != nullptr)) {
      set_window_timer(t->id, 0);
      timers_.remove(i);
      return;
    }
  }
}

void host_view::kill_timers_if(element* el, const std::function<bool(uint64_t, int32_t)>& pred) {
  // Walking backwards lets remove shift only entries that were already looked at.
  for (int i = timers_.length() - 1; i >= 0; --i) {
    timer_record* t = timers_[i].ptr();
    if (t->el.lock().ptr() == el && pred(t->key, t->kind)) {
      set_window_timer(t->id, 0);
      timers_.remove(i);
    }
  }
}

void host_view::kill_all_timers() {
  while (!timers_.is_empty()) {
    tool::handle<timer_record> t = timers_.pop();
    set_window_timer(t->id, 0);
  }
}

// A delay of 0 is how the rest of the code stops a window timer.
void host_view::set_window_timer(uint64_t id, uint32_t delay_ms) {
  if (window_) window_->set_timer(UINT_PTR(id), delay_ms);
}

bool host_view::on_timer(uintptr_t id) {
  if (id < FIRST_VIEW_TIMER_ID) return false;
  int i = timers_.length() - 1;
  for (; i >= 0; --i)
    if (timers_[i]->id == id) break;
  if (i < 0) return false;
  tool::handle<timer_record> t = timers_[i];
  tool::handle<element> el = t->el.lock();
  if (el) {
    if (!doc_) return false;
    event_scope scope(this, nullptr, false, false);
    // Taken off the list and stopped before the element sees it, because the handler may set or
    // kill timers and shift the index. It goes back, with the same id and delay, only if
    // offer_timer returns true.
    timers_.remove(i);
    set_window_timer(t->id, 0);
    if (!belongs_to(el, this) || !offer_timer(el.ptr(), t.ptr())) return false;
    set_window_timer(t->id, t->delay);
    t->due = int32_t(clock_ms() + std::min<uint32_t>(t->delay, 0x7FFFFFFF));
    timers_.push(t);
    return true;
  }
  // A timer of the view's script side.
  if (!t->for_element && t->kind == SCRIPT_ONESHOT_TIMER) {
    set_window_timer(t->id, 0);
    // Removed before the script runs, so the script can set a timer with the same key again.
    timers_.remove(i);
    if (script_hook* h = installed_script_hook()) {
      event_scope scope(this, nullptr, false, false);
      h->timer_fired(this, t->key);
    }
    return true;
  }
  // The element died: its timer goes with it instead of turning into a mouse timer.
  if (t->for_element || t->kind == SCRIPT_ONESHOT_TIMER || t->kind == SCRIPT_REPEATING_TIMER || t->kind == 6) {
    set_window_timer(t->id, 0);
    timers_.remove(i);
    return false;
  }
  // View timers repeat until stopped.
  t->due = int32_t(clock_ms() + std::min<uint32_t>(t->delay, 0x7FFFFFFF));
  // The window's timer was not stopped and will fire again; due was moved on first so that
  // idle_tick does not take this timer for overdue.
  return on_mouse_timer(t->key, t->kind);
}

void host_view::idle_tick() {
  // Lets one tick in 16 through, counted per thread: ticks 0 to 14 return, tick 15 goes on, then
  // tick 31.
  if ((idle_counter++ & 0xF) != 0xF) return;
  for (auto& v : registered_views()) {
    // Views of other threads are skipped, since their handlers and timers_ belong to those
    // threads.
    if (!v->on_view_thread()) continue;
    {
      event_scope scope(v.ptr(), nullptr, false, false);
      uint32_t now = v->clock_ms();
      // Ids are collected first because on_timer changes timers_; one that is gone by its turn is
      // simply not found. The signed difference survives a clock wrap: now 0xFFFFFFF0 and due 0x10
      // give -32, not yet due.
      tool::array<uint64_t> due;
      for (auto& t : v->timers_)
        if (int32_t(now - uint32_t(t->due)) >= 0) due.push(t->id);
      for (uint64_t id : due) v->on_timer(uintptr_t(id));
    }
    v->call_in_view_scope();
  }
}

}  // namespace html
