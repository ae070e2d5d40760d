/*
 * Cuts named fragments out of a shared grid image and serves them as images. define_image_map
 * parses the items into cell rectangles, sorts the sources by resolution and stores the grid in
 * the document. fragment_image finds the grid by name and wraps one fragment in an image record,
 * cached in the document. A fragment holds no pixels: each call asks the grid for the source that
 * suits the current resolution and works out its rectangle from that source's size.
 */
#include "dom/image_map.h"

#include <algorithm>

#include "dom/document.h"
#include "base/utf.h"
#include "dom/document_images.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/resolution.h"

namespace html {

// ---- the map ----------------------------------------------------------------------------------

const image_map_grid::source* image_map_grid::current_source(int32_t dpi) const {
  if (sources.is_empty()) return nullptr;
  // Needs the sources in ascending order, as define_image_map leaves them. With 96 and 192 on
  // offer, 120 picks 192; when none is high enough, the last one serves.
  for (size_t i = 0; i + 1 < size_t(sources.length()); ++i)
    if (sources[i].resolution >= dpi) return &sources[i];
  return &sources.last();
}

gool::image* image_map_grid::source_image() const {
  const source* s = current_source(gool::default_resolution_provider().resolution().x);
  return s && s->rec ? s->rec->image.ptr() : nullptr;
}

gool::rect image_map_grid::fragment_rect(const tool::ustring& name, int32_t kind, gool::size source_size) const {
  if (columns <= 0 || rows <= 0) return {};
  // The size passed in is that of the untransposed source, so for a transposed fragment the axes
  // swap here and the cell rectangle swaps below.
  int32_t cell_w = kind == FRAGMENT_TRANSPOSED ? source_size.y / rows : source_size.x / columns;
  int32_t cell_h = kind == FRAGMENT_TRANSPOSED ? source_size.x / columns : source_size.y / rows;
  // A source with fewer pixels than cells along an axis gives a cell size of zero, and so no
  // rectangle.
  if (cell_w <= 0 || cell_h <= 0) return {};
  gool::rect c;
  if (!cells.find(name, c)) return {};
  // Columns are counted from the other edge. In a 4 by 2 grid on a 400 by 100 source, cell {1, 0,
  // 2, 1} is {100, 0, 200, 50} when plain, {200, 0, 300, 50} when mirrored and {0, 100, 50, 200}
  // when transposed.
  if (kind == FRAGMENT_MIRRORED) c = {columns - c.right, c.top, columns - c.left, c.bottom};
  if (kind == FRAGMENT_TRANSPOSED) c = {c.top, c.left, c.bottom, c.right};
  return {c.left * cell_w, c.top * cell_h, c.right * cell_w, c.bottom * cell_h};
}

// ---- fragments --------------------------------------------------------------------------------

gool::rect image_map_fragment::rect() const {
  gool::image* s = map ? map->source_image() : nullptr;
  if (!s) return {};
  return map->fragment_rect(name, kind, s->size());
}

tool::handle<gool::image> image_map_fragment::source_variant() const {
  gool::image* s = map ? map->source_image() : nullptr;
  if (!s) return nullptr;
  tool::handle<gool::image> v = kind == FRAGMENT_MIRRORED     ? s->mirrored()
                                : kind == FRAGMENT_TRANSPOSED ? s->transposed()
                                                              : tool::handle<gool::image>(s);
  // The filter is applied to the whole variant, not just the fragment, so the rectangle from
  // rect() still fits the result.
  if (v && filter) v = v->filtered(filter);
  return v;
}

bool image_map_fragment::has_alpha() const {
  gool::image* s = map ? map->source_image() : nullptr;
  return s && s->has_alpha();
}

tool::handle<gool::bitmap> image_map_fragment::get_bitmap(const element* for_element, gool::size s) {
  gool::image* src = map ? map->source_image() : nullptr;
  return src ? src->get_bitmap(for_element, s) : nullptr;
}

void image_map_fragment::drop_device_resources() {
  if (gool::image* s = map ? map->source_image() : nullptr) s->drop_device_resources();
}

bool image_map_fragment::is_bitmap() const {
  gool::image* s = map ? map->source_image() : nullptr;
  return s && s->is_bitmap();
}

void image_map_fragment::draw(gool::graphics* surface, const gool::rectf& dst, const gool::rect& src,
                              uint8_t opacity) {
  gool::rect r = rect();
  if (r.empty()) return;
  tool::handle<gool::image> v = source_variant();
  if (!v) return;
  // The caller's source rectangle is relative to the fragment, so it is shifted to the fragment's
  // place in the grid image.
  v->draw(surface, dst, src.offset(r.origin()), opacity);
}

void image_map_fragment::draw_tiled(gool::graphics* surface, const gool::rect& dst, const gool::rect& src,
                                    gool::point offset, gool::size tile) {
  if (!surface || dst.empty() || src.empty()) return;
  // A tile size below one pixel falls back to the source size, which also keeps the loops below
  // moving forward.
  if (tile.x < 1 || tile.y < 1) tile = src.dimension();
  gool::clip_scope clip(surface, dst);
  // A positive offset is brought to zero or below so that the first tile covers the leading edge:
  // offset 25 with tile 10 becomes -5. The clip cuts off what sticks out.
  if (offset.x > 0) offset.x = offset.x % tile.x - tile.x;
  if (offset.y > 0) offset.y = offset.y % tile.y - tile.y;
  // The counters are 64-bit so that stepping past an edge near the 32-bit limit cannot wrap round.
  for (int64_t y = int64_t(dst.top) + offset.y; y < dst.bottom; y += tile.y)
    for (int64_t x = int64_t(dst.left) + offset.x; x < dst.right; x += tile.x)
      draw(surface, gool::rectf(float(x), float(y), float(x + tile.x), float(y + tile.y)), src, 255);
}

gool::size image_map_fragment::size() const {
  gool::rect r = rect();
  return r.empty() ? gool::size() : r.dimension();
}

// ---- definition and lookup --------------------------------------------------------------------

namespace {

// The cell rectangle of one item, advancing the running cell index; false for a bad shape.
bool item_cells(const tool::value& item, int32_t columns, int32_t rows, int32_t& next, tool::ustring& name,
                gool::rect& out) {
  if (!item.is_array()) return false;
  int n = int(item.size());
  // An item is a name alone, or a name with a cell number, with a column and row, or with a
  // column, row, width and height in cells. The numbers count from 1.
  if (n != 1 && n != 2 && n != 3 && n != 5) return false;
  tool::value first = item.get_item(0);
  if (!first.is_string()) return false;
  int32_t a[4] = {};
  for (int i = 1; i < n; ++i) {
    tool::value v = item.get_item(i);
    if (!v.is_int()) return false;
    a[i - 1] = v.get_int();
  }
  name = first.get_string();
  // Cell numbers are bounded first so that no product below can overflow.
  const int64_t cells = int64_t(columns) * rows;
  auto cell_rect = [&](int64_t cell) -> gool::rect {
    if (cell < 0 || cell >= cells) return {};
    int32_t c = int32_t(cell % columns), r = int32_t(cell / columns);
    return {c, r, c + 1, r + 1};
  };
  switch (n) {
    case 1:
      // A name alone takes the running cell. Past the last cell the rectangle is empty, and the
      // final check rejects the item.
      out = cell_rect(next);
      ++next;
      break;
    case 2:
      out = cell_rect(int64_t(a[0]) - 1);
      // The number counts from 1 and next from 0, so the same value already means the following
      // cell. With 4 columns, 5 gives column 0 of row 1 and next becomes 5.
      next = a[0];
      break;
    case 3:
      if (a[0] < 1 || a[1] < 1 || a[0] > columns || a[1] > rows) return false;
      out = {a[0] - 1, a[1] - 1, a[0], a[1]};
      // With 4 columns, column 2 of row 2 is cell 5 counted from 0, and next becomes 2 + 1 * 4 =
      // 6.
      next = a[0] + (a[1] - 1) * columns;
      break;
    default:
      if (a[0] < 1 || a[1] < 1 || a[0] > columns || a[1] > rows || a[2] < 1 || a[3] < 1 || a[2] > columns ||
          a[3] > rows)
        return false;
      // Column 2, row 1, width 2, height 1 gives {1, 0, 3, 1}. This form leaves the running cell
      // where it was.
      out = {a[0] - 1, a[1] - 1, a[0] + a[2] - 1, a[1] + a[3] - 1};
      break;
  }
  // Spans that run over the grid's edge are caught here, as the checks above bound each number
  // only by itself.
  return out.left < out.right && out.top < out.bottom && out.left >= 0 && out.top >= 0 && out.right <= columns &&
         out.bottom <= rows;
}

}  // namespace

bool define_image_map(document* d, const tool::ustring& name, const tool::array<image_map_source>& sources,
                      int32_t& columns, int32_t& rows, const tool::array<tool::value>& items) {
  // The corrected values go back to the caller through the references, even when the definition
  // then fails.
  columns = std::max<int32_t>(1, columns);
  rows = std::max<int32_t>(1, rows);
  if (!d) return false;
  tool::handle<image_map_grid> m(new image_map_grid());
  m->columns = columns;
  m->rows = rows;
  int32_t next = 0;
  for (const tool::value& item : items) {
    tool::ustring item_name;
    gool::rect r;
    // One bad item rejects the whole definition. Nothing has been stored yet, so an earlier map of
    // that name stays in force.
    if (!item_cells(item, columns, rows, next, item_name, r)) return false;
    m->cells.get_or_add(item_name) = r;
  }
  m->cells.get_or_add(tool::ustring()) = gool::rect(0, 0, columns, rows);
  for (const image_map_source& s : sources) {
    image_use use = image_for_url(d, s.url());
    image_map_grid::source e;
    e.rec = use.rec;
    e.base = use.base;
    // A source without a resolution sorts to the end and satisfies any request the others are too
    // low for.
    e.resolution = s.resolution ? s.resolution : 0x7FFFFFFF;
    m->sources.push(e);
  }
  // The stable sort keeps sources of equal resolution in the order they were given.
  std::stable_sort(m->sources.begin(), m->sources.end(),
                   [](const image_map_grid::source& a, const image_map_grid::source& b) {
                     return a.resolution < b.resolution;
                   });
  d->image_maps.get_or_add(name) = m.ptr();
  return true;
}

tool::handle<image_rec> fragment_image(document* d, tool::wchars map_name, tool::wchars fragment_name,
                                       document* fallback) {
  if (!d) return nullptr;
  tool::ustring key_w = tool::ustring(map_name) + tool::ustring(u"(") + tool::ustring(fragment_name) +
                        tool::ustring(u")");
  tool::string key = tool::ustring_to_ansi(key_w());
  tool::handle<image_rec> rec;
  // A cached record is returned without looking at the maps at all.
  if (d->images.find(key, rec) && rec) return rec;
  tool::handle<image_map> found;
  if (!d->image_maps.find(tool::ustring(map_name), found) || !found) {
    // The fallback document is asked only if this one has no map of that name.
    if (!fallback || fallback == d || !fallback->image_maps.find(tool::ustring(map_name), found)) return nullptr;
  }
  image_map_grid* m = dynamic_cast<image_map_grid*>(found.ptr());
  if (!m) return nullptr;
  // The record is requested from d even when the map came from the fallback document.
  rec = image_record_of(d, key());
  rec->image = new image_map_fragment(m, tool::ustring(fragment_name), nullptr, FRAGMENT_PLAIN);
  rec->status = 1;
  return rec;
}

}  // namespace html
