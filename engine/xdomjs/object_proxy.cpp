/*
 * Lets native code use a script object through the tool::object_proxy interface. Each proxy holds
 * a counted reference and is attached to its context, which can detach it at teardown; from then
 * on ctx_ is null and the operations give false, zero or null. Values cross through
 * value_to_script and script_to_value. take_read drops the exception of a failed read, while
 * invoke reports one through the context.
 */
#include "xdomjs/object_proxy.h"
#include <vector>
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"

namespace qjs {

object_proxy::object_proxy(context* c, JSValueConst obj)
    : owner_(c), ctx_(c->ctx()), obj_(JS_DupValue(c->ctx(), obj)) {
  owner_->attach(this);
}

object_proxy::~object_proxy() {
  // After detach the object has been freed already and owner_ may be going away, so neither is
  // touched.
  if (ctx_) {
    owner_->detach(this);
    JS_FreeValue(ctx_, obj_);
  }
}

// Does not unlink the proxy from the context's list; that is left to the caller. A second call
// returns at the null test.
void object_proxy::detach() {
  if (!ctx_) return;
  JS_FreeValue(ctx_, obj_);
  obj_ = JS_UNDEFINED;
  ctx_ = nullptr;
}

bool object_proxy::get_string(tool::ustring& out) {
  if (!ctx_) return false;
  out = value_to_wstring(ctx_, obj_);
  return true;
}

int object_proxy::length() {
  if (!ctx_) return 0;
  JSValue len = JS_GetPropertyStr(ctx_, obj_, "length");
  int32_t n = 0;
  // A missing length converts to 0. A getter or conversion that throws leaves n at 0 and its
  // exception is dropped.
  if (JS_IsException(len) || JS_ToInt32(ctx_, &n, len) < 0) JS_FreeValue(ctx_, JS_GetException(ctx_));
  JS_FreeValue(ctx_, len);
  return n < 0 ? 0 : n;
}

// A property read's result into `out`; false (and the exception dropped) when the read threw.
bool object_proxy::take_read(JSValue v, tool::value& out) {
  if (JS_IsException(v)) {
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return false;
  }
  out = script_to_value(ctx_, v);
  JS_FreeValue(ctx_, v);
  return true;
}

bool object_proxy::get_by_index(tool::value& out, int index) {
  if (!ctx_ || index < 0) return false;
  return take_read(JS_GetPropertyUint32(ctx_, obj_, uint32_t(index)), out);
}

bool object_proxy::set_by_index(int index, const tool::value& v) {
  if (!ctx_ || index < 0) return false;
  // The call takes over the converted value, so there is nothing to free here even on failure.
  if (JS_SetPropertyUint32(ctx_, obj_, uint32_t(index), value_to_script(ctx_, v)) < 0) {
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return false;
  }
  return true;
}

namespace {
JSAtom key_atom(JSContext* ctx, const tool::value& key) {
  JSValue k = value_to_script(ctx, key);
  JSAtom atom = JS_ValueToAtom(ctx, k);
  JS_FreeValue(ctx, k);
  return atom;
}
}  // namespace

bool object_proxy::get_by_key(tool::value& out, const tool::value& key) {
  if (!ctx_) return false;
  JSAtom atom = key_atom(ctx_, key);
  if (atom == JS_ATOM_NULL) return false;
  JSValue v = JS_GetProperty(ctx_, obj_, atom);
  JS_FreeAtom(ctx_, atom);
  return take_read(v, out);
}

bool object_proxy::set_by_key(const tool::value& key, const tool::value& v) {
  if (!ctx_) return false;
  JSAtom atom = key_atom(ctx_, key);
  if (atom == JS_ATOM_NULL) return false;
  int r = JS_SetProperty(ctx_, obj_, atom, value_to_script(ctx_, v));
  JS_FreeAtom(ctx_, atom);
  if (r < 0) JS_FreeValue(ctx_, JS_GetException(ctx_));
  return r > 0;
}

bool object_proxy::equals(const tool::object_proxy* other) {
  auto* o = dynamic_cast<const object_proxy*>(other);
  // Compares identity, not content: both must hold the same object in the same context. The cast
  // gives null for a null pointer or another kind of proxy, which then counts as unequal.
  return ctx_ && o && o->ctx_ == ctx_ && JS_VALUE_GET_PTR(o->obj_) == JS_VALUE_GET_PTR(obj_);
}

bool object_proxy::invoke(tool::value& out, const tool::value& this_value, unsigned argc,
                          const tool::value* argv) {
  if (!ctx_ || !JS_IsFunction(ctx_, obj_)) return false;
  context* c = owner_;
  std::vector<JSValue> args;
  args.reserve(argc);
  // The converted arguments stay owned by this function, which frees them after the call whether
  // or not it threw.
  for (unsigned i = 0; i < argc; ++i) args.push_back(value_to_script(ctx_, argv[i]));
  JSValue self = value_to_script(ctx_, this_value);
  JSValue r = c->call(obj_, self, int(argc), args.data());
  JS_FreeValue(ctx_, self);
  for (JSValue& a : args) JS_FreeValue(ctx_, a);
  if (JS_IsException(r)) {
    c->report_exception();
    return false;
  }
  out = script_to_value(ctx_, r);
  JS_FreeValue(ctx_, r);
  return true;
}

bool object_proxy::each(const enumerator& callback) {
  if (!ctx_) return false;
  JSPropertyEnum* props = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx_, &props, &count, obj_, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return false;
  }
  bool go_on = true;
  // The callback may lead to detach, which clears ctx_. The loop then stops reading but runs on to
  // the end, because each atom and the array still have to be freed through a context.
  JSContext* owner_ctx = ctx_;
  for (uint32_t i = 0; i < count; ++i) {
    if (go_on && ctx_) {
      JSValue k = JS_AtomToString(ctx_, props[i].atom);
      JSValue v = JS_GetProperty(ctx_, obj_, props[i].atom);
      tool::value key = script_to_value(ctx_, k), item = script_to_value(ctx_, v);
      JS_FreeValue(ctx_, k);
      JS_FreeValue(ctx_, v);
      go_on = callback(key, item);
    }
    JS_FreeAtom(owner_ctx, props[i].atom);
  }
  js_free(owner_ctx, props);
  return true;
}

bool object_proxy::isolate(tool::value& out) {
  if (!ctx_) return false;
  if (JS_IsArray(ctx_, obj_) > 0 || JS_IsFunction(ctx_, obj_)) {
    out = script_to_value(ctx_, obj_);
    // Arrays and functions are not copied into a map. Success is reported only when the conversion
    // gave something that is no longer an object.
    return !out.is_object();
  }
  tool::value map = tool::value::make_map();
  each([&](const tool::value& key, const tool::value& item) {
    tool::value plain = item;
    plain.resolve();
    map.set_prop(key, plain);
    return true;
  });
  out = map;
  return true;
}

bool object_proxy::is_callable() { return ctx_ && JS_IsFunction(ctx_, obj_); }

tool::resource* object_proxy::native_resource() { return ctx_ ? get_node_native(ctx_, obj_) : nullptr; }

}  // namespace qjs
