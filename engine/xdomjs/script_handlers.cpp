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

bool is_true(JSValueConst v) { return JS_IsBool(v) && JS_ToBool(nullptr, v); }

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

// A handler value called as the spec of its kind says: a function with `this`, an object through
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

bool dispatch_element_script_handlers(html::element* el, context* cx, html::event* e) {
  if (!el || !cx || !context_alive(cx)) return false;
  tool::handle<context> hold_cx(cx);
  tool::handle<html::element> hold(el);
  tool::handle<html::event> hold_event(e);
  JSContext* ctx = cx->ctx();
  JSValue self;
  if (!cached_wrapper(el, self, ctx)) return false;
  struct value_guard {
    JSContext* c;
    JSValue v;
    ~value_guard() { JS_FreeValue(c, v); }
  } self_guard{ctx, self};
  tool::ustring name = e->type_name();
  if (!name.length()) return false;
  bool consumed = false;

  // 1. Subscriptions, from the last to the first. Each runs once per pass: a handler that removes
  // earlier entries must not send the walk over the entries already seen.
  std::vector<const html::subscription*> seen;
  for (int i = el->extras().subscriptions.length() - 1; i >= 0; --i) {
    const auto& list = el->extras().subscriptions;
    if (i >= list.length()) i = list.length() - 1;
    if (i < 0) break;
    tool::handle<html::subscription> s = list[i];
    if (std::find(seen.begin(), seen.end(), s.ptr()) != seen.end()) continue;
    seen.push_back(s.ptr());
    JSValueConst handler = handler_object(s->handler);
    tool::handle<html::element> matched;
    if (JS_IsUndefined(handler) || !s->matches(e, matched, nullptr) || !matched) continue;
    bool was_handled = e->is_handled();
    JSValue result = JS_UNDEFINED;
    bool ok = reported(cx, [&] { call_handler(ctx, result, handler, self, e, matched, true); });
    bool true_result = ok && is_true(result);
    JS_FreeValue(ctx, result);
    if (!context_alive(cx)) return false;
    if (true_result) e->code |= html::HANDLED;
    if (e->is_handled() && !was_handled) consumed = true;
    if (!ok) break;  // a throwing handler ends the subscriptions of this pass
    if (s->once)
      if (html::element_extras* x = el->extras_if_any()) {
        int at = x->subscriptions.index_of(s);
        if (at >= 0) x->subscriptions.remove(at);
      }
  }

  // 2. The "on" + name property, for the target itself while the event bubbles.
  if (!consumed && !(e->code & (html::SINKING | html::PREVENTED)) && e->target.ptr() == el) {
    tool::string prop = tool::string("on") + tool::ustring_to_utf8(name());
    JSValue h = JS_GetPropertyStr(ctx, self, prop.c_str());
    if (JS_IsException(h)) {
      cx->report_exception();
    } else if (!JS_IsUndefined(h)) {
      JSValueConst fn = h;
      JSValue object_fn = JS_UNDEFINED;
      JSValueConst this_val = self;
      if (!JS_IsFunction(ctx, h)) {
        object_fn = JS_GetPropertyStr(ctx, h, "handleEvent");
        if (JS_IsException(object_fn)) object_fn = JS_UNDEFINED;
        fn = object_fn;
        this_val = h;
      }
      if (JS_IsFunction(ctx, fn)) {
        bool was_handled = e->is_handled();
        JSValue result = JS_UNDEFINED;
        bool ok = reported(cx, [&] { call_event_handler(ctx, result, fn, this_val, e); });
        bool true_result = ok && is_true(result);
        JS_FreeValue(ctx, result);
        if (!context_alive(cx)) {
          JS_FreeValue(ctx, object_fn);
          JS_FreeValue(ctx, h);
          return false;
        }
        if (true_result) e->code |= html::HANDLED;
        if (e->is_handled() && !was_handled) consumed = true;
      }
      JS_FreeValue(ctx, object_fn);
    }
    JS_FreeValue(ctx, h);
  }

  // 3. Methods declared on the script classes: "on click", "on click at li".
  if (!consumed) {
    JSValue stop = JS_GetClassProto(ctx, el->is_document() ? document_class.id : element_class.id);
    JSValue own_proto = JS_GetPrototype(ctx, self);
    JSValue level = JS_DupValue(ctx, own_proto);
    while (!consumed && JS_IsObject(level) && JS_VALUE_GET_PTR(level) != JS_VALUE_GET_PTR(stop)) {
      JSPropertyEnum* names = nullptr;
      uint32_t count = 0;
      if (JS_GetOwnPropertyNames(ctx, &names, &count, level, JS_GPN_STRING_MASK) < 0) {
        cx->report_exception();
        break;
      }
      for (uint32_t k = 0; k < count && !consumed; ++k) {
        const char* text = JS_AtomToCString(ctx, names[k].atom);
        if (!text) continue;
        tool::string decl(tool::chars(text, strnlen(text, 63)));
        JS_FreeCString(ctx, text);
        if (decl.length() < 3 || std::strncmp(decl.c_str(), "on ", 3) != 0) continue;
        tool::ustring rest = tool::utf8_to_ustring(decl().sub(3));
        tool::handle<html::subscription> temp(new html::subscription());
        int at = rest().index_of(tool::wchars(u" at "));
        temp->parse(at > 0 ? rest().sub(0, size_t(at)) : rest());
        if (at > 0) temp->selector = tool::ustring(rest().sub(size_t(at) + 4));
        tool::handle<html::element> matched;
        if (!temp->matches(e, matched, el) || !matched) continue;
        JSValue fn = JS_GetProperty(ctx, own_proto, names[k].atom);
        if (JS_IsException(fn)) {
          cx->report_exception();
          continue;
        }
        JSValue result = JS_UNDEFINED;
        bool ok = reported(cx, [&] { call_script_handler(ctx, result, fn, self, e, matched); });
        bool true_result = ok && is_true(result);
        JS_FreeValue(ctx, result);
        JS_FreeValue(ctx, fn);
        if (!context_alive(cx)) {
          free_names(ctx, names, count);
          JS_FreeValue(ctx, level);
          JS_FreeValue(ctx, own_proto);
          JS_FreeValue(ctx, stop);
          return false;
        }
        if (true_result) e->code |= html::HANDLED;
        consumed = e->is_handled();
      }
      free_names(ctx, names, count);
      JSValue up = JS_GetPrototype(ctx, level);
      JS_FreeValue(ctx, level);
      level = up;
    }
    JS_FreeValue(ctx, level);
    JS_FreeValue(ctx, own_proto);
    JS_FreeValue(ctx, stop);
  }
  return consumed;
}

bool dispatch_global_script_handlers(xview* side, context* cx, html::event* e) {
  if (!side || !cx || !context_alive(cx) || side->global_subscriptions.is_empty()) return false;
  tool::handle<context> hold_cx(cx);
  tool::handle<html::event> hold_event(e);
  JSContext* ctx = cx->ctx();
  bool consumed = false;
  std::vector<const html::subscription*> seen;
  for (int i = side->global_subscriptions.length() - 1; i >= 0; --i) {
    auto& list = side->global_subscriptions;
    if (i >= list.length()) i = list.length() - 1;
    if (i < 0) break;
    tool::handle<html::subscription> s = list[i];
    if (std::find(seen.begin(), seen.end(), s.ptr()) != seen.end()) continue;
    seen.push_back(s.ptr());
    JSValueConst handler = handler_object(s->handler);
    tool::handle<html::element> matched;
    if (JS_IsUndefined(handler) || !s->matches(e, matched, nullptr)) continue;
    tool::handle<html::element> owner = s->owner.lock();
    JSValue this_val = owner ? wrap_node(ctx, owner) : JS_UNDEFINED;
    bool was_handled = e->is_handled();
    JSValue result = JS_UNDEFINED;
    bool ok = reported(cx, [&] { call_handler(ctx, result, handler, this_val, e, nullptr, false); });
    JS_FreeValue(ctx, this_val);
    bool true_result = ok && is_true(result);
    JS_FreeValue(ctx, result);
    if (!context_alive(cx)) return false;
    if (true_result) e->code |= html::HANDLED;
    if (e->is_handled() && !was_handled) consumed = true;
    if (ok && s->once) {
      int at = side->global_subscriptions.index_of(s);
      if (at >= 0) side->global_subscriptions.remove(at);
    }
  }
  return consumed;
}

bool xview::script_handler_hook(html::element* el, html::event* e) {
  tool::handle<context> cx = cx_;
  if (!cx || !e) return false;
  if (!el) return dispatch_global_script_handlers(this, cx, e);
  e->current_target = el;
  if (e->group() == html::HANDLE_BEHAVIOR_EVENT && (e->type() == 0xF2 || e->type() == 0xF3))
    return false;  // the component hooks of the virtual DOM
  html::document* d = html::as_document(el->get_document());
  auto* own = d ? static_cast<context*>(d->script.ptr()) : nullptr;
  return dispatch_element_script_handlers(el, own ? own : cx.ptr(), e);
}

}  // namespace qjs
