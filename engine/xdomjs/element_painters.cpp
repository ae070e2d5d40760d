/*
 * Mirrors an element's script painting functions in flag bits and runs those functions for a
 * layer. record_callbacks looks up the layer and sizing properties on the cached script object and
 * turns what it finds into flags. call_layer_painter looks the property up again at call time, so
 * a function replaced since then is the one that runs. Both stop early for an element with no
 * cached script object.
 */
#include "xdomjs/element_painters.h"
#include "dom/element_state.h"
#include "paint/element_painter.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/runtime.h"

namespace qjs {

namespace {

// Indexed by layer number, so the order must match the names in layer_atom.
constexpr uint32_t layer_flags[] = {html::FLAG_HOST_BACKGROUND, html::FLAG_HOST_CONTENT, html::FLAG_HOST_FOREGROUND,
                                    html::FLAG_HOST_OUTLINE};

JSAtom layer_atom(JSContext* ctx, int layer) {
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  const JSAtom names[] = {a.paint_background, a.paint_content, a.paint_foreground, a.paint_outline};
  return names[layer];
}

// The property of the script object (own or inherited) when it is a function; undefined else.
JSValue function_property(JSContext* ctx, JSValueConst obj, JSAtom name) {
  JSValue fn = JS_GetProperty(ctx, obj, name);
  if (JS_IsException(fn)) {
    // Takes the pending exception out of the context; a throwing getter then counts as no
    // function.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_UNDEFINED;
  }
  if (JS_IsFunction(ctx, fn)) return fn;
  JS_FreeValue(ctx, fn);
  return JS_UNDEFINED;
}

}  // namespace

void set_layer_painter_flag(JSContext* ctx, html::element* el, int layer, JSValueConst value) {
  if (layer < 0 || layer > 3) return;
  if (JS_IsFunction(ctx, value))
    el->flags |= layer_flags[layer];
  else
    el->flags &= ~layer_flags[layer];
}

void record_callbacks(context* cx, html::element* el) {
  if (!cx || !el) return;
  JSContext* ctx = cx->ctx();
  JSValue self = JS_UNDEFINED;
  if (!cached_wrapper(el, self, ctx)) return;
  for (int layer = 0; layer < 4; ++layer) {
    JSValue fn = function_property(ctx, self, layer_atom(ctx, layer));
    set_layer_painter_flag(ctx, el, layer, fn);
    JS_FreeValue(ctx, fn);
  }
  JSValue sizing = function_property(ctx, self, runtime_of(ctx)->atoms().onsizechange);
  // This flag is only added here, while the layer flags are also cleared.
  if (!JS_IsUndefined(sizing)) el->flags2 |= html::element_flags::SCRIPT_SIZE_NOTICE;
  JS_FreeValue(ctx, sizing);
  JS_FreeValue(ctx, self);
}

bool call_layer_painter(context* cx, html::element* el, int layer) {
  if (!cx || !el || layer < 0 || layer > 3) return false;
  JSContext* ctx = cx->ctx();
  // The script may drop the last other reference to either object.
  tool::handle<context> hold(cx);
  tool::handle<html::element> hold_el(el);
  JSValue self = JS_UNDEFINED;
  if (!cached_wrapper(el, self, ctx)) return false;
  JSValue fn = function_property(ctx, self, layer_atom(ctx, layer));
  bool drew = false;
  if (!JS_IsUndefined(fn)) {
    JSValue r = cx->call(fn, self, 0, nullptr);
    if (JS_IsException(r))
      cx->report_exception();
    else
      drew = JS_ToBool(ctx, r) > 0;
    JS_FreeValue(ctx, r);
    cx->request_job_pump();
  }
  JS_FreeValue(ctx, fn);
  JS_FreeValue(ctx, self);
  return drew;
}

}  // namespace qjs
