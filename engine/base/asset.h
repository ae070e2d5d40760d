// Native objects visible to scripts: an interface table whose first two operations add and release
// a reference on the object's own atomic count. The script runtime builds on this header.
#pragma once
#include <atomic>
#include <cstdint>

extern "C" {
struct hom_asset_t;
struct hom_asset_class {
  long (*asset_add_ref)(hom_asset_t* thing);
  long (*asset_release)(hom_asset_t* thing);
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
  static inline const hom_asset_class table{&asset::thunk_add_ref, &asset::thunk_release};
  std::atomic<long> count_{0};
};

}  // namespace halvir::om
