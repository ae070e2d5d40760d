/*
 * Breaks composite drawing down into the primitives that a backend overrides, and keeps the clip
 * stack and the registrations. Whole-image calls hand the surface to the image, which draws itself
 * on it; nine-grid parts go through tiling or draw_image_part and end there too. Shapes become
 * polygons or paths drawn with the current fill and stroke, so those must be set beforehand. Clip
 * nodes belong to the callers and must be popped in reverse order of pushing.
 */
#include "graphics/graphics.h"
#include "graphics/text_layout.h"

#include <atomic>
#include <cmath>
#include "graphics/brush.h"
#include "graphics/image/image.h"
#include "graphics/image/pixels.h"
#include "graphics/path.h"

namespace gool {

namespace {
std::atomic<int32_t> surface_serials{0};
}

// The atomic increment gives surfaces made on different threads different numbers, starting at 1.
graphics::graphics(bool transparent) : transparent_(transparent), serial_(++surface_serials) {}

// Finds an empty list when before_delete has already run.
graphics::~graphics() { clear_registrations(); }

// Layers must be closed here and not in the destructor, where the backend's pop_layer no longer
// exists. The loop relies on pop_layer moving current_layer toward null.
void graphics::before_delete() {
  while (current_layer()) pop_layer();
  clear_registrations();
}

// The callback is held by a handle but the owner by a plain pointer, so the owner must stay alive
// until the entry is unhooked. A null owner is skipped then.
void graphics::add_registration(registration_owner* owner, tool::resource* callback) {
  registrations_.push(registration{owner, callback});
}

void graphics::clear_registrations() {
  // Take the list first: an owner's unhook may call back into the surface.
  tool::array<registration> entries = registrations_;
  // A nested call during an unhook finds this empty list, so no entry is unhooked twice; an entry
  // added meanwhile waits here for the next call.
  registrations_ = tool::array<registration>();
  for (registration& r : entries)
    if (r.owner) r.owner->unhook(this, r.callback);
}

// The node must stay alive at its address until the matching pop. A clip of (0,0,100,100) pushed
// with (50,50,200,80) becomes (50,50,100,80).
bool graphics::push_clip_rect(const rect& r, clip_node* node) {
  node->saved = clip_;
  node->next = clip_stack_;
  clip_stack_ = node;
  clip_ = clip_ & r;
  return true;
}

// Rounds outward so partly covered edge pixels stay inside: 10.2 to 20.5 becomes 10 to 21. The
// qualified call skips a backend's own push_clip_rect and does only the bookkeeping.
bool graphics::push_clip_shape(const rectf& b, clip_node* node) {
  rect r(int32_t(std::floor(b.left)), int32_t(std::floor(b.top)), int32_t(std::ceil(b.right)),
         int32_t(std::ceil(b.bottom)));
  return graphics::push_clip_rect(r, node);
}

// Restores the saved rectangle because an intersection cannot be undone. An empty stack is left
// alone.
void graphics::pop_clip() {
  if (!clip_stack_) return;
  clip_ = clip_stack_->saved;
  clip_stack_ = clip_stack_->next;
}

void graphics::tile_image(image* img, const rect& dst, point offset) {
  gool::size s = img->size();
  tile_image_part(img, dst, rect(0, 0, s.x, s.y), offset, gool::size());
}

// The offset is the caller's own variable and comes back moved when it was positive; tile_image
// passes its copy.
void graphics::tile_image_part(image* img, const rect& dst, const rect& src, point& offset,
                               gool::size tile_size) {
  gool::size tile = src.dimension();
  if (tile_size.x > 0 && tile_size.y > 0) tile = tile_size;
  if (src.width() <= 0 || src.height() <= 0) return;
  image_part_painter_fn paint = image_part_painter(img, src);
  // First and last tiles may reach past dst; the scope trims them and pops on the early return as
  // well.
  clip_scope clip(this, dst);
  // A 1 by 1 tile over 1000 by 1000 pixels would take a million paints. The pixel is premultiplied
  // while fills take straight alpha, hence the conversion.
  if (tile.x <= 8 || tile.y <= 8) {
    argb c;
    if (img->solid_color(src, c)) {  // a small uniform tile is a plain fill
      fill_rect_color(argb_demultiply(c), dst);
      return;
    }
  }
  // With a tile of 10, an offset of 25 becomes -5, so the first tile begins before the edge and no
  // gap is left.
  if (offset.x > 0) offset.x = offset.x % tile.x - tile.x;
  if (offset.y > 0) offset.y = offset.y % tile.y - tile.y;
  // 64-bit counters can step past a dst that ends near the top of the 32-bit range.
  for (int64_t y = int64_t(dst.top) + offset.y; y < dst.bottom; y += tile.y)
    for (int64_t x = int64_t(dst.left) + offset.x; x < dst.right; x += tile.x)
      paint(rect(int32_t(x), int32_t(y), int32_t(x + tile.x), int32_t(y + tile.y)), src);
}

// The painter keeps the image alive but not the surface, so it must not outlive the surface. The
// source given here is ignored; each paint names its own.
image_part_painter_fn graphics::image_part_painter(image* img, const rect&) {
  tool::handle<image> keep(img);
  return [this, keep](const rect& dst, const rect& src) { draw_image_part(keep, dst, src, 255); };
}

// Float positions lead to the image's draw, integer ones to its draw_rect. The image must not be
// null.
void graphics::draw_image(image* img, pointf at, uint8_t opacity) {
  gool::size s = img->size();
  img->draw(this, rectf(at.x, at.y, at.x + s.x, at.y + s.y), rect(0, 0, s.x, s.y), opacity);
}

void graphics::draw_image(image* img, point at, uint8_t opacity) {
  gool::size s = img->size();
  img->draw_rect(this, rect(at, s), rect(0, 0, s.x, s.y), opacity);
}

void graphics::draw_image(image* img, const rectf& dst, uint8_t opacity) {
  gool::size s = img->size();
  img->draw(this, dst, rect(0, 0, s.x, s.y), opacity);
}

void graphics::draw_image(image* img, const rect& dst, uint8_t opacity) {
  gool::size s = img->size();
  img->draw_rect(this, dst, rect(0, 0, s.x, s.y), opacity);
}

void graphics::draw_image_part(image* img, const rect& dst, const rect& src, uint8_t opacity) {
  img->draw_rect(this, dst, src, opacity);
}

void graphics::draw_image_part(image* img, const rectf& dst, const rect& src, uint8_t opacity) {
  img->draw(this, dst, src, opacity);
}

void nine_grid_split(const rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom, rect parts[9]) {
  // With an extent of 10, margins 8 and 6 become 8 and 2, while 12 and 4 become 10 and 0. The
  // middle part is then empty.
  auto refit = [](int32_t extent, int32_t& near, int32_t& far) {
    if (int64_t(near) + far <= extent) return;
    if (near == 0)
      far = extent;
    else if (far != 0)
      far = extent - near;
    else
      near = extent;
    if (far < 0) {
      far = 0;
      near = extent;
    }
  };
  int32_t w = r.width(), h = r.height();
  refit(w, left, right);
  refit(h, top, bottom);
  int32_t xs[4] = {r.left, r.left + left, r.left + w - right, r.left + w};
  int32_t ys[4] = {r.top, r.top + top, r.top + h - bottom, r.top + h};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) parts[row * 3 + col] = rect(xs[col], ys[row], xs[col + 1], ys[row + 1]);
}

void graphics::draw_nine_grid(image* img, const rect& dst, const nine_grid& g, rect src) {
  if (src.empty()) {
    gool::size s = img->size();
    src = rect(0, 0, s.x, s.y);
  }
  rect sp[9], dp[9];
  // Source and target are split by the same margins but refitted separately, so corners keep their
  // scale unless one of the two is too small.
  nine_grid_split(src, g.left, g.top, g.right, g.bottom, sp);
  nine_grid_split(dst, g.left, g.top, g.right, g.bottom, dp);
  bool seams = needs_seam_cover();
  // The order must match the row * 3 + column index of nine_grid_split.
  enum { TL, T, TR, L, C, R, BL, B, BR };
  auto part = [&](int i, int32_t mode, bool horizontal_edge) {
    if (sp[i].empty() || dp[i].empty()) return;
    rect d = dp[i];
    // Edges grow only along their length, to slip under the corners; the centre grows on all
    // sides, under the edges.
    if (seams) {
      if (i == C)
        d = d.inflate(1, 1, 1, 1);
      else if (horizontal_edge)
        d = d.inflate(1, 0, 1, 0);
      else
        d = d.inflate(0, 1, 0, 1);
    }
    if (mode == NINE_GRID_STRETCH) {
      draw_image_part(img, d, sp[i], 255);
      return;
    }
    point offset;
    // An edge image at least as long as its place is centred: 30 pixels in 20 gives -5, showing
    // its middle.
    if (i != C) {
      if (horizontal_edge && sp[i].width() >= dp[i].width()) offset.x = (dp[i].width() - sp[i].width()) / 2;
      if (!horizontal_edge && sp[i].height() >= dp[i].height())
        offset.y = (dp[i].height() - sp[i].height()) / 2;
    }
    tile_image_part(img, d, sp[i], offset, gool::size());
  };
  part(C, g.centre_mode, false);
  part(T, g.top_bottom_mode, true);
  part(L, g.left_right_mode, false);
  part(R, g.left_right_mode, false);
  part(B, g.top_bottom_mode, true);
  // Corners come last and at their exact size, covering the overlap of the enlarged edges.
  for (int i : {TL, TR, BL, BR})
    if (!sp[i].empty() && !dp[i].empty()) draw_image_part(img, dp[i], sp[i], 255);
}

void graphics::draw_line_with_markers(pointf start, pointf end, const line_marker& sm, const line_marker& em) {
  // Equal ends have no direction, and the division by len below would be by zero.
  if ((sm.kind == MARKER_NONE && em.kind == MARKER_NONE) || start == end) {
    line(start, end);
    return;
  }
  float dx = end.x - start.x, dy = end.y - start.y;
  float len = std::sqrt(dx * dx + dy * dy);
  pointf u{dx / len, dy / len};
  // Draws the marker at `tip` for a line arriving along `dir`, and answers the shortened end.
  auto marker = [&](const line_marker& m, pointf tip, pointf dir) -> pointf {
    if (m.kind == MARKER_ARROW) {
      // The line stops at the base so its stroke does not show beyond the tip. The width counts to
      // each side: tip (100,0), length 10 and width 4 give corners (90,4) and (90,-4).
      pointf base = tip - dir * m.length;
      pointf side = pointf(-dir.y, dir.x) * m.width;
      pointf tri[3] = {base + side, tip, base - side};
      polygon(tool::slice<pointf>(tri, 3), false, true);
      return base;
    }
    if (m.kind == MARKER_CIRCLE) {
      ellipse(tip, sizef(m.width, m.length), false, true);
      return tip - dir * (m.length / 2);
    }
    return tip;
  };
  // Both markers use the direction of the original line; the start marker points the opposite way.
  end = marker(em, end, u);
  start = marker(sm, start, pointf(-u.x, -u.y));
  line(start, end);
}

void graphics::arc(pointf centre, sizef radii, float start, float sweep, bool stroke, bool fill) {
  tool::handle<path> p = create_path();
  if (!p) return;
  p->add_arc(centre, radii, start, sweep);
  draw_path(p, stroke, fill);
}

void graphics::star(pointf c, sizef r2, sizef r1, float start, int rays, bool stroke, bool fill) {
  if (rays <= 0) return;
  // A full turn holds two points per ray: 5 rays give 10 points, 36 degrees apart, alternating
  // between r1 and r2.
  float step = float(3.14159265358979323846 / rays);
  tool::array<pointf> points;
  float a = start;
  for (int i = 0; i < rays; ++i) {
    points.push(pointf(c.x + r1.x * std::cos(a), c.y + r1.y * std::sin(a)));
    a += step;
    points.push(pointf(c.x + r2.x * std::cos(a), c.y + r2.y * std::sin(a)));
    a += step;
  }
  polygon(points(), stroke, fill);
}

void graphics::rounded_rect(pointf o, sizef s, sizef tl, sizef tr, sizef br, sizef bl, bool stroke, bool fill) {
  // The CSS rule: radii that overlap along a side shrink all together by one factor.
  float f = 1;
  // A width of 100 with radii 80 and 120 gives 0.5, so they become 40 and 60. Square corners on a
  // side sum to 0 and are skipped.
  auto limit = [&f](float extent, float a, float b) {
    float sum = a + b;
    if (sum != 0 && extent / sum < f) f = extent / sum;
  };
  limit(s.x, tl.x, tr.x);
  limit(s.x, br.x, bl.x);
  limit(s.y, tl.y, bl.y);
  limit(s.y, tr.y, br.y);
  if (f < 1) {
    for (sizef* r : {&tl, &tr, &br, &bl}) {
      r->x *= f;
      r->y *= f;
    }
  }
  tool::handle<path> p = create_path();
  if (!p) return;
  p->add_rounded_rect(o, s, tl, tr, br, bl);
  draw_path(p, stroke, fill);
}

// No brush means a fully transparent fill, not the previous one; from_value(0) is needed because a
// default argb is opaque.
void graphics::set_fill_brush(const brush* b) {
  if (!b)
    set_fill_color(argb::from_value(0));
  else
    b->fill_on(this);
}

// Without a brush, width, caps, join and dashes stay as they were. With one, dashes are reset to
// solid, so a dash pattern must be set after this call.
void graphics::set_stroke_brush(const brush* b, float width, int32_t cap, int32_t join, float miter_limit) {
  if (!b) {
    set_stroke_color(argb::from_value(0));
    return;
  }
  b->stroke_on(this);
  set_stroke_width(width);
  set_line_cap(cap);
  set_line_join(join, miter_limit);
  set_dash_style(DASH_SOLID);
}

float graphics::to_device_length(float world) const {
  pointf a = to_device(pointf(0, 0)), b = to_device(pointf(world, world));
  return std::hypot(b.x - a.x, b.y - a.y) * 0.7071068f;
}

// Under uneven scaling this is not the reciprocal of to_device_length: scales of 3 and 1 give
// about 0.75 here, not 0.45.
float graphics::to_world_length(float device) const {
  pointf a = to_world(pointf(0, 0)), b = to_world(pointf(device, device));
  return std::hypot(b.x - a.x, b.y - a.y) * 0.7071068f;
}

void graphics::draw_text_layout(text_layout* layout, pointf at, argb c) {
  if (layout) layout->draw(this, at, c.value());
}

}  // namespace gool
