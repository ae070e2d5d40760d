// The filter graph of a Direct2D filter layer: each filter function becomes one or a few Direct2D
// effects made by the layer's offscreen device context, chained from the layer's own image (what
// was painted into it). Made on the stack for one push; the layer keeps the end of the chain.
#pragma once

#include "graphics/filter_graph_builder.h"
#include "sys/d2d/d2d1_effects.h"

namespace d2d {

class d2d_filter_graph_builder : public gool::filter_graph_builder {
 public:
  d2d_filter_graph_builder(ID2D1DeviceContext* context, ID2D1Image* source)
      : context_(context), source_(source) {}

  bool blur(float radius) override;
  bool brightness(float amount) override;
  bool contrast(float amount) override;
  bool grayscale(float amount) override;
  bool hue_rotate(float angle) override;
  bool invert(float amount) override;
  bool opacity(float amount) override;
  bool saturate(float amount) override;
  bool sepia(float amount) override;
  bool drop_shadow(float x, float y, float blur, float spread, gool::argb color) override;

  // The end of the chain; null until an operation succeeded.
  ID2D1Effect* current() const { return current_.get(); }

 private:
  // The image the next effect takes: the end of the chain, or the layer's image.
  sys::com_ptr<ID2D1Image> end_of_chain() const;
  // An effect fed by the end of the chain, its first property set; null when either fails.
  sys::com_ptr<ID2D1Effect> make(REFCLSID id, UINT32 index, const void* value, UINT32 size);
  bool chain(REFCLSID id, UINT32 index, const void* value, UINT32 size);
  bool colour_matrix(const D2D1_MATRIX_5X4_F& m);

  sys::com_ptr<ID2D1DeviceContext> context_;
  sys::com_ptr<ID2D1Image> source_;
  sys::com_ptr<ID2D1Effect> current_;
};

}  // namespace d2d
