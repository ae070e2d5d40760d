// A script promise's two settling functions, held by natives that settle it later on the view's
// thread, and the start of the view's requests whose callbacks settle them.
#pragma once
#include <memory>
#include "dom/ports/request.h"
#include "dom/ports/view.h"
#include "xdomjs/context.h"
#include "xdomjs/om_error.h"

namespace qjs {

struct settlers {
  settlers(JSContext* c, JSValue resolve, JSValue reject) : cx(context::of(c)), ctx(c), fns{resolve, reject} {}
  ~settlers() {
    JS_FreeValue(ctx, fns[0]);
    JS_FreeValue(ctx, fns[1]);
  }
  settlers(const settlers&) = delete;
  settlers& operator=(const settlers&) = delete;
  // Calls one with the value (taken over), then runs the promise jobs; an exception raised while
  // settling is reported.
  void settle(bool ok, JSValue value) {
    if (!cx || !cx->ctx()) {
      JS_FreeValue(ctx, value);
      return;
    }
    JSValue r = cx->call(fns[ok ? 0 : 1], JS_UNDEFINED, 1, &value);
    if (JS_IsException(r)) cx->report_exception();
    JS_FreeValue(ctx, r);
    JS_FreeValue(ctx, value);
    cx->request_job_pump();
  }
  tool::handle<context> cx;
  JSContext* ctx;
  JSValue fns[2];
};

// A new promise (into `promise`) and its settlers.
inline std::shared_ptr<settlers> new_promise(JSContext* ctx, JSValue& promise) {
  JSValue fns[2];
  promise = JS_NewPromiseCapability(ctx, fns);
  if (JS_IsException(promise)) throw om::js_error();
  return std::make_shared<settlers>(ctx, fns[0], fns[1]);
}

// Hands the request to the view; without a view, or when the view refuses it, it completes as
// not found, so that its callbacks settle the promise either way.
inline void start_request(html::view* v, html::request* rq) {
  if (!v || !v->request(rq)) {
    rq->complete_local(false, 404);
    rq->run_callbacks();
  } else if (rq->is_complete() && !rq->is_consumed()) {
    rq->run_callbacks();
  }
}

}  // namespace qjs
