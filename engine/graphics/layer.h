// A layer kept open on a drawing surface for a scope: painting opens one around an element drawn
// with opacity or filters, and closing it composes the layer onto what lies below.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "graphics/graphics.h"

namespace gool {

class layer : public tool::resource {
 public:
  layer(graphics* surface, const rect& r, uint8_t opacity, layer_filter_fn filter = nullptr)
      : surface_(surface) {
    surface_->push_layer_rect(r, opacity, std::move(filter));
  }
  ~layer() override { surface_->pop_layer(); }
  layer(const layer&) = delete;
  layer& operator=(const layer&) = delete;

 private:
  graphics* surface_;
};

}  // namespace gool
