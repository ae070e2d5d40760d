// The per-surface caches of device gradient brushes: a gradient's points and stops map to the
// Direct2D brush made for them, so that painting, which builds a fresh gool gradient for every
// fill, makes each device brush once. 32 fixed buckets, at most 512 brushes, the oldest evicted
// first; the brush's transform is not part of the key.
#pragma once

#include "base/array.h"
#include "base/resource.h"
#include "graphics/brush.h"
#include "sys/d2d/d2d1.h"

namespace d2d {

// The device colour of a gool colour.
inline D2D1_COLOR_F color_of(gool::argb c) {
  return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

class gradient_cache {
 public:
  static constexpr int bucket_count = 32;
  static constexpr int capacity = 512;

  // The device brush for the gradient, made on `target` when the cache has none. False when
  // Direct2D refused; the key then stays with no brush, and later lookups answer false too.
  bool linear(ID2D1RenderTarget* target, const gool::linear_brush& key, sys::com_ptr<ID2D1Brush>& out);
  bool radial(ID2D1RenderTarget* target, const gool::radial_brush& key, sys::com_ptr<ID2D1Brush>& out);

  void clear();
  int size() const { return values_.length(); }

 private:
  struct entry {
    uint32_t hash;
    tool::handle<gool::gradient_brush> key;  // a copy of the caller's brush
    int index;
  };
  // The value slot of the key; `added` tells whether it is new.
  sys::com_ptr<ID2D1Brush>& lookup(const gool::gradient_brush& key, bool& added);
  void evict_oldest();
  bool finish(const gool::gradient_brush& key, bool added, sys::com_ptr<ID2D1Brush>& slot,
              sys::com_ptr<ID2D1Brush>& out);

  tool::array<entry> buckets_[bucket_count];
  tool::array<sys::com_ptr<ID2D1Brush>> values_;
};

// The stops of a gool gradient as Direct2D stops made on the target (gamma 2.2, clamped).
bool make_stop_collection(ID2D1RenderTarget* target, const gool::gradient_brush& g,
                          sys::com_ptr<ID2D1GradientStopCollection>& out);

}  // namespace d2d
