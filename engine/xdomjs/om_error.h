// The errors native code throws while serving a script call, and the boundary that turns them into
// script exceptions: C++ exceptions never cross the script engine's frames.
#pragma once
#include <new>
#include "base/error.h"
#include "quickjs.h"

namespace qjs::om {

// Base of the errors natives throw; raise() makes it the pending script exception of the context
// and answers the exception marker that the native returns.
class error : public tool::error {
 public:
  explicit error(const char* text) : tool::error(text) {}
  virtual JSValue raise(JSContext* ctx) const { return JS_ThrowInternalError(ctx, "%s", what()); }
};

// Raised as a script TypeError with the text as its message.
class type_error : public error {
 public:
  explicit type_error(const char* text) : error(text) {}
  JSValue raise(JSContext* ctx) const override { return JS_ThrowTypeError(ctx, "%s", what()); }
};

// Raised as a script RangeError with the text as its message.
class range_error : public error {
 public:
  explicit range_error(const char* text) : error(text) {}
  JSValue raise(JSContext* ctx) const override { return JS_ThrowRangeError(ctx, "%s", what()); }
};

// A script call ended in an exception that is already pending in the engine: passed on unchanged.
class js_error : public error {
 public:
  js_error() : error("script exception") {}
  JSValue raise(JSContext*) const override { return JS_EXCEPTION; }
};

// A broken expectation of native code, raised as a script Error.
class assertion_error : public error {
 public:
  explicit assertion_error(const char* text) : error(text) {}
  JSValue raise(JSContext* ctx) const override;
};

// Runs a native member; whatever it throws becomes the pending script exception and the result is
// the exception marker.
template <typename F>
JSValue guarded(JSContext* ctx, F&& body) noexcept {
  try {
    return body();
  } catch (const error& e) {
    return e.raise(ctx);
  } catch (const std::bad_alloc&) {
    return JS_ThrowOutOfMemory(ctx);
  } catch (const std::exception& e) {
    return JS_ThrowInternalError(ctx, "%s", e.what());
  } catch (...) {
    return JS_ThrowInternalError(ctx, "native failure");
  }
}

}  // namespace qjs::om
