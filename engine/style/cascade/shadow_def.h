// One shadow of a "text-shadow" or "box-shadow" value; several shadows chain through `next`.
// no_shadow() is the process-wide definition that stands for "inherit" (and for no shadow).
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "style/values/length_triple.h"

namespace html {

class shadow_def : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(shadow_def, tool::resource)
  tool::chars class_name() const override { return tool::chars("shadow_def", 10); }

  int32_t inset = 255;  // 1 inset; 255 when "inset" was not given
  length_triple x, y, blur, spread;
  uint64_t color = 0x8000000000000000ull;
  tool::handle<shadow_def> next;

  // Compares the inset words (-1 and 255 fold to 0) along the chains; the chains must end together.
  // Offsets, blur, spread and colour take no part (see shadows_equal).
  virtual bool equal(const shadow_def& other) const;
};

// The shared definition: outer, empty lengths, undefined colour, no next. Made once; the caller
// takes a reference when it keeps it.
shadow_def* no_shadow();

// Whole chains compared item by item: inset word, the four lengths, the colour, then the next items.
bool shadows_equal(const shadow_def* a, const shadow_def* b);
// Content hash of a chain; 0 for none.
uint32_t shadow_hash(const shadow_def* s);

}  // namespace html
