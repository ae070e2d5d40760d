// The timer globals: setTimeout and setInterval (at least the context's minimum delay), their
// clearing, and animation frames.
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"

namespace qjs {

namespace {

// Puts the timer and animation frame functions on the script's global object and passes each call
// to the context that belongs to the JSContext. The setting functions throw when the callback is
// not a function or there is no context, while the clearing ones do nothing in such cases. One
// handler serves both setTimeout and setInterval, told apart by the magic number in the table.
context& context_of_call(JSContext* ctx) {
  context* c = context::of(ctx);
  if (!c) throw om::type_error("no script context");
  return *c;
}

JSValue set_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int repeat) {
  return om::guarded(ctx, [&] {
    if (argc < 1 || !JS_IsFunction(ctx, argv[0])) throw om::type_error("function expected");
    double delay = 0;
    if (argc > 1 && JS_ToFloat64(ctx, &delay, argv[1]) < 0) throw om::js_error();
    // Written as a negated test so that NaN is caught together with negative numbers: a delay of
    // "abc" becomes 0.
    if (!(delay >= 0)) delay = 0;
    // The cap also takes in Infinity, which could not be cast to an integer.
    if (delay > double(INT32_MAX)) delay = double(INT32_MAX);
    // Arguments after the delay go to the callback: setTimeout(f, 10, a, b) has argc 4, so extra
    // is 2 and argv + 2 points at a.
    int extra = argc > 2 ? argc - 2 : 0;
    return JS_NewInt32(ctx, context_of_call(ctx).set_timer(argv[0], uint32_t(delay), repeat != 0, extra,
                                                           extra ? argv + 2 : nullptr));
  });
}

JSValue clear_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t id = 0;
  // Testing for a number first keeps clearTimeout(undefined) or an object from being converted,
  // which could run script or throw.
  if (argc > 0 && JS_IsNumber(argv[0]) && JS_ToInt32(ctx, &id, argv[0]) == 0)
    if (context* c = context::of(ctx)) c->clear_timer(id);
  return JS_UNDEFINED;
}

JSValue request_animation_frame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 1 || !JS_IsFunction(ctx, argv[0])) throw om::type_error("function expected");
    return JS_NewInt32(ctx, context_of_call(ctx).request_frame(argv[0]));
  });
}

JSValue cancel_animation_frame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t id = 0;
  if (argc > 0 && JS_IsNumber(argv[0]) && JS_ToInt32(ctx, &id, argv[0]) == 0)
    if (context* c = context::of(ctx)) c->cancel_frame(id);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry timer_functions[] = {
    function_entry("setTimeout", 2, set_timer, 0),
    function_entry("setInterval", 2, set_timer, 1),
    function_entry("clearTimeout", 1, clear_timer),
    function_entry("clearInterval", 1, clear_timer),
    function_entry("requestAnimationFrame", 1, request_animation_frame),
    function_entry("cancelAnimationFrame", 1, cancel_animation_frame),
};

}  // namespace

void define_timers(JSContext* ctx, JSValueConst global) {
  JS_SetPropertyFunctionList(ctx, global, timer_functions, int(std::size(timer_functions)));
}

}  // namespace qjs
