#include "xdomjs/script_handlers.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "base/utf.h"
#include "dom/ports/view.h"
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/event_proxy.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/vnode_components.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

void free_names(JSContext* ctx, JSPropertyEnum* names, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, names[i].atom);
  js_free(ctx, names);
}

bool context_alive(context* cx) {
  html::document* d = cx->document();
  return d && d->script.ptr() == cx;
}

// Runs a call that may throw a script exception: reported, and answered as false.
template <typename F>
bool reported(context* cx, F&& call) {
  try {
    call();
    return true;
  } catch (const om::error&) {
    cx->report_exception();
    return false;
  }
}

// A handler value called as its kind asks: a function with `this`, an object through
// its "handleEvent" with the object as `this`.
void call_handler(JSContext* ctx, JSValue& result, JSValueConst handler, JSValueConst this_val, html::event* e,
                  html::element* matched, bool two_arguments) {
  if (JS_IsFunction(ctx, handler)) {
    if (two_arguments)
      call_script_handler(ctx, result, handler, this_val, e, matched);
    else
      call_event_handler(ctx, result, handler, this_val, e);
    return;
  }
  JSValue fn = JS_GetPropertyStr(ctx, handler, "handleEvent");
  if (JS_IsException(fn)) throw om::js_error();
  try {
    if (two_arguments)
      call_script_handler(ctx, result, fn, handler, e, matched);
    else
      call_event_handler(ctx, result, fn, handler, e);
  } catch (...) {
    JS_FreeValue(ctx, fn);
    throw;
  }
  JS_FreeValue(ctx, fn);
}

void call_with(JSContext* ctx, JSValue& result, JSValueConst fn, JSValueConst this_val, int argc, JSValue* argv) {
  context* cx = context::of(ctx);
  JSValue r = cx ? cx->call(fn, this_val, argc, argv) : JS_Call(ctx, fn, this_val, argc, argv);
  for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, argv[i]);
  request_job_pump(ctx);
  if (JS_IsException(r)) throw om::js_error();
  result = r;
}

}  // namespace

void call_script_handler(JSContext* ctx, JSValue& result, JSValueConst fn, JSValueConst this_val, html::event* e,
                         html::element* el) {
  JSValue argv[2] = {wrap_event(ctx, e), el ? wrap_node(ctx, el) : JS_NULL};
  call_with(ctx, result, fn, this_val, 2, argv);
}

void call_event_handler(JSContext* ctx, JSValue& result, JSValueConst fn, JSValueConst this_val, html::event* e) {
  JSValue argv[1] = {wrap_event(ctx, e)};
  call_with(ctx, result, fn, this_val, 1, argv);
}

bool is_event_handler(JSContext* ctx, JSValueConst v) {
  if (JS_IsFunction(ctx, v)) return true;
  if (!JS_IsObject(v)) return false;
  JSAtom a = JS_NewAtom(ctx, "handleEvent");
  int has = JS_HasProperty(ctx, v, a);
  JS_FreeAtom(ctx, a);
  return has > 0;
}

JSValueConst handler_object(const tool::value& handler) {
  auto* p = dynamic_cast<object_proxy*>(handler.get_object());
  return p && p->alive() ? p->object() : JS_UNDEFINED;
}

namespace {

// What one handler call did to the pass.
enum class outcome { returned, threw, context_gone };

// Makes one handler call through `call` (which stores the handler's result): a script exception is
// reported; a result of exactly true marks the record handled; `consumed` is set when this call
// handled the record.
template <typename F>
outcome run_handler(context* cx, html::event* e, bool& consumed, F&& call) {
  bool was_handled = e->is_handled();
  JSValue result = JS_UNDEFINED;
  bool ok = reported(cx, [&] { call(result); });
  bool true_result = ok && JS_IsBool(result) && JS_VALUE_GET_BOOL(result);
  JS_FreeValue(cx->ctx(), result);
  if (!context_alive(cx)) return outcome::context_gone;
  if (true_result) e->code |= html::HANDLED;
  if (e->is_handled() && !was_handled) consumed = true;
  return ok ? outcome::returned : outcome::threw;
}

using sub_list = tool::array<tool::handle<html::subscription>>;

// Walks a subscription list from the last entry to the first and offers the record to every entry
// that matches it. `list` answers the list anew at each step (null when it is gone), as handlers may
// add to it or remove from it: an index past its end goes on from the new last entry, and every
// subscription is offered at most once per pass. `call` (subscription, handler, matched element,
// result) makes the call. A `once` subscription goes once its handler returned. False when the
// context went.
struct walk_rules {
  bool needs_element;  // a match must designate an element
  bool stop_on_throw;  // a throwing handler ends the walk
};
template <typename List, typename Call>
bool walk_subscriptions(context* cx, html::event* e, bool& consumed, walk_rules rules, List&& list, Call&& call) {
  std::vector<tool::handle<html::subscription>> seen;
  sub_list* now = list();
  for (int i = now ? now->length() - 1 : -1; i >= 0; --i) {
    now = list();
    if (!now || now->is_empty()) break;
    if (i >= now->length()) i = now->length() - 1;
    tool::handle<html::subscription> s = (*now)[i];
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    JSValueConst handler = handler_object(s->handler);
    tool::handle<html::element> matched;
    if (JS_IsUndefined(handler) || !s->matches(e, matched, nullptr) || (rules.needs_element && !matched)) continue;
    outcome o = run_handler(cx, e, consumed, [&](JSValue& result) { call(s.ptr(), handler, matched.ptr(), result); });
    if (o == outcome::context_gone) return false;
    if (o == outcome::threw) {
      if (rules.stop_on_throw) break;
      continue;
    }
    if (s->once)
      if (sub_list* after = list())
        if (int at = after->index_of(s); at >= 0) after->remove(at);
  }
  return true;
}

// A script value freed when it goes out of scope.
struct owned_value {
  JSContext* ctx;
  JSValue v;
  ~owned_value() { JS_FreeValue(ctx, v); }
};

}  // namespace

bool dispatch_element_script_handlers(html::element* el, context* cx, html::event* e) {
  if (!el || !cx || !context_alive(cx)) return false;
  tool::handle<context> hold_cx(cx);
  tool::handle<html::element> hold(el);
  tool::handle<html::event> hold_event(e);
  JSContext* ctx = cx->ctx();
  owned_value self{ctx, JS_UNDEFINED};
  if (!cached_wrapper(el, self.v, ctx)) return false;
  tool::ustring name = e->type_name();
  if (!name.length()) return false;
  bool consumed = false;

  // 1. Subscriptions, from the last to the first; a throwing handler ends them for this pass.
  auto element_list = [&]() -> sub_list* {
    html::element_extras* x = el->extras_if_any();
    return x ? &x->subscriptions : nullptr;
  };
  bool alive = walk_subscriptions(cx, e, consumed, {true, true}, element_list,
                                  [&](html::subscription*, JSValueConst handler, html::element* matched,
                                      JSValue& result) { call_handler(ctx, result, handler, self.v, e, matched, true); });
  if (!alive) return false;

  // 2. The "on" + name property, for the target itself while the event bubbles.
  if (!consumed && !(e->code & (html::SINKING | html::PREVENTED)) && e->target.ptr() == el) {
    tool::string prop = tool::string("on") + tool::ustring_to_utf8(name());
    owned_value h{ctx, JS_GetPropertyStr(ctx, self.v, prop.c_str())};
    if (JS_IsException(h.v)) {
      cx->report_exception();
    } else if (!JS_IsUndefined(h.v)) {
      owned_value object_fn{ctx, JS_UNDEFINED};
      JSValueConst fn = h.v, this_val = self.v;
      if (!JS_IsFunction(ctx, h.v)) {
        object_fn.v = JS_GetPropertyStr(ctx, h.v, "handleEvent");
        if (JS_IsException(object_fn.v)) {
          cx->report_exception();
          object_fn.v = JS_UNDEFINED;
        }
        fn = object_fn.v;
        this_val = h.v;
      }
      if (JS_IsFunction(ctx, fn) &&
          run_handler(cx, e, consumed, [&](JSValue& result) { call_event_handler(ctx, result, fn, this_val, e); }) ==
              outcome::context_gone)
        return false;
    }
  }

  // 3. Methods declared on the script classes: "on click", "on click at li".
  if (consumed) return true;
  owned_value stop{ctx, JS_GetClassProto(ctx, el->is_document() ? document_class.id : element_class.id)};
  owned_value own_proto{ctx, JS_GetPrototype(ctx, self.v)};
  owned_value level{ctx, JS_DupValue(ctx, own_proto.v)};
  while (!consumed && JS_IsObject(level.v) && JS_VALUE_GET_PTR(level.v) != JS_VALUE_GET_PTR(stop.v)) {
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, level.v, JS_GPN_STRING_MASK) < 0) {
      cx->report_exception();
      break;
    }
    struct names_guard {
      JSContext* ctx;
      JSPropertyEnum* names;
      uint32_t count;
      ~names_guard() { free_names(ctx, names, count); }
    } hold_names{ctx, names, count};
    for (uint32_t k = 0; k < count && !consumed; ++k) {
      const char* text = JS_AtomToCString(ctx, names[k].atom);
      if (!text) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        continue;
      }
      tool::string decl(tool::chars(text, strnlen(text, 63)));
      JS_FreeCString(ctx, text);
      if (decl.length() < 3 || std::strncmp(decl.c_str(), "on ", 3) != 0) continue;
      tool::ustring rest = tool::utf8_to_ustring(decl().sub(3));
      tool::handle<html::subscription> temp(new html::subscription());
      int at = rest().index_of(tool::wchars(u" at "));
      temp->parse(at > 0 ? rest().sub(0, size_t(at)) : rest());
      if (at > 0) temp->selector = tool::ustring(rest().sub(size_t(at) + 4));
      tool::handle<html::element> matched;
      if (!temp->matches(e, matched, el)) continue;
      owned_value fn{ctx, JS_GetProperty(ctx, own_proto.v, names[k].atom)};
      if (JS_IsException(fn.v)) {
        cx->report_exception();
        continue;
      }
      if (run_handler(cx, e, consumed, [&](JSValue& result) { call_script_handler(ctx, result, fn.v, self.v, e, matched); }) ==
          outcome::context_gone)
        return false;
    }
    JSValue up = JS_GetPrototype(ctx, level.v);
    JS_FreeValue(ctx, level.v);
    level.v = up;
  }
  return consumed;
}

bool dispatch_global_script_handlers(xview* side, context* cx, html::event* e) {
  if (!side || !cx || !context_alive(cx) || side->global_subscriptions.is_empty()) return false;
  tool::handle<context> hold_cx(cx);
  tool::handle<xview> hold_side(side);
  tool::handle<html::event> hold_event(e);
  JSContext* ctx = cx->ctx();
  bool consumed = false;
  // The owner element is `this`; without one (a window's own subscription) there is none yet.
  walk_subscriptions(cx, e, consumed, {false, false}, [&] { return &side->global_subscriptions; },
                     [&](html::subscription* s, JSValueConst handler, html::element*, JSValue& result) {
                       tool::handle<html::element> owner = s->owner.lock();
                       owned_value this_val{ctx, owner ? wrap_node(ctx, owner) : JS_UNDEFINED};
                       call_handler(ctx, result, handler, this_val.v, e, nullptr, false);
                     });
  return consumed;
}

bool xview::script_handler_hook(html::element* el, html::event* e) {
  tool::handle<context> cx = cx_;
  if (!cx || !e) return false;
  if (!el) return dispatch_global_script_handlers(this, cx, e);
  e->current_target = el;
  html::document* d = html::as_document(el->get_document());
  auto* own = d ? static_cast<context*>(d->script.ptr()) : nullptr;
  if (e->group() == html::HANDLE_BEHAVIOR_EVENT &&
      (e->type() == COMPONENT_UPDATE_REQUEST || e->type() == COMPONENT_ERROR)) {
    // An update is for the target itself; an error goes up from it to the first catcher.
    if (e->is_sinking() || (e->type() == COMPONENT_UPDATE_REQUEST && e->target.ptr() != el)) return false;
    return handle_component_event(own ? own : cx.ptr(), el, e);
  }
  return dispatch_element_script_handlers(el, own ? own : cx.ptr(), e);
}

}  // namespace qjs
