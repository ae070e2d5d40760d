// Native objects visible to scripts: an interface table whose first two operations add and release
// a reference on the object's own atomic count. The script runtime builds on this header.
#pragma once
#include <atomic>
#include <cstdint>

extern "C" {
struct hom_asset_t;
struct hom_class_record;
// The four operations through which C code and the script binding use an asset without knowing
// its class: references, the interface query and the class record scripts see it by.
struct hom_asset_class {
  long (*asset_add_ref)(hom_asset_t* thing);
  long (*asset_release)(hom_asset_t* thing);
  long (*asset_get_interface)(hom_asset_t* thing, const char* name, hom_asset_t** out);
  const hom_class_record* (*asset_get_passport)(hom_asset_t* thing);
};
struct hom_asset_t {
  const hom_asset_class* isa;
};
}

namespace halvir::om {

template <typename T>
class asset : public hom_asset_t {
 public:
  asset() { isa = &table; }
  virtual ~asset() = default;
  long asset_add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  long asset_release() {
    long before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) delete this;
    return before - 1;
  }
  long asset_get_count() const { return count_.load(std::memory_order_relaxed); }

 private:
  static long thunk_add_ref(hom_asset_t* a) { return static_cast<asset*>(a)->asset_add_ref(); }
  static long thunk_release(hom_asset_t* a) { return static_cast<asset*>(a)->asset_release(); }
  static long thunk_no_interface(hom_asset_t*, const char*, hom_asset_t**) { return 0; }
  static const hom_class_record* thunk_no_passport(hom_asset_t*) { return nullptr; }
  static inline const hom_asset_class table{&asset::thunk_add_ref, &asset::thunk_release,
                                            &asset::thunk_no_interface, &asset::thunk_no_passport};
  std::atomic<long> count_{0};
};

}  // namespace halvir::om

// How scripts see an asset: the class name, its properties and its methods. Names are plain text:
// script runtimes are per thread, so a record shared by the process names its members by text and
// each runtime makes its own atoms from them.
namespace tool {
class value;
}
struct hom_property_entry {
  void* reserved;
  const char* name;
  bool (*get)(hom_asset_t* asset, tool::value& out);
  bool (*set)(hom_asset_t* asset, const tool::value& val);  // null for a read-only property
};
struct hom_method_entry {
  void* reserved;
  const char* name;
  int32_t parameter_count;
  bool (*call)(hom_asset_t* asset, unsigned argc, const tool::value* argv, tool::value& result);
};
struct hom_class_record {
  uint64_t flags = 0;
  const char* name = nullptr;
  const hom_property_entry* properties = nullptr;
  int32_t property_count = 0;
  const hom_method_entry* methods = nullptr;
  int32_t method_count = 0;
  bool (*get_property)(hom_asset_t* asset, const char* name, tool::value& out) = nullptr;
  bool (*set_property)(hom_asset_t* asset, const char* name, const tool::value& val) = nullptr;
  // Steps an iteration: true with the next value, false at the end.
  bool (*iterate)(hom_asset_t* asset, tool::value& state, tool::value& out) = nullptr;
};

// A record over member tables, their counts taken from the tables themselves.
template <size_t P, size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P],
                                             const hom_method_entry (&methods)[M]) {
  hom_class_record r;
  r.name = name;
  r.properties = properties;
  r.property_count = int32_t(P);
  r.methods = methods;
  r.method_count = int32_t(M);
  return r;
}
template <size_t P>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P]) {
  hom_class_record r;
  r.name = name;
  r.properties = properties;
  r.property_count = int32_t(P);
  return r;
}
template <size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_method_entry (&methods)[M]) {
  hom_class_record r;
  r.name = name;
  r.methods = methods;
  r.method_count = int32_t(M);
  return r;
}
