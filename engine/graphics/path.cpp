#include "graphics/path.h"

#include <algorithm>
#include <cmath>

namespace gool {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double half_pi = pi / 2;
}  // namespace

void path::add_polygon_with_hole(tool::slice<pointf> outer, tool::slice<pointf> inner) {
  set_even_odd(true);
  add_polygon(outer, true);
  add_polygon(inner, true);
}

void path::add_rect(const rectf& r) {
  start_figure({r.left, r.top}, true);
  line_to({r.right, r.top}, false);
  line_to({r.right, r.bottom}, false);
  line_to({r.left, r.bottom}, false);
  close_figure();
}

void path::add_rounded_rect(pointf o, sizef s, sizef tl, sizef tr, sizef br, sizef bl) {
  float l = o.x, t = o.y, r = o.x + s.x, b = o.y + s.y;
  start_figure({l + tl.x, t}, true);
  line_to({r - tr.x, t}, false);
  if (tr.x > 0 && tr.y > 0) arc_segment({r - tr.x, t + tr.y}, tr, float(-half_pi), float(half_pi));
  line_to({r, b - br.y}, false);
  if (br.x > 0 && br.y > 0) arc_segment({r - br.x, b - br.y}, br, 0, float(half_pi));
  line_to({l + bl.x, b}, false);
  if (bl.x > 0 && bl.y > 0) arc_segment({l + bl.x, b - bl.y}, bl, float(half_pi), float(half_pi));
  line_to({l, t + tl.y}, false);
  if (tl.x > 0 && tl.y > 0) arc_segment({l + tl.x, t + tl.y}, tl, float(pi), float(half_pi));
  close_figure();
}

void path::hline_to(float x, bool relative) {
  if (relative)
    line_to({x, 0}, true);
  else
    line_to({x, current_point().y}, false);
}

void path::vline_to(float y, bool relative) {
  if (relative)
    line_to({0, y}, true);
  else
    line_to({current_point().x, y}, false);
}

void path::add_arc(pointf c, sizef radii, float start, float sweep) {
  pointf first{c.x + radii.x * std::cos(start), c.y + radii.y * std::sin(start)};
  if (has_open_figure())
    line_to(first, false);
  else
    move_to(first, false);
  int n = int(std::fabs(sweep) / half_pi);
  float quarter = float(sweep < 0 ? -half_pi : half_pi);
  float a = start;
  for (int i = 0; i < std::min(n, 4); ++i) {
    arc_segment(c, radii, a, quarter);
    a += quarter;
  }
  // The remainder keeps the sweep's sign; past a full turn it is what exceeds the n quarters.
  arc_segment(c, radii, a, float(sweep - n * double(quarter)));
}

void path::arc_to(pointf p1, pointf p2, float radius) {
  if (no_open_figure()) start_figure({0, 0}, true);
  pointf p0 = current_point();
  if (p0 == p1 || p1 == p2 || radius == 0) {
    line_to(p1, false);
    return;
  }
  double ax = p0.x - p1.x, ay = p0.y - p1.y;  // leg toward the current point
  double bx = p2.x - p1.x, by = p2.y - p1.y;  // leg toward the end
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  double cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
  if (cosine == -1) {  // the legs are one straight line
    line_to(p1, false);
    return;
  }
  if (cosine == 1) {  // the end folds back onto the first leg: no tangent circle
    line_to({float(p0.x + 65535 * ax / la), float(p0.y + 65535 * ay / la)}, false);
    return;
  }
  double angle = std::acos(cosine);
  double t = radius / std::tan(angle / 2);
  double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
  pointf t1{float(p1.x + t * ux), float(p1.y + t * uy)};
  pointf t2{float(p1.x + t * vx), float(p1.y + t * vy)};
  // The centre lies along the bisector, at radius / sin(angle / 2) from the corner.
  double bxs = ux + vx, bys = uy + vy, bl = std::hypot(bxs, bys);
  double d = radius / std::sin(angle / 2);
  pointf centre{float(p1.x + d * bxs / bl), float(p1.y + d * bys / bl)};
  line_to(t1, false);
  auto norm = [](double a) {
    a = std::fmod(a, 2 * pi);
    return a < 0 ? a + 2 * pi : a;
  };
  double a0 = norm(std::atan2(t1.y - centre.y, t1.x - centre.x));
  double a1 = norm(std::atan2(t2.y - centre.y, t2.x - centre.x));
  double sweep = a1 - a0;
  if (sweep > pi) sweep -= 2 * pi;
  if (sweep < -pi) sweep += 2 * pi;
  arc_segment(centre, {radius, radius}, float(a0), float(sweep));
}

double path::signed_angle(double ux, double uy, double vx, double vy) {
  double len = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
  double c = len > 0 ? std::clamp((ux * vx + uy * vy) / len, -1.0, 1.0) : 1.0;
  double a = std::acos(c);
  return uy * vx > ux * vy ? -a : a;
}

void path::elliptic_arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
  pointf p0 = current_point();
  if (relative) end = end + p0;
  double rx = std::fabs(radii.x), ry = std::fabs(radii.y);
  if ((std::fabs(end.x - p0.x) < 1e-6 && std::fabs(end.y - p0.y) < 1e-6) || rx < 1e-6 || ry < 1e-6) {
    line_to(end, false);
    return;
  }
  double cs = std::cos(rotation), sn = std::sin(rotation);
  // Step 1: the start point in the ellipse's frame, centred between the ends.
  double hx = (p0.x - end.x) / 2, hy = (p0.y - end.y) / 2;
  double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
  // Radii too small for the chord grow until the arc passes through both points.
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  // An end exactly one diameter away along an axis leaves both arcs as halves; the sweep then picks.
  bool on_axis = (std::fabs(std::fabs(x1) - rx) < 1e-6 && std::fabs(y1) < 1e-6) ||
                 (std::fabs(std::fabs(y1) - ry) < 1e-6 && std::fabs(x1) < 1e-6);
  if (on_axis && !sweep) large_arc = true;
  // Step 2: the centre in the ellipse's frame.
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coef = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
  if (large_arc == sweep) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  // Step 3: the centre in user space.
  double cx = cs * cxp - sn * cyp + (p0.x + end.x) / 2;
  double cy = sn * cxp + cs * cyp + (p0.y + end.y) / 2;
  // Step 4: start angle and sweep.
  double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry, vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  double theta = signed_angle(1, 0, ux, uy);
  double delta = signed_angle(ux, uy, vx, vy);
  if (!sweep && delta > 0) delta -= 2 * pi;
  if (sweep && delta < 0) delta += 2 * pi;
  if (large_arc && std::fabs(delta) < pi) delta += delta > 0 ? -2 * pi : 2 * pi;
  // Cubic segments of equal angle, each arm (4/3) tan(s/4) of the radius.
  int count = int(1 + std::fabs(delta) / half_pi);
  double s = delta / count;
  double arm = 4.0 / 3.0 * std::tan(s / 4);
  auto on_ellipse = [&](double a, double& x, double& y, double& dx, double& dy) {
    double ca = std::cos(a), sa = std::sin(a);
    x = cx + rx * ca * cs - ry * sa * sn;
    y = cy + rx * ca * sn + ry * sa * cs;
    dx = -rx * sa * cs - ry * ca * sn;  // derivative by the angle
    dy = -rx * sa * sn + ry * ca * cs;
  };
  double a = theta;
  for (int i = 0; i < count; ++i) {
    double x0, y0, dx0, dy0, x3, y3, dx3, dy3;
    on_ellipse(a, x0, y0, dx0, dy0);
    on_ellipse(a + s, x3, y3, dx3, dy3);
    pointf c1{float(x0 + arm * dx0), float(y0 + arm * dy0)};
    pointf c2{float(x3 - arm * dx3), float(y3 - arm * dy3)};
    pointf e = i == count - 1 ? end : pointf{float(x3), float(y3)};
    cubic_to(e, c1, c2, false);
    a += s;
  }
}

}  // namespace gool
