#include "paint/shadow_painter.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "graphics/image/pixels.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "style/cascade/shadow_def.h"

namespace html {

bool operator==(const box_shadow_params& a, const box_shadow_params& b) {
  if (a.inset != b.inset || a.x != b.x || a.y != b.y || a.blur != b.blur || a.spread != b.spread ||
      a.color != b.color || a.width != b.width || a.height != b.height)
    return false;
  for (int i = 0; i < 4; ++i)
    if (a.radii[i].x != b.radii[i].x || a.radii[i].y != b.radii[i].y || a.borders[i] != b.borders[i])
      return false;
  return true;
}

namespace {

// A rectangle with elliptic corners (top-left, top-right, bottom-right, bottom-left).
struct rounded_box {
  float l, t, r, b;
  gool::sizef c[4];
  bool contains(float x, float y) const {
    if (x < l || x >= r || y < t || y >= b) return false;
    auto inside = [&](float cx, float cy, const gool::sizef& k) {
      float dx = (x - cx) / k.x, dy = (y - cy) / k.y;
      return dx * dx + dy * dy <= 1;
    };
    if (c[0].x > 0 && c[0].y > 0 && x < l + c[0].x && y < t + c[0].y)
      return inside(l + c[0].x, t + c[0].y, c[0]);
    if (c[1].x > 0 && c[1].y > 0 && x > r - c[1].x && y < t + c[1].y)
      return inside(r - c[1].x, t + c[1].y, c[1]);
    if (c[2].x > 0 && c[2].y > 0 && x > r - c[2].x && y > b - c[2].y)
      return inside(r - c[2].x, b - c[2].y, c[2]);
    if (c[3].x > 0 && c[3].y > 0 && x < l + c[3].x && y > b - c[3].y)
      return inside(l + c[3].x, b - c[3].y, c[3]);
    return true;
  }
  // Coverage of the pixel at (x, y), 0..255: whole pixels away from the corners are answered at
  // once, the others from 4 x 4 samples.
  uint8_t coverage(int32_t x, int32_t y) const {
    float fx = float(x), fy = float(y);
    if (fx + 1 <= l || fx >= r || fy + 1 <= t || fy >= b) return 0;
    float inner_l = l + std::max(c[0].x, c[3].x), inner_r = r - std::max(c[1].x, c[2].x);
    float inner_t = t + std::max(c[0].y, c[1].y), inner_b = b - std::max(c[2].y, c[3].y);
    bool whole = fx >= l && fx + 1 <= r && fy >= t && fy + 1 <= b;
    if (whole && ((fx >= inner_l && fx + 1 <= inner_r) || (fy >= inner_t && fy + 1 <= inner_b))) return 255;
    int n = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) n += contains(fx + (float(i) + 0.5f) / 4, fy + (float(j) + 0.5f) / 4);
    return uint8_t(n * 255 / 16);
  }
};

// When two radii of one side together exceed it, all are scaled by the smallest ratio.
void fit_radii(gool::sizef c[4], float w, float h) {
  float f = 1;
  auto limit = [&](float side, float a, float b) {
    if (a + b > side && a + b > 0) f = std::min(f, side / (a + b));
  };
  limit(w, c[0].x, c[1].x);
  limit(w, c[3].x, c[2].x);
  limit(h, c[0].y, c[3].y);
  limit(h, c[1].y, c[2].y);
  if (f < 1)
    for (int i = 0; i < 4; ++i) c[i] = gool::sizef(std::floor(c[i].x * f), std::floor(c[i].y * f));
}

// The shadow's alpha factor: spread strengthens the blurred edge, a negative spread weakens it.
float alpha_factor(int32_t blur, int32_t spread, int32_t boost_from) {
  float k = std::max(float(blur), 0.25f);
  if (spread >= boost_from) return float(blur + spread) / k;
  if (spread < 0) return k / float(blur - spread);
  return 1;
}

// Coverage a (0..255) in the shadow colour, premultiplied.
gool::argb colourize(gool::argb c, uint32_t a) {
  uint32_t alpha = a >= 255 ? c.alpha : c.alpha * a / 256;
  return gool::argb(uint8_t(c.red * alpha / 255), uint8_t(c.green * alpha / 255),
                    uint8_t(c.blue * alpha / 255), uint8_t(alpha));
}

bool picture_fits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w * h <= shadow_pixel_limit && gool::bitmap_size_fits(int32_t(w), int32_t(h));
}

tool::handle<gool::shadow_bitmap> render_outer(const box_shadow_params& k, bool rounded) {
  int32_t c = std::max(k.blur + k.spread, 0);
  float factor = alpha_factor(k.blur, k.spread, 1);
  int64_t left = std::min(-c, k.x - c), top = std::min(-c, k.y - c);
  int64_t right = int64_t(k.width) + c + std::max(k.x, 0), bottom = int64_t(k.height) + c + std::max(k.y, 0);
  if (!picture_fits(right - left, bottom - top)) return nullptr;
  tool::handle<gool::shadow_bitmap> bm =
      new gool::shadow_bitmap(gool::size(int32_t(right - left), int32_t(bottom - top)));
  gool::pixel_view px = bm->view();
  if (!px.pixels) return nullptr;
  rounded_box shape{
      float(k.x - left), float(k.y - top), float(k.x - left + k.width), float(k.y - top + k.height), {}};
  rounded_box box{float(-left), float(-top), float(-left + k.width), float(-top + k.height), {}};
  if (rounded)
    for (int i = 0; i < 4; ++i) shape.c[i] = box.c[i] = k.radii[i];
  for (int32_t y = 0; y < px.height; ++y)
    for (int32_t x = 0; x < px.width; ++x) {
      uint8_t v = shape.coverage(x, y);
      px.row(y)[x] = gool::argb(v, v, v, v);
    }
  gool::stack_blur(bm, c, c);
  // The box itself covers the shadow: cut it out so that it never shows under a see-through box.
  for (int32_t y = 0; y < px.height; ++y)
    for (int32_t x = 0; x < px.width; ++x) {
      uint32_t m = box.coverage(x, y);
      uint32_t v = px.row(y)[x].red * (255 - m) / 255;
      uint32_t a = std::min(uint32_t(float(v) * factor), 255u);
      px.row(y)[x] = v == 0 ? gool::argb(0, 0, 0, 0) : colourize(k.color, a);
    }
  bm->touch();
  bm->placement = gool::point(int32_t(left), int32_t(top));
  return bm;
}

tool::handle<gool::shadow_bitmap> render_inset(const box_shadow_params& k, bool rounded) {
  int32_t c = std::max(k.blur + k.spread, 0);
  float factor = alpha_factor(k.blur, k.spread, 1);
  int32_t mx = std::max(std::abs(k.x), 1), my = std::max(std::abs(k.y), 1);
  int64_t w = int64_t(k.width) + 2 * mx, h = int64_t(k.height) + 2 * my;
  if (!picture_fits(w, h)) return nullptr;
  tool::handle<gool::shadow_bitmap> bm = new gool::shadow_bitmap(gool::size(int32_t(w), int32_t(h)));
  gool::pixel_view px = bm->view();
  if (!px.pixels) return nullptr;
  const int32_t* bw = k.borders;
  rounded_box inner{
      float(mx + bw[0]), float(my + bw[1]), float(mx + k.width - bw[2]), float(my + k.height - bw[3]), {}};
  if (rounded) {
    const int32_t side_x[4] = {bw[0], bw[2], bw[2], bw[0]}, side_y[4] = {bw[1], bw[1], bw[3], bw[3]};
    for (int i = 0; i < 4; ++i)
      inner.c[i] = gool::sizef(std::max(k.radii[i].x - float(side_x[i]), 0.f),
                               std::max(k.radii[i].y - float(side_y[i]), 0.f));
    fit_radii(inner.c, std::max(inner.r - inner.l, 0.f), std::max(inner.b - inner.t, 0.f));
  }
  std::vector<uint8_t> mask(px.count());
  for (int32_t y = 0; y < px.height; ++y)
    for (int32_t x = 0; x < px.width; ++x) {
      uint8_t v = uint8_t(255 - inner.coverage(x, y));
      mask[size_t(y) * size_t(px.width) + size_t(x)] = v;
      px.row(y)[x] = gool::argb(v, v, v, v);
    }
  gool::stack_blur(bm, c, c);
  std::vector<uint8_t> blurred(px.count());
  for (size_t i = 0; i < blurred.size(); ++i) blurred[i] = px.pixels[i].red;
  for (int32_t y = 0; y < px.height; ++y)
    for (int32_t x = 0; x < px.width; ++x) {
      size_t i = size_t(y) * size_t(px.width) + size_t(x);
      if (mask[i] == 255) {
        px.pixels[i] = gool::argb(0, 0, 0, 0);
        continue;
      }
      // The blurred frame moves by the offsets; what comes in from beyond the picture is covered.
      int32_t sx = x - k.x, sy = y - k.y;
      uint32_t v = sx < 0 || sy < 0 || sx >= px.width || sy >= px.height
                       ? 255
                       : blurred[size_t(sy) * size_t(px.width) + size_t(sx)];
      uint32_t a = (255 - mask[i]) * std::min(uint32_t(float(v) * factor), 255u) / 255;
      px.pixels[i] = a == 0 ? gool::argb(0, 0, 0, 0) : colourize(k.color, a);
    }
  bm->touch();
  bm->placement = gool::point(-mx, -my);
  return bm;
}

// Rendered pictures by key; emptied when it holds 32.
struct shadow_cache {
  std::vector<std::pair<box_shadow_params, tool::handle<gool::shadow_bitmap>>> items;
  gool::shadow_bitmap* find(const box_shadow_params& k) {
    for (auto& it : items)
      if (it.first == k) return it.second;
    return nullptr;
  }
};

// The picture of a key, rendered on a miss; null when none can be made.
tool::handle<gool::shadow_bitmap> cached_shadow(const box_shadow_params& k, bool rounded) {
  static thread_local shadow_cache cache;
  tool::handle<gool::shadow_bitmap> bm = cache.find(k);
  if (bm) return bm;
  bm = render_box_shadow(k, rounded);
  if (!bm) return nullptr;
  if (cache.items.size() >= 32) cache.items.clear();
  cache.items.emplace_back(k, bm);
  return bm;
}

int32_t shadow_px(view* v, element* el, const length_triple& l, const gool::rect& b, bool horizontal) {
  return std::clamp(to_px(v, el, l, {b.width(), b.height()}, horizontal), -shadow_reach_limit,
                    shadow_reach_limit);
}

}  // namespace

gool::rect box_shadow_area(const style& s, view* v, element* el, const gool::rect& b) {
  gool::rect area = b;
  if (!s.box_shadow || s.box_shadow.ptr() == no_shadow() || b.empty()) return area;
  for (const shadow_def* d = s.box_shadow; d; d = d->next) {
    if (d->inset != 0 && d->inset != -1 && d->inset != 255) continue;
    int32_t x = shadow_px(v, el, d->x, b, true), y = shadow_px(v, el, d->y, b, false);
    int32_t c =
        std::max(std::max(shadow_px(v, el, d->blur, b, true), 0) + shadow_px(v, el, d->spread, b, true), 0);
    area.unite(gool::rect(b.left + std::min(-c, x - c), b.top + std::min(-c, y - c),
                          b.right + c + std::max(x, 0), b.bottom + c + std::max(y, 0)));
  }
  return area;
}

tool::handle<gool::shadow_bitmap> render_box_shadow(const box_shadow_params& k, bool rounded) {
  if (k.width <= 0 || k.height <= 0 || k.color.alpha == 0) return nullptr;
  return k.inset ? render_inset(k, rounded) : render_outer(k, rounded);
}

void paint_box_shadows(const style& s, view* v, gool::graphics* g, const gool::rect& b,
                       const int32_t borders[4], element* el) {
  if (!s.box_shadow || s.box_shadow.ptr() == no_shadow() || b.empty()) return;
  box_radii rr = resolve_radii(s, v, el, b);
  for (const shadow_def* d = s.box_shadow; d; d = d->next) {
    box_shadow_params k;
    k.inset = d->inset != 0 && d->inset != -1 && d->inset != 255;
    k.x = shadow_px(v, el, d->x, b, true);
    k.y = shadow_px(v, el, d->y, b, false);
    k.blur = std::max(shadow_px(v, el, d->blur, b, true), 0);
    k.spread = shadow_px(v, el, d->spread, b, true);
    k.color = color_or_text(s, d->color);
    if (rr.rounded)
      for (int i = 0; i < 4; ++i) k.radii[i] = rr.c[i];
    k.width = b.width();
    k.height = b.height();
    if (k.inset)
      for (int i = 0; i < 4; ++i) k.borders[i] = borders[i];
    tool::handle<gool::shadow_bitmap> bm = cached_shadow(k, rr.rounded);
    if (!bm) continue;
    g->draw_image(bm, gool::point(b.left + bm->placement.x, b.top + bm->placement.y), 255);
  }
}

void paint_outline_glow(const style& s, view* v, gool::graphics* g, const gool::rect& b, element* el,
                        int32_t width, int32_t offset, gool::argb color) {
  if (b.empty() || color.alpha == 0) return;
  box_shadow_params k;
  k.blur = std::clamp(width, 0, shadow_reach_limit);
  k.spread = std::clamp(offset, -shadow_reach_limit, shadow_reach_limit);
  if (k.blur + k.spread < 1) return;
  k.color = color;
  box_radii rr = resolve_radii(s, v, el, b);
  if (rr.rounded)
    for (int i = 0; i < 4; ++i) k.radii[i] = rr.c[i];
  k.width = b.width();
  k.height = b.height();
  tool::handle<gool::shadow_bitmap> bm = cached_shadow(k, rr.rounded);
  if (bm) g->draw_image(bm, gool::point(b.left + bm->placement.x, b.top + bm->placement.y), 255);
}

}  // namespace html
