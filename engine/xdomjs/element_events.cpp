// The Element members that subscribe handlers to events, send and post events, run element timers
// and commands, and call the element's controls by name.
#include <algorithm>
#include "base/utf.h"
#include "dom/element_state.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_members.h"
#include "xdomjs/event_proxy.h"
#include "xdomjs/event_subscriptions.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/script_handlers.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

using html::element;
using html::subscription;
using sub_list = tool::array<tool::handle<subscription>>;

// Nesting depth past which a synchronous dispatchEvent is refused.
constexpr int max_dispatch_depth = 32;

// Null when the context has no view or its view is not a host_view, so callers test the result
// before sending, posting or setting timers.
html::host_view* host_of(JSContext* ctx) { return dynamic_cast<html::host_view*>(xcontext(ctx).view()); }

// The xview holds what is shared by all elements of a view: global subscriptions, element timers
// and the dispatch depth. Null when there is no context or its host is of another type.
xview* side_of(JSContext* ctx) {
  context* c = context::of(ctx);
  return c ? dynamic_cast<xview*>(c->host()) : nullptr;
}

void require_handler(JSContext* ctx, JSValueConst v) { require_event_handler(ctx, v); }

listener_options parse_options(JSContext* ctx, int argc, JSValueConst* argv, int at) {
  return read_listener_options(ctx, argc, argv, at);
}

}  // namespace

// Throws rather than returning a status, so a caller that runs it before touching a subscription
// list leaves that list unchanged on a bad handler.
void require_event_handler(JSContext* ctx, JSValueConst v) {
  if (is_event_handler(ctx, v)) return;
  tool::string text = value_to_string(ctx, v);
  throw om::type_error(tool::string::format("%s is not an event handler", text.c_str()).c_str());
}

// A missing argument, or one that is neither boolean nor object, leaves the defaults. A boolean
// sets capture alone, so true means the same as {capture: true}.
listener_options read_listener_options(JSContext* ctx, int argc, JSValueConst* argv, int at) {
  listener_options o;
  if (at >= argc) return o;
  JSValueConst v = argv[at];
  if (JS_IsBool(v)) {
    o.capture = JS_ToBool(ctx, v) > 0;
  } else if (JS_IsObject(v)) {
    // A getter on the options object may throw; that is passed on as js_error. An absent property
    // reads as undefined and so gives false.
    auto flag = [&](const char* name) {
      JSValue f = JS_GetPropertyStr(ctx, v, name);
      if (JS_IsException(f)) throw om::js_error();
      bool on = JS_ToBool(ctx, f) > 0;
      JS_FreeValue(ctx, f);
      return on;
    };
    o.once = flag("once");
    o.capture = flag("capture");
    o.passive = flag("passive");
  }
  return o;
}

namespace {

// Calls fn with each space-separated piece of the names.
template <typename F>
void each_name(const tool::ustring& names, F&& fn) {
  // Only the space character separates names, and runs of spaces yield no empty pieces: "  click
  // keydown " calls fn with "click" and then "keydown". An empty string calls it not at all.
  tool::wchars all = names();
  size_t i = 0;
  while (i < all.length) {
    while (i < all.length && all[i] == u' ') ++i;
    size_t start = i;
    while (i < all.length && all[i] != u' ') ++i;
    if (i > start) fn(all.sub(start, i));
  }
}

// One subscription per name; an element is told of size-change and visual-state subscriptions.
void add_subscriptions(JSContext* ctx, sub_list& list, element* owner_el, JSValueConst handler,
                       const tool::ustring& names, const tool::ustring& selector, listener_options o,
                       element* notify) {
  // Converted once, so every subscription made by this call carries the same handler value and
  // same_handler can later find them all.
  tool::value h = script_to_value(ctx, handler);
  each_name(names, [&](tool::wchars name) {
    tool::handle<subscription> s(new subscription());
    s->parse(name);
    s->selector = selector;
    s->once = o.once;
    s->passive = o.passive;
    // Set only when capture was asked for, so a sinking flag that came from parsing the name is
    // not cleared here.
    if (o.capture) s->sinking = true;
    s->handler = h;
    // An owner is given for subscriptions kept in the xview's shared list, where it tells whose
    // entry it is. Entries in an element's own list are added without one.
    if (owner_el) s->owner = owner_el;
    // Lists that have no element to tell pass a null notify, and then neither notice flag is
    // touched.
    if (notify && s->group == int32_t(html::HANDLE_BEHAVIOR_EVENT)) {
      if (s->code == 33) notify->flags2 |= html::element_flags::SCRIPT_SIZE_NOTICE;
      if (s->code == 17) notify->flags2 |= html::element_flags::SCRIPT_VISIBILITY_NOTICE;
    }
    list.push(s);
  });
}

// Handlers are compared by object identity: two functions with the same source text do not match.
// The handler passed in must be an object, which callers establish with is_event_handler or
// JS_IsFunction style checks before relying on the result.
bool same_handler(const subscription* s, JSValueConst handler) {
  return JS_VALUE_GET_PTR(handler_object(s->handler)) == JS_VALUE_GET_PTR(handler);
}

// A null owner accepts entries of any owner. The walk runs from the end because removing entry i
// shifts only later ones, which were already visited: removing 2 of 0 to 3 moves 3 down and leaves
// 1 and 0 in place.
bool remove_by_handler(sub_list& list, JSValueConst handler, element* owner) {
  bool removed = false;
  for (int i = list.length(); i-- > 0;)
    if (same_handler(list[i], handler) && (!owner || list[i]->owner.lock().ptr() == owner)) {
      list.remove(i);
      removed = true;
    }
  return removed;
}

// Removes the entries that one subscription name (not split at spaces) removes and that `also`
// accepts.
template <typename F>
bool remove_by_name(sub_list& list, tool::wchars name, F&& also) {
  // The name goes through the same parse as at subscription time, so both sides are compared in
  // parsed form and not as text.
  subscription pattern;
  pattern.parse(name);
  bool removed = false;
  for (int i = list.length(); i-- > 0;)
    if (list[i]->equals_pattern(pattern) && also(list[i].ptr())) {
      list.remove(i);
      removed = true;
    }
  return removed;
}

bool any_entry(const subscription*) { return true; }

}  // namespace

// Fills a list that is not an element's own: there is no selector, and no element is given notice
// flags.
void add_event_subscriptions(JSContext* ctx, sub_list& list, element* owner, JSValueConst handler,
                             const tool::ustring& names, listener_options o) {
  add_subscriptions(ctx, list, owner, handler, names, tool::ustring(), o, nullptr);
}

// A handler removes its entries under whatever name they were added. Anything else is converted to
// text and taken as space-separated names, each removed regardless of handler.
void remove_event_subscriptions(JSContext* ctx, sub_list& list, JSValueConst what) {
  if (is_event_handler(ctx, what)) {
    remove_by_handler(list, what, nullptr);
    return;
  }
  tool::ustring names = value_to_wstring(ctx, what);
  each_name(names, [&](tool::wchars name) { remove_by_name(list, name, any_entry); });
}

// Clears the flag that element_on_global_event sets. Removing single entries by name or handler
// does not clear it, so a set flag does not prove that the element still has global subscriptions.
void xview::remove_global_subscriptions(html::element* el) {
  if (!el) return;
  for (int i = global_subscriptions.length(); i-- > 0;)
    if (global_subscriptions[i]->owner.lock().ptr() == el) global_subscriptions.remove(i);
  el->flags2 &= ~html::element_flags::OWNS_GLOBAL_SUBSCRIPTIONS;
}

// Called with the key given to set_timer. An unknown key, such as that of a timer cancelled in the
// meantime, is ignored.
void xview::run_element_timer(uint64_t key) {
  auto it = std::find_if(element_timers.begin(), element_timers.end(),
                         [key](const element_timer& t) { return t.key == key; });
  if (it == element_timers.end()) return;
  // The entry is copied and erased before the handler runs, because the handler may call
  // element_timer itself and change the vector, which would invalidate the iterator. If the
  // element is gone, the early return below also leaves no stale entry behind.
  element_timer t = *it;
  element_timers.erase(it);
  tool::handle<html::element> el = t.el.lock();
  // It runs in the context of the element's document (one inside a frame has its own).
  tool::handle<context> cx(el ? context_for(el) : nullptr);
  JSValueConst fn = handler_object(t.fn);
  if (!el || !cx || JS_IsUndefined(fn)) return;
  JSContext* c = cx->ctx();
  JSValue self = wrap_node(c, el);
  JSValue r = cx->call(fn, self, 0, nullptr);
  JS_FreeValue(c, self);
  // Only the boolean true repeats the timer; a truthy value such as 1 does not, and neither does
  // an exception. It is read before r is freed.
  bool again = JS_IsBool(r) && JS_ToBool(c, r) > 0;
  if (JS_IsException(r)) cx->report_exception();
  JS_FreeValue(c, r);
  // The view is tested after the call, since the handler may have ended it. The timer is armed
  // again with the same key and period, so the next shot finds the pushed entry.
  if (again && view_) {
    element_timers.push_back(t);
    view_->set_timer(nullptr, t.period_ms, t.key, html::SCRIPT_ONESHOT_TIMER);
  }
}

// Runs a function queued by element_post with the element as this. It quietly does nothing when
// the element is null, has no document, or its document has no script context.
void xview::run_posted_function(html::element* el, const tool::value& fn) {
  html::document* d = el ? html::as_document(el->get_document()) : nullptr;
  tool::handle<context> cx(d ? static_cast<context*>(d->script.ptr()) : nullptr);
  JSValueConst f = handler_object(fn);
  if (!cx || JS_IsUndefined(f)) return;
  JSContext* c = cx->ctx();
  JSValue self = wrap_node(c, el);
  JSValue r = cx->call(f, self, 0, nullptr);
  // There is no script caller to receive the exception, so it is reported here.
  if (JS_IsException(r)) cx->report_exception();
  JS_FreeValue(c, r);
  JS_FreeValue(c, self);
  // Lets jobs that the function queued, such as promise reactions, run now and not wait for some
  // later script call.
  cx->run_jobs();
}

JSValue element_on(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring names = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    tool::ustring selector;
    JSValueConst handler = arg(argc, argv, 1);
    // The argument count decides the form: on("click", fn) has no selector, while on("click",
    // "button", fn) takes the second argument as selector and the third as handler.
    if (argc >= 3) {
      selector = value_to_wstring(ctx, argv[1]);
      handler = argv[2];
    }
    // Checked before edit_extras, so a bad handler throws without creating extras for the element.
    require_handler(ctx, handler);
    element* el = this_element(ctx, this_val);
    add_subscriptions(ctx, el->edit_extras().subscriptions, nullptr, handler, names, selector, {}, el);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue element_off(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValueConst what = arg(argc, argv, 0);
    element* el = this_element(ctx, this_val);
    // An element without extras has no subscriptions, so there is nothing to remove and none are
    // created just to look.
    html::element_extras* x = el->extras_if_any();
    if (!x) return JS_DupValue(ctx, this_val);
    // Unlike remove_event_subscriptions, text is passed on as one whole name and is not split at
    // spaces.
    if (is_event_handler(ctx, what))
      remove_by_handler(x->subscriptions, what, nullptr);
    else
      remove_by_name(x->subscriptions, value_to_wstring(ctx, what)(), any_entry);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue element_add_event_listener(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring names = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    JSValueConst handler = arg(argc, argv, 1);
    require_handler(ctx, handler);
    listener_options o = parse_options(ctx, argc, argv, 2);
    // Taken after the options are read, because their getters can run script; the raw pointer is
    // therefore not held across that.
    element* el = this_element(ctx, this_val);
    add_subscriptions(ctx, el->edit_extras().subscriptions, nullptr, handler, names, tool::ustring(), o, el);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue element_remove_event_listener(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring names = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    JSValueConst handler = arg(argc, argv, 1);
    // Without a valid handler the handler is not compared, and all entries with the name and the
    // same capture setting go.
    bool compare = is_event_handler(ctx, handler);
    listener_options o = parse_options(ctx, argc, argv, 2);
    element* el = this_element(ctx, this_val);
    if (html::element_extras* x = el->extras_if_any())
      each_name(names, [&](tool::wchars name) {
        remove_by_name(x->subscriptions, name, [&](const subscription* s) {
          // The capture setting has to agree: a listener added with true as third argument stays
          // when it is removed without that argument.
          return s->sinking == o.capture && (!compare || same_handler(s, handler));
        });
      });
    return JS_DupValue(ctx, this_val);
  });
}

// The subscription lives in the xview's list with this element as owner, not in the element's
// extras. The owner is what lets element_off_global_event remove this element's entries without
// touching those of others.
JSValue element_on_global_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring names = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    JSValueConst handler = arg(argc, argv, 1);
    require_handler(ctx, handler);
    element* el = this_element(ctx, this_val);
    xview* side = side_of(ctx);
    // There is no shared list to put the subscription in without both the xview and a view, so the
    // call throws, whereas element_off_global_event just returns.
    if (!side || !xcontext(ctx).view()) throw om::type_error("element is not in DOM");
    el->flags2 |= html::element_flags::OWNS_GLOBAL_SUBSCRIPTIONS;
    add_subscriptions(ctx, side->global_subscriptions, el, handler, names, tool::ustring(), {}, nullptr);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue element_off_global_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    xview* side = side_of(ctx);
    if (!side || !xcontext(ctx).view()) return JS_DupValue(ctx, this_val);
    // Three forms: a handler, a string name, or anything else, including no argument, which
    // removes all global subscriptions of this element. Each form leaves other owners' entries
    // alone.
    JSValueConst what = arg(argc, argv, 0);
    if (is_event_handler(ctx, what))
      remove_by_handler(side->global_subscriptions, what, el);
    else if (JS_IsString(what))
      remove_by_name(side->global_subscriptions, value_to_wstring(ctx, what)(),
                     [el](const subscription* s) { return s->owner.lock().ptr() == el; });
    else
      side->remove_global_subscriptions(el);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue element_dispatch_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::event* e = unwrap_event(ctx, arg(argc, argv, 0));
    // Holds the event, as the next line does the element, because handlers run during sending and
    // may drop the last script reference to either.
    tool::handle<html::event> hold(e);
    tool::handle<element> el(this_element(ctx, this_val));
    bool post = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
    html::host_view* v = host_of(ctx);
    if (post) {
      // Only behavior events can be queued. Other kinds are dropped here, and posting returns
      // false in either case.
      if (auto* b = tool::type_cast<html::event_behavior>(e); b && v) {
        b->target = el;
        b->set_source(el);
        v->post_event(b, false);
      }
      return JS_FALSE;
    }
    xview* side = side_of(ctx);
    static thread_local int viewless_depth = 0;
    // The depth is counted per xview, so dispatches made from handlers on different elements add
    // up. A context without one shares a counter per thread.
    int& depth = side ? side->dispatch_depth : viewless_depth;
    // Tested before counting up: the outermost call sees 0, and 33 nested calls pass with depths 0
    // to 32. The next one sees 33 and throws.
    if (depth > max_dispatch_depth) throw om::range_error("cyclic event");
    // The destructor counts down on every way out, including an exception, so one failed dispatch
    // does not use up the allowance for later ones.
    struct depth_scope {
      int& d;
      explicit depth_scope(int& depth) : d(depth) { ++d; }
      ~depth_scope() { --d; }
    } scope(depth);
    if (!v) return JS_FALSE;
    // Keeps the view alive while handlers run, since one of them may close it.
    tool::handle<html::view> hold_view(v);
    if (auto* m = tool::type_cast<html::event_mouse>(e)) {
      m->target = el;
      // The result is inverted here and for key events: script gets false when the send function
      // reports true.
      return JS_NewBool(ctx, !html::send_mouse_event(v, el, m));
    }
    if (auto* k = tool::type_cast<html::event_key>(e)) {
      k->target = el;
      return JS_NewBool(ctx, !html::send_key_event(v, el, k));
    }
    if (auto* b = tool::type_cast<html::event_behavior>(e)) {
      b->target = el;
      v->send_event(b);
      // Not inverted, unlike the mouse and key cases: a handled behavior event gives true.
      return JS_NewBool(ctx, b->is_handled());
    }
    return JS_FALSE;
  });
}

// Does the same as element_dispatch_event with a true second argument. It returns false in every
// case, so the result does not tell whether the event was queued.
JSValue element_post_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::event* e = unwrap_event(ctx, arg(argc, argv, 0));
    element* el = this_element(ctx, this_val);
    html::host_view* v = host_of(ctx);
    if (auto* b = tool::type_cast<html::event_behavior>(e); b && v) {
      b->target = el;
      b->set_source(el);
      v->post_event(b, false);
    }
    return JS_FALSE;
  });
}

JSValue element_post(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValueConst what = arg(argc, argv, 0);
  // Anything but a function is treated as an event. The call is made outside member because
  // element_post_event has its own.
  if (!JS_IsFunction(ctx, what)) return element_post_event(ctx, this_val, argc, argv);
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    bool unique = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
    if (html::host_view* v = host_of(ctx)) v->post_script_function(el, script_to_value(ctx, what), unique);
    return JS_TRUE;
  });
}

// The behavior code of the "click" that the click method sends when no control takes it.
constexpr uint32_t script_click_code = 22;

JSValue element_click(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    // Held by a handle because the activation and the click run handlers that may remove the
    // element.
    tool::handle<element> el(this_element(ctx, this_val));
    html::host_view* v = host_of(ctx);
    if (!v) return JS_FALSE;
    // A control that the element activates answers for it; otherwise the element gets "click".
    if (v->send_activation(el)) return JS_TRUE;
    tool::handle<html::event_behavior> click(new html::event_behavior(el, el, script_click_code, 0));
    return JS_NewBool(ctx, v->send_event(click));
  });
}

// A timer is identified by its element and function together. timer(500, f) followed by timer(200,
// f) leaves one timer of 200 ms, and timer(0, f) only cancels. A different function on the same
// element gets a timer of its own.
JSValue element_timer(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    int64_t ms = 0;
    if (argc > 0 && JS_ToInt64(ctx, &ms, argv[0]) < 0) throw om::js_error();
    JSValueConst fn = arg(argc, argv, 1);
    if (!JS_IsFunction(ctx, fn)) return JS_FALSE;
    element* el = this_element(ctx, this_val);
    xview* side = side_of(ctx);
    html::host_view* v = host_of(ctx);
    if (!side || !v) return JS_FALSE;
    // The index counts down so that erasing does not skip entries, and the test before the
    // decrement ends the loop at 0 without reading past the start. The key is used before the
    // erase, because t refers into the vector.
    for (size_t i = side->element_timers.size(); i-- > 0;) {
      const xview::element_timer& t = side->element_timers[i];
      if (t.el.lock().ptr() == el && JS_VALUE_GET_PTR(handler_object(t.fn)) == JS_VALUE_GET_PTR(fn)) {
        v->kill_timer(nullptr, t.key, html::SCRIPT_ONESHOT_TIMER);
        side->element_timers.erase(side->element_timers.begin() + ptrdiff_t(i));
      }
    }
    if (ms > 0) {
      // A fresh key per timer keeps a late shot of a cancelled one from matching the new entry.
      // The weak handle does not keep the element alive. The period is capped at 0x7FFFFFFF,
      // 2147483647 ms or nearly 25 days, so a larger int64 value is not cut down to some short
      // period by the cast.
      xview::element_timer t{side->next_timer_key++, tool::weak_handle<element>(el), script_to_value(ctx, fn),
                             uint32_t(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms)};
      side->element_timers.push_back(t);
      v->set_timer(nullptr, t.period_ms, t.key, html::SCRIPT_ONESHOT_TIMER);
    }
    return JS_TRUE;
  });
}

namespace {

// Builds a new event for each pass: 0 asks about the command and 1 carries it out. Without
// arguments the name is empty, and data is set only when a second argument is given.
tool::handle<html::event_command> command_event(JSContext* ctx, element* el, int argc, JSValueConst* argv,
                                                uint32_t pass) {
  tool::ustring name = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
  tool::handle<html::event_command> e(new html::event_command(el, pass, name));
  e->set_source(el);
  if (argc > 1) e->data = script_to_value(ctx, argv[1]);
  return e;
}

}  // namespace

JSValue element_query_command(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<element> el(this_element(ctx, this_val));
    html::host_view* v = host_of(ctx);
    if (!v) return JS_UNDEFINED;
    tool::handle<html::event_command> e = command_event(ctx, el, argc, argv, 0);
    // Undefined means that nobody took the command. Otherwise the result left in the event by the
    // handler is converted, so the event has to outlive the send.
    if (!html::send_command_event(v, el, e)) return JS_UNDEFINED;
    return value_to_script(ctx, e->result());
  });
}

// Sends the command twice, first as a query and then for execution. If the query is not taken, the
// second event is never made and the result is false; with no view or an empty name it is
// undefined.
JSValue element_exec_command(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<element> el(this_element(ctx, this_val));
    html::host_view* v = host_of(ctx);
    tool::handle<html::event_command> check = command_event(ctx, el, argc, argv, 0);
    if (!v || !check->command.length()) return JS_UNDEFINED;
    // Marks the element during both passes and is cleared after them, so code reached from either
    // pass can see that a command is in progress.
    el->flags2 |= html::element_flags::EXECUTING_COMMAND;
    bool done = false;
    if (html::send_command_event(v, el, check)) {
      tool::handle<html::event_command> run = command_event(ctx, el, argc, argv, 1);
      done = html::send_command_event(v, el, run);
    }
    el->flags2 &= ~html::element_flags::EXECUTING_COMMAND;
    return JS_NewBool(ctx, done);
  });
}

// The first argument is the method name and the rest are its arguments: xcall("move", 1, 5) gives
// the name "move" and an argv of 1 and 5. The behaviors write the answer into call.result, which
// is read only after one has accepted the call.
JSValue element_xcall(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::string name = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    html::script_call_record call;
    call.name = name;
    for (int i = 1; i < argc; ++i) call.argv.push(script_to_value(ctx, argv[i]));
    element* el = this_element(ctx, this_val);
    if (!el->dispatch_to_behaviors(xcontext(ctx).view(), call))
      throw om::type_error(tool::string::format("unknown name '%s'", name.c_str()).c_str());
    return value_to_script(ctx, call.result);
  });
}

}  // namespace qjs
