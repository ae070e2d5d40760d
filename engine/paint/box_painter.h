// What a style paints around and behind a box: the background and foreground layers (colour,
// then gradient; images come with the image layers) clipped to rounded corners, borders (one ring of
// one colour when a corner is rounded, else square sides with their own colours and dash patterns),
// outlines outside the border box, and whole styled parts that have no layout of their own.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "graphics/graphics.h"
#include "style/cascade/style.h"
#include "style/cascade/transforms.h"

namespace html {

// Lengths of an element's style in device pixels, as transforms and radii resolve them.
class paint_pixels : public pixel_resolver {
 public:
  paint_pixels(view* v, element* el) : v_(v), el_(el) {}
  float pixels(const length_triple& l, bool horizontal, float base) const override;

 private:
  view* v_;
  element* el_;
};

// Corner radii in pixels, top-left, top-right, bottom-right, bottom-left.
struct box_radii {
  gool::sizef c[4];
  bool rounded = false;
};
// The style's corner radii resolved for a rectangle; rounded is false when no corner is.
box_radii resolve_radii(const style& s, view* v, element* el, const gool::rect& r);
// A colour that paints: neither the null colour nor fully transparent.
bool color_present(uint64_t c);
// The colour, or the style's text colour when it is the null colour.
gool::argb color_or_text(const style& s, uint64_t c);

bool has_background(const style& s);
// An outline style other than none.
bool has_outline(const style& s);
bool has_foreground(const style& s, const element* el);

// Background of the rectangle with rounded corners; layer-0 generated content is drawn inside it.
void paint_background(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el,
                      gool::point at);
void paint_foreground(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el);

// Borders of the border box with the given widths (left, top, right, bottom).
void paint_borders(const style& s, view* v, gool::graphics* g, const gool::rect& border_box,
                   const int32_t w[4], element* el);
void paint_square_borders(const style& s, gool::graphics* g, const gool::rect& border_box, const int32_t w[4]);
// What the outline (a glow included) covers around the border box, the box itself included.
gool::rect outline_area(const style& s, view* v, element* el, const gool::rect& border_box);
// The outline around the border box.
void paint_outline(const style& s, view* v, gool::graphics* g, const gool::rect& border_box, element* el);

// A complete box (background, borders, foreground) for a style alone: scrollbar parts and the like.
void paint_styled_part(const style& s, view* v, gool::graphics* g, const gool::rect& border_box, element* el);

// The dash and period of a dotted (2) or dashed (3) side of width w; false for other styles.
bool dash_pattern(int32_t border_style, int32_t w, int32_t& dash, int32_t& period);

}  // namespace html
