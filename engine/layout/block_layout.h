// The block container and its passes. block_class lays out flow kind 0: block-level children
// stacked top to bottom, each fitted to the container's width, with positioned children, vertical
// margin collapsing and content alignment. block_vertical_class (flow "vertical") adds the height
// pass that shares the container's height among flexible children (vertical_flow.cpp), which
// block_class borrows when its width pass found such children. null_layout_class sizes its box and
// leaves its children where they were.
#pragma once
#include <cstdint>
#include "dom/element.h"

namespace html {

class block_class : public layout_class {
 public:
  int flow_kind() const override { return 0; }
  const char* name() const override { return "block"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  // Runs in the width pass once the intrinsic widths are known, before the children are laid out
  // (tables share out their columns here).
  virtual void start_width_pass(view*, element*, int32_t /*width*/) const {}

  static const block_class* instance();
};

class block_vertical_class : public block_class {
 public:
  int flow_kind() const override { return 1; }
  const char* name() const override { return "block_vertical"; }
  int32_t layout_height(view* v, element* el, int32_t height) const override;

  static const block_vertical_class* instance();
};

class null_layout_class : public block_class {
 public:
  int flow_kind() const override { return 14; }
  const char* name() const override { return "null_layout"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;

  static const null_layout_class* instance();
};

// The height pass that distributes the container's height among its children's vertical
// margins, borders, paddings and heights.
int32_t vertical_height_pass(view* v, element* el, int32_t height);

// The gap between two children of the block flow after their vertical margins collapse, with its
// flex weight; either child may be none (the container's start or end).
struct margin_gap {
  int32_t gap = 0;
  int32_t weight = 0;
};
margin_gap collapse_vertical_margins(view* v, element* container, element* prev, element* next);

// The layout children of a block container (empty for other elements).
tool::array<tool::handle<element>>* layout_children_of(element* el);
// Displayed, not hidden: a child the passes lay out.
bool takes_part(view* v, element* child);

}  // namespace html
