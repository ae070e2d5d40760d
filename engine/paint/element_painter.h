// Painting of element boxes. element_draw is the one entry that puts an element and everything
// below it on a drawing surface: the view calls it for its root element, the child painters for
// every child, and painting itself for generated content and positioned children. It decides
// whether the element is drawn at all, publishes the drawing context on the surface, applies
// opacity and transforms, and runs the element's layers in a fixed order: background (with its
// negative z-index positioned descendants first), border, content (the layout children), foreground,
// then the outline pass over the subtree and the positioned children by z-index.
//
// Every operation takes the view, the surface and a point: the top-left corner of the element's box
// (layout_data x/y/width/height) in surface coordinates. The operations live in element_painter.cpp
// (the pipeline and the layers) and children_painter.cpp (layout children, positioned children,
// outlines).
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "graphics/graphics.h"

namespace html {

class style;

// Bits of element::flags painting reads and writes.
enum paint_flag_bits : uint32_t {
  FLAG_NO_LAYOUT = 0x100000,
  FLAG_PAINTED = 0x1000000,  // set once the element was drawn
  FLAG_HOST_BACKGROUND = 0x8000000,
  FLAG_HOST_CONTENT = 0x10000000,
  FLAG_HOST_FOREGROUND = 0x20000000,
  FLAG_HOST_OUTLINE = 0x40000000,
};
// Bits of element::flags2.
enum paint_flag2_bits : uint32_t {
  FLAG2_CONTROL_DRAWS = 0x20,
  FLAG2_BEFORE_PREPARED = 0x80,
  FLAG2_AFTER_PREPARED = 0x100,
};

// Draws the whole element at `at` (the top-left corner of its box on the surface).
void element_draw(element* el, view* v, gool::graphics* g, gool::point at,
                  bool allow_animation_painting = true);

// The element's layers in their order (background, border, content, scrollbars, foreground), each
// offered first to the element's controls. With `allow_control_painting`, a control marked to paint
// the element's content itself (FLAG2_CONTROL_DRAWS) is asked first and may take it all.
void draw_content_with_handlers(element* el, view* v, gool::graphics* g, gool::point at,
                                bool allow_control_painting = true);

// The element's layers, as the pipeline runs them.
void element_draw_background(element* el, view* v, gool::graphics* g, gool::point at);
void element_draw_border(element* el, view* v, gool::graphics* g, gool::point at);
// An editor passes what it selected, painted with the element's text.
struct selection_marks;
void element_draw_content(element* el, view* v, gool::graphics* g, gool::point at, bool clip,
                          const selection_marks* marks = nullptr);
void element_draw_foreground(element* el, view* v, gool::graphics* g, gool::point at);
// The floats placed in the element's float context, drawn over its own layers.
void draw_floats(element* el, view* v, gool::graphics* g, gool::point at);
void element_draw_outline(element* el, view* v, gool::graphics* g, gool::point at);
// The outline pass: own outline, then (recursing) the outlines of the in-flow descendants.
void element_draw_outlines(element* el, view* v, gool::graphics* g, gool::point at, bool recurse,
                           bool own_outline, bool apply_transform);
// Generated content (before, after) whose z-index (undefined read as -1) equals the layer.
void element_draw_generated(element* el, view* v, gool::graphics* g, gool::point at, int32_t layer);

// The element's transform about its transform origin, for its box at `at`; false without a list.
bool element_transform_matrix(element* el, view* v, gool::matrix& m, gool::point at);

// Layout children: every child whose paint box meets the clip area, and the same with culling by
// vertical order (children of block flows are sorted top to bottom).
void draw_children(element* el, view* v, gool::graphics* g, gool::point at, bool clip);
void draw_children_culled(element* el, view* v, gool::graphics* g, gool::point at, bool clip);
// A positioned descendant and its box position on the surface.
struct stacked_child {
  element* el = nullptr;
  gool::point at;
  int32_t z = 0;
};
// The positioned descendants stacked on the element with its box at `at`, in paint order: those
// below its background (negative z-index), then the rest (children without a z-index in list order,
// then z-index 0 and above in z order, gathered through positioned children without a z-index).
// A null list skips its pass.
void stacking_order(element* el, view* v, gool::point at, tool::array<stacked_child>* below,
                    tool::array<stacked_child>* above);
// Positioned descendants stacked on this element: the negative z-index pass (before the background)
// or the rest (children without a z-index in list order, then z-index 0 and above in z order).
void draw_positioned_children(element* el, view* v, gool::graphics* g, gool::point at, bool negative);
// The border box, its outer shadows and the content that overflows it, for the box at `at`.
gool::rect paint_box_of(element* el, view* v, gool::point at);
// The area children may paint in, in the element's box coordinates.
gool::rect paint_clip_area(element* el, view* v);

// Geometry of an element's boxes for a box at `at`.
struct element_boxes {
  gool::rect content, padding, border, margin;
  int32_t borders[4] = {};  // painted border widths: left, top, right, bottom
};
element_boxes boxes_of(const element* el, gool::point at);

// The element clips its overflow (the larger of overflow-x and overflow-y is above visible).
bool clips_overflow(const style& s);

}  // namespace html
