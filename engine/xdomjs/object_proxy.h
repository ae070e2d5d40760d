// qjs::object_proxy: how native code holds, reads, writes and calls a script object through a
// tool::value. The proxy belongs to one script context; when the context goes, it lets go of the
// object and every operation answers false or an empty result.
#pragma once
#include "base/object.h"
#include "quickjs.h"

namespace qjs {

class context;

class object_proxy : public tool::object_proxy {
 public:
  object_proxy(context* c, JSValueConst obj);
  ~object_proxy() override;

  bool get_string(tool::ustring& out) override;
  int length() override;
  bool get_by_index(tool::value& out, int index) override;
  bool set_by_index(int index, const tool::value& v) override;
  bool get_by_key(tool::value& out, const tool::value& key) override;
  bool set_by_key(const tool::value& key, const tool::value& v) override;
  bool equals(const tool::object_proxy* other) override;
  bool invoke(tool::value& out, const tool::value& this_value, unsigned argc, const tool::value* argv) override;
  bool each(const enumerator& callback) override;
  bool isolate(tool::value& out) override;
  bool is_callable() override;
  tool::resource* native_resource() override;

  bool alive() const { return ctx_ != nullptr; }
  JSContext* ctx() const { return ctx_; }
  // The object, not duplicated; JS_UNDEFINED once detached.
  JSValueConst object() const { return obj_; }
  // The context drops the object (called while it is being torn down).
  void detach();

  // The context's list of live proxies.
  object_proxy* next = nullptr;
  object_proxy* prev = nullptr;

 private:
  bool take_read(JSValue v, tool::value& out);

  context* owner_;
  JSContext* ctx_;
  JSValue obj_;
};

}  // namespace qjs
