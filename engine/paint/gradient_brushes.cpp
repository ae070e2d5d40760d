/*
 * Computes the geometry of gradient brushes in the coordinates of the painted rectangle and copies
 * the colour stops onto them. make_gradient_brush picks linear or radial by kind. The linear path
 * first derives a line from the given points, then lets a finite angle replace or turn it, using
 * the two gradient_line functions when there is no end point to fit. The radial path finds the
 * centre first, because its keyword sizes are measured from there to the sides and corners.
 */
#include "paint/gradient_brushes.h"
#include <algorithm>
#include <cmath>
#include "graphics/color.h"
#include "layout/layout_style.h"
#include "style/values/gradient_values.h"

namespace html {

namespace {

// Unit 0 marks a length that was not set, as opposed to a length of zero.
bool given(const length_triple& l) { return l.unit() != 0; }
bool is_percent(const length_triple& l) { return l.unit() == uint32_t(tool::length_unit::percent); }

void copy_stops(gool::gradient_brush& b, const gradient& g) {
  for (const color_stop& s : g.stops) b.add_stop(gool::color_to_argb(tool::color(s.color)), s.position);
}

// One axis of a gradient vector: the start length, the vector's extent d, the box's near edge and size.
void vector_axis(view* v, element* el, const length_triple& start, float d, int32_t near, int32_t size,
                 bool horizontal, float& a, float& b) {
  // A percentage places the vector as a whole: its own p% point lands on the p% point of the box.
  // With near = 0, size = 100, d = 40 and p = 50 the span runs from 30.5 to 70.5.
  if (is_percent(start)) {
    float p = float(std::max(start.number() / 1000, 0));
    float s = float(near) + float(size) * p / 100 - std::fabs(d) * p / 100 + 0.5f;
    // A negative extent covers the same span the other way round, so a, the start, takes the far
    // edge: d = -40 in the same box gives a = 70.5 and b = 30.5.
    if (d <= 0)
      b = s, a = s - d;
    else
      a = s, b = s + d;
    return;
  }
  // The base is the same on both axes, so a relative length resolves against this axis's size
  // whichever way horizontal points.
  a = float(to_px(v, el, start, {size, size}, horizontal)) + float(near) - 0.5f;
  b = a + d;
}

tool::handle<gool::brush> linear(view* v, element* el, const gool::rect& r, const linear_gradient& g) {
  layout_size base{r.width(), r.height()};
  gradient_line l;
  bool start = given(g.x1) && given(g.y1), end = given(g.x2) && given(g.y2);
  if (end) {
    // The second point is read as the extent of the vector from its start, not as a position in
    // the box, hence no r.left or r.top here.
    float dx = float(to_px(v, el, g.x2, base, true)), dy = float(to_px(v, el, g.y2, base, false));
    vector_axis(v, el, g.x1, dx, r.left, r.width(), true, l.x1, l.x2);
    vector_axis(v, el, g.y1, dy, r.top, r.height(), false, l.y1, l.y2);
  } else if (start) {
    l.x1 = float(to_px(v, el, g.x1, base, true) + r.left);
    l.y1 = float(to_px(v, el, g.y1, base, false) + r.top);
    float cx = float(r.left + r.right) * 0.5f + 0.5f, cy = float(r.top + r.bottom) * 0.5f + 0.5f;
    // With a start but no end, the end is the start mirrored through the centre, so the middle of
    // the gradient falls on the middle of the box.
    l.x2 = 2 * cx - l.x1;
    l.y2 = 2 * cy - l.y1;
  }
  // A non-finite angle means none was given, and the line found above stands.
  if (std::isfinite(g.angle)) {
    // With neither start coordinate given the angle alone decides, and the line computed above is
    // dropped.
    if (!given(g.x1) && !given(g.y1)) {
      l = gradient_line_from_angle(g.angle, r);
    } else if (end) {
      // The angle turns the line about the centre of the box that the vector spans. The end lies
      // on the ellipse inscribed in that box and the start is its mirror image, so the angle sets
      // the direction and the vector only the size.
      float bw = std::fabs(l.x2 - l.x1), bh = std::fabs(l.y2 - l.y1);
      float cx = std::min(l.x1, l.x2) + bw * 0.5f + 0.5f, cy = std::min(l.y1, l.y2) + bh * 0.5f + 0.5f;
      l.x2 = std::cos(g.angle) * bw * 0.5f + cx;
      l.y2 = std::sin(g.angle) * bh * 0.5f + cy;
      l.x1 = 2 * cx - l.x2;
      l.y1 = 2 * cy - l.y2;
    } else {
      l = gradient_line_from_point(g.angle, gool::to_rectf(r), gool::pointf(l.x1, l.y1));
    }
  }
  tool::handle<gool::linear_brush> b = new gool::linear_brush(l.x1, l.y1, l.x2, l.y2);
  copy_stops(*b, g);
  return b.ptr();
}

tool::handle<gool::brush> radial(view* v, element* el, const gool::rect& r, const radial_gradient& g) {
  layout_size base{r.width(), r.height()};
  // A centre not given is the middle of the box.
  length_triple half = length_triple::make(50, uint32_t(tool::length_unit::percent));
  float cx = float(to_px(v, el, given(g.cx) ? g.cx : half, base, true) + r.left) - 0.5f;
  float cy = float(to_px(v, el, given(g.cy) ? g.cy : half, base, false) + r.top) - 0.5f;
  // Distances from the centre to the four sides, from which the keyword sizes are taken.
  float left = cx - float(r.left), right = float(r.right) - cx;
  float top = cy - float(r.top), bottom = float(r.bottom) - cy;
  float rx = 0, ry = 0;
  if (g.shape == radial_gradient::ELLIPSE) {
    if (g.size == radial_gradient::CLOSEST_SIDE || g.size == radial_gradient::CLOSEST_CORNER)
      rx = std::min(left, right), ry = std::min(top, bottom);
    else if (g.size == radial_gradient::FARTHEST_SIDE || g.size == radial_gradient::FARTHEST_CORNER)
      rx = std::max(left, right), ry = std::max(top, bottom);
    // Scaling both side radii by the square root of 2 keeps their ratio and brings the ellipse
    // exactly through the corner, since 1/2 + 1/2 = 1 in its equation.
    if (g.size == radial_gradient::CLOSEST_CORNER || g.size == radial_gradient::FARTHEST_CORNER)
      rx *= 1.4142135f, ry *= 1.4142135f;
  } else if (g.shape == radial_gradient::CIRCLE) {
    float sides[4] = {left, right, top, bottom};
    // Straight distances to the corners: 30 to the left and 40 to the top give 50.
    float corners[4] = {std::hypot(left, top), std::hypot(right, top), std::hypot(left, bottom),
                        std::hypot(right, bottom)};
    switch (g.size) {
      case radial_gradient::CLOSEST_SIDE:
        rx = *std::min_element(sides, sides + 4);
        break;
      case radial_gradient::CLOSEST_CORNER:
        rx = *std::min_element(corners, corners + 4);
        break;
      case radial_gradient::FARTHEST_SIDE:
        rx = *std::max_element(sides, sides + 4);
        break;
      case radial_gradient::FARTHEST_CORNER:
        rx = *std::max_element(corners, corners + 4);
        break;
      default:
        break;
    }
    ry = rx;
  } else {
    rx = float(to_px(v, el, g.rx, base, true)) - 0.5f;
    ry = float(to_px(v, el, g.ry, base, false)) - 0.5f;
  }
  tool::handle<gool::radial_brush> b = new gool::radial_brush(cx, cy, rx, ry);
  copy_stops(*b, g);
  return b.ptr();
}

}  // namespace

tool::handle<gool::brush> make_gradient_brush(view* v, element* el, const gool::rect& r, const gradient& g) {
  // The kind and the actual class must agree; on a mismatch the result is null.
  if (g.kind() == gradient::LINEAR)
    if (auto* lg = dynamic_cast<const linear_gradient*>(&g)) return linear(v, el, r, *lg);
  if (g.kind() == gradient::RADIAL)
    if (auto* rg = dynamic_cast<const radial_gradient*>(&g)) return radial(v, el, r, *rg);
  return nullptr;
}

// Projects half of the rectangle's diagonal onto the direction and lays that length on both sides
// of the centre. For a 100 by 50 rectangle at (0, 0) and angle 0 the line runs from (0, 25) to
// (100, 25).
gradient_line gradient_line_from_angle(float a, const gool::rect& r) {
  int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  float hx = float(r.right - cx), hy = float(r.bottom - cy);
  float f = std::sqrt(hx * hx + hy * hy);
  float g = std::cos(a) * f, h = std::sin(a) * f;
  if (a < 0) hx = float(r.left - cx);
  gradient_line l;
  float n = g * g + h * h;
  if (!(n > 0)) return l;  // an empty rectangle: no direction to follow
  // The length f cancels out here: after the scaling, (g, h) is the projection itself.
  float t = (g * hx + h * hy) / n;
  g *= t, h *= t;
  // A negative t means the corner lies behind the direction and the projection points backwards,
  // so the ends are swapped to keep the line running along the angle.
  if (t > 0)
    l = {float(cx) - g, float(cy) - h, float(cx) + g, float(cy) + h};
  else
    l = {float(cx) + g, float(cy) + h, float(cx) - g, float(cy) - h};
  return l;
}

gradient_line gradient_line_from_point(float a, const gool::rectf& r, gool::pointf s) {
  // Brought into one positive turn first, because the corner is chosen by quadrant: with y growing
  // downwards, the first quarter points at the bottom right.
  a = std::fmod(a, 6.2831855f);
  if (a < 0) a += 6.2831855f;
  gool::pointf corner = a < 1.5707964f   ? gool::pointf(r.right, r.bottom)
                        : a < 3.1415927f ? gool::pointf(r.left, r.bottom)
                        : a < 4.712389f  ? gool::pointf(r.left, r.top)
                                         : gool::pointf(r.right, r.top);
  float dx = corner.x - s.x, dy = corner.y - s.y;
  float f = std::sqrt(dx * dx + dy * dy);
  float g = std::cos(a) * f, h = std::sin(a) * f;
  gradient_line l{s.x, s.y, s.x, s.y};
  float n = h * h + g * g;
  if (!(n > 0)) return l;  // the start is the corner itself
  // The same projection, taken from the start point: from (0, 0) in a 100 by 50 rectangle, angle 0
  // ends at (100, 0).
  float k = (dy * h + dx * g) / n;
  l.x2 = g * k + s.x;
  l.y2 = h * k + s.y;
  return l;
}

}  // namespace html
