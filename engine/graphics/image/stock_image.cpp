/*
 * Draws named vector glyphs from shared instances, and keeps a separate cache of bitmaps made on
 * demand. id_of turns a name into an id, and stock_image_of creates the instance for that id on
 * first use. Ids from 100 up are the hollow forms, so id % 100 selects the glyph for size,
 * mirroring and drawing alike. draw takes its colours from the surface's drawing style and builds
 * an ellipse, a rectangle or a polygon fitted to the destination.
 */
#include "graphics/image/stock_image.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "graphics/ports/shape_style.h"
#include "graphics/resolution.h"

namespace gool {

namespace {

struct glyph {
  const char* solid;
  const char* hollow;
  int8_t mirror;  // id of the counterpart
  int8_t w, h;    // natural size in device-independent pixels
};

// The position in this table is the solid id, and both the mirror column and the switch in draw
// refer to it, so entries cannot be reordered alone. A glyph that is its own mirror image names
// itself.
constexpr glyph glyphs[20] = {
    {"arrow-left", "arrow-left-hollow", 1, 4, 7},
    {"arrow-right", "arrow-right-hollow", 0, 4, 7},
    {"arrow-down", "arrow-down-hollow", 2, 7, 4},
    {"arrow-up", "arrow-up-hollow", 3, 7, 4},
    {"arrow-ne", "arrow-ne-hollow", 7, 5, 5},
    {"arrow-se", "arrow-se-hollow", 6, 5, 5},
    {"arrow-sw", "arrow-sw-hollow", 5, 5, 5},
    {"arrow-nw", "arrow-nw-hollow", 4, 5, 5},
    {"arrow-n", "arrow-n-hollow", 8, 7, 4},
    {"arrow-s", "arrow-s-hollow", 9, 7, 4},
    {"arrow-w", "arrow-w-hollow", 11, 4, 7},
    {"arrow-e", "arrow-e-hollow", 10, 4, 7},
    {"checkmark", "checkmark-hollow", 12, 7, 7},
    {"cross-x", "cross-x-hollow", 13, 7, 7},
    {"disk", "circle", 14, 7, 7},
    {"block", "frame", 15, 7, 7},
    {"chevron-right", "chevron-right-hollow", 17, 6, 7},
    {"chevron-left", "chevron-left-hollow", 16, 6, 7},
    {"chevron-up", "chevron-up-hollow", 18, 7, 6},
    {"chevron-down", "chevron-down-hollow", 19, 7, 6},
};

const char* name_of(int32_t id) { return id >= 100 ? glyphs[id - 100].hollow : glyphs[id].solid; }

bool valid_id(int32_t id) { return (id >= 0 && id < 20) || (id >= 100 && id < 120); }

// The length test covers the table's range, from "disk" (4) to "chevron-right-hollow" (20); a
// longer new name needs a wider test. The -1 becomes null in stock_image_of.
int32_t id_of(tool::chars name) {
  if (name.length < 4 || name.length > 20) return -1;
  for (int32_t i = 0; i < 20; ++i) {
    if (name == tool::chars(glyphs[i].solid)) return i;
    if (name == tool::chars(glyphs[i].hollow)) return i + stock_image::hollow;
  }
  return -1;
}

std::mutex& instances_lock() {
  static std::mutex m;
  return m;
}
// One shared instance per id, released at exit.
tool::handle<stock_image>* instances() {
  static tool::handle<stock_image> shared[200];
  return shared;
}

}  // namespace

stock_image::stock_image(int32_t id) : id_(id) { url = tool::string::format("stock:%s", name_of(id)); }

tool::handle<stock_image> stock_image_of(int32_t id) {
  if (!valid_id(id)) return nullptr;
  // Held over both the test and the creation, so two threads asking for the same id get the same
  // instance.
  std::lock_guard<std::mutex> g(instances_lock());
  tool::handle<stock_image>& slot = instances()[id];
  if (!slot) slot = new stock_image(id);
  return slot;
}

tool::handle<stock_image> get_stock_image(tool::chars name) { return stock_image_of(id_of(name)); }

// Scales from 96 dpi and drops the fraction: at 144 dpi a 4 x 7 arrow becomes 6 x 10, from 10.5.
gool::size stock_image::size() const {
  const glyph& g = glyphs[id_ % 100];
  gool::size dpi = default_resolution_provider().resolution();
  return {int32_t(g.w * dpi.x / 96), int32_t(g.h * dpi.y / 96)};
}

tool::handle<image> stock_image::mirrored() {
  int32_t counterpart = glyphs[id_ % 100].mirror;
  if (counterpart == id_ % 100) return this;
  return stock_image_of(counterpart + (id_ >= hollow ? hollow : 0)).ptr();
}

void stock_image::draw(graphics* g, const rectf& dst, const rect&, uint8_t opacity) {
  shape_styler* styler = get_shape_styler();
  if (!g->drawing_style || !styler) return;
  bool solid = id_ < hollow;
  state_scope state(g);
  float s = styler->apply_shape_style(g, g->drawing_style, sizef(dst.width(), dst.height()), solid, opacity, 1);
  // The outline moves in by half of s on each side, leaving room for a line s wide centred on it:
  // with s = 2, a box from 0 to 10 gives 1 to 9.
  float hs = s / 2;
  float L = dst.left + hs, T = dst.top + hs, R = dst.right - hs, B = dst.bottom - hs;
  float cx = (L + R) / 2, cy = (T + B) / 2;
  float W = dst.right - dst.left;
  int32_t shape = id_ % 100;
  if (shape == 14) {
    g->ellipse(pointf(cx, cy), sizef((R - L) / 2, (B - T) / 2), true, true);
    return;
  }
  if (shape == 15) {
    g->rectangle(pointf(L, T), sizef(R - L, B - T), true, true);
    return;
  }
  tool::array<pointf> pts;
  auto grid = [&](float ox, float oy, float u, std::initializer_list<float> coords) {
    for (auto it = coords.begin(); it != coords.end(); it += 2)
      pts.push(pointf(ox + it[0] * u, oy + it[1] * u));
  };
  // Grid step in whole units, at least 1, taken from the width alone: for W = 14, unit(6, 0) is
  // floor(14 / 6) = 2.
  auto unit = [W](int div, int minus) { return std::max(1.f, std::floor((W - float(minus)) / float(div))); };
  switch (shape) {
    // The plain triangles use the inset edges, while the grid shapes further down start from dst
    // itself.
    case 0:
    case 10:
      pts = {pointf(L, cy), pointf(R, T), pointf(R, B)};
      break;
    case 1:
    case 11:
      pts = {pointf(L, T), pointf(R, cy), pointf(L, B)};
      break;
    case 2:
    case 9:
      pts = {pointf(L, T), pointf(R, T), pointf(cx, B)};
      break;
    case 3:
    case 8:
      pts = {pointf(cx, T), pointf(R, B), pointf(L, B)};
      break;
    case 4:
      pts = {pointf(L, T), pointf(R, T), pointf(R, B)};
      break;
    case 5:
      pts = {pointf(R, T), pointf(R, B), pointf(L, B)};
      break;
    case 6:
      pts = {pointf(L, T), pointf(R, B), pointf(L, B)};
      break;
    case 7:
      pts = {pointf(L, T), pointf(R, T), pointf(L, B)};
      break;
    case 12:
      grid(dst.left, dst.top - 1, unit(3, 1), {0, 1, 0, 2, 1, 3, 3, 1, 3, 0, 1, 2});
      break;
    case 13:
      grid(dst.left, dst.top, unit(6, 0),
           {1, 0, 3, 2, 5, 0, 6, 1, 4, 3, 6, 5, 5, 6, 3, 4, 1, 6, 0, 5, 2, 3, 0, 1});
      break;
    case 16:
      grid(dst.left, dst.top, unit(5, 0), {1, 0, 4, 3, 1, 6, 0, 5, 2, 3, 0, 1});
      break;
    case 17:
      grid(dst.left, dst.top, unit(5, 0), {3, 0, 0, 3, 3, 6, 4, 5, 2, 3, 4, 1});
      break;
    case 18:
      grid(dst.left, dst.top, unit(6, 0), {0, 3, 3, 0, 6, 3, 5, 4, 3, 2, 1, 4});
      break;
    case 19:
      grid(dst.left, dst.top, unit(6, 0), {1, 0, 3, 2, 5, 0, 6, 1, 3, 4, 0, 1});
      break;
  }
  tool::handle<path> p = g->create_path();
  if (!p) return;
  p->add_polygon(pts(), true);
  g->draw_path(p, true, solid);
}

tool::handle<bitmap> bitmap_list::get(const tool::ustring& key, bool flag) {
  tool::critical_section::guard g(lock_);
  // Read before get_index, which may add the key: with 5 entries, a new key gets index 5 and is
  // filled in, while a known one has a lower index. The flag therefore counts just for the call
  // that makes the bitmap.
  int before = map_.size();
  int index = map_.get_index(key, true);
  if (index < 0) return nullptr;
  if (index >= before) {
    // make_bitmap may be slow (shell icons) but runs once per key; the value array can move
    // meanwhile only through this same lock.
    tool::handle<bitmap> made = make_bitmap(key, flag);
    map_[index] = made;
  }
  return map_[index];
}

}  // namespace gool
