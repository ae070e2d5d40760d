// Interfaces through which the expression language and scripts reach objects: native objects
// (tool::object) and objects living in the script engine (tool::object_proxy).
#pragma once
#include <cstdint>
#include <functional>
#include "base/resource.h"
#include "base/string.h"

namespace tool {

class value;

// Native objects queried by name. Every operation answers false when the name is unknown or refused.
class object : public virtual resource {
 public:
  using enumerator = std::function<bool(const value& item)>;

  virtual bool get_var(wchars, value&) { return false; }
  virtual bool get_attr(wchars, value&) { return false; }
  virtual bool set_attr(wchars, const value&) { return false; }
  virtual bool get_prop(wchars, value&) { return false; }
  virtual bool set_prop(wchars, const value&) { return false; }
  virtual bool get_state(wchars, value&) { return false; }
  virtual bool set_state(wchars, const value&) { return false; }
  virtual bool call(wchars, unsigned, const value*, value&) { return false; }
  virtual bool to_pixels(const value&, int32_t&) { return false; }
  virtual void each(const enumerator&) {}
  virtual bool is_true() { return true; }
  virtual uintptr_t type_code() { return uintptr_t(type_token()); }
  virtual bool get_native(void*&) { return false; }
};

// An object of the script engine seen from native code; implemented by the script runtime. Every
// operation answers false or an empty result once the proxy no longer refers to a live object.
class object_proxy : public resource {
 public:
  using enumerator = std::function<bool(const value& key, const value& item)>;

  virtual bool get_string(ustring&) { return false; }
  virtual int length() { return 0; }
  virtual bool get_by_index(value&, int) { return false; }
  virtual bool set_by_index(int, const value&) { return false; }
  virtual bool get_by_key(value&, const value&) { return false; }
  virtual bool set_by_key(const value&, const value&) { return false; }
  virtual bool equals(const object_proxy*) { return false; }
  virtual bool invoke(value&, const value&, unsigned, const value*) { return false; }
  virtual bool each(const enumerator&) { return false; }
  virtual bool isolate(value&) { return false; }
  // The object can be called as a function.
  virtual bool is_callable() { return false; }
  // The native object the script object stands for (a document node), or null.
  virtual resource* native_resource() { return nullptr; }
};

}  // namespace tool
