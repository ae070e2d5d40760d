#include "backends/direct2d/gradient_cache.h"

#include <vector>

namespace d2d {

namespace {

// A key of its own: the caller's brush is a temporary of the painting code.
tool::handle<gool::gradient_brush> copy_of(const gool::gradient_brush& b) {
  gool::gradient_brush* c = nullptr;
  if (b.kind() == gool::BRUSH_LINEAR) {
    auto& l = static_cast<const gool::linear_brush&>(b);
    c = new gool::linear_brush(l.x1, l.y1, l.x2, l.y2);
  } else {
    auto& r = static_cast<const gool::radial_brush&>(b);
    auto* rc = new gool::radial_brush(r.cx, r.cy, r.rx, r.ry);
    rc->ox = r.ox;
    rc->oy = r.oy;
    c = rc;
  }
  c->stops = b.stops;
  c->transform = b.transform;
  return tool::handle<gool::gradient_brush>(c);
}

}  // namespace

bool make_stop_collection(ID2D1RenderTarget* target, const gool::gradient_brush& g,
                          sys::com_ptr<ID2D1GradientStopCollection>& out) {
  std::vector<D2D1_GRADIENT_STOP> stops;
  for (const gool::color_stop& s : g.stops) stops.push_back({s.effective_position(), color_of(s.color)});
  if (stops.empty()) stops.push_back({0, {0, 0, 0, 1}});  // no stops: one opaque black
  return SUCCEEDED(target->CreateGradientStopCollection(stops.data(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                                        D2D1_EXTEND_MODE_CLAMP, out.put())) &&
         out;
}

sys::com_ptr<ID2D1Brush>& gradient_cache::lookup(const gool::gradient_brush& key, bool& added) {
  uint32_t h = key.hash();
  tool::array<entry>& bucket = buckets_[h % bucket_count];
  for (const entry& e : bucket)
    if (e.hash == h && e.key->equals(key)) {
      added = false;
      return values_[e.index];
    }
  added = true;
  int index = values_.length();
  values_.push(sys::com_ptr<ID2D1Brush>());
  bucket.push(entry{h, copy_of(key), index});
  return values_[index];
}

void gradient_cache::evict_oldest() {
  for (tool::array<entry>& bucket : buckets_)
    for (int i = bucket.length() - 1; i >= 0; --i) {
      if (bucket[i].index == 0)
        bucket.remove(i);
      else
        --bucket[i].index;
    }
  values_.remove(0);
}

bool gradient_cache::finish(const gool::gradient_brush& key, bool added, sys::com_ptr<ID2D1Brush>& slot,
                            sys::com_ptr<ID2D1Brush>& out) {
  out = slot;
  if (!added) return bool(out);
  if (!out) return false;
  if (values_.length() > capacity) {
    evict_oldest();
    bool again = false;
    lookup(key, again) = out;
  }
  return true;
}

bool gradient_cache::linear(ID2D1RenderTarget* target, const gool::linear_brush& key,
                            sys::com_ptr<ID2D1Brush>& out) {
  bool added = false;
  sys::com_ptr<ID2D1Brush>& slot = lookup(key, added);
  if (added && target) {
    sys::com_ptr<ID2D1GradientStopCollection> stops;
    sys::com_ptr<ID2D1LinearGradientBrush> brush;
    D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES p{{key.x1, key.y1}, {key.x2, key.y2}};
    if (make_stop_collection(target, key, stops) &&
        SUCCEEDED(target->CreateLinearGradientBrush(&p, nullptr, stops.get(), brush.put())))
      slot = brush.get();
  }
  return finish(key, added, slot, out);
}

bool gradient_cache::radial(ID2D1RenderTarget* target, const gool::radial_brush& key,
                            sys::com_ptr<ID2D1Brush>& out) {
  bool added = false;
  sys::com_ptr<ID2D1Brush>& slot = lookup(key, added);
  if (added && target) {
    sys::com_ptr<ID2D1GradientStopCollection> stops;
    sys::com_ptr<ID2D1RadialGradientBrush> brush;
    D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES p{{key.cx, key.cy}, {key.ox, key.oy}, key.rx, key.ry};
    if (make_stop_collection(target, key, stops) &&
        SUCCEEDED(target->CreateRadialGradientBrush(&p, nullptr, stops.get(), brush.put())))
      slot = brush.get();
  }
  return finish(key, added, slot, out);
}

void gradient_cache::clear() {
  for (tool::array<entry>& bucket : buckets_) bucket.clear();
  values_.clear();
}

}  // namespace d2d
