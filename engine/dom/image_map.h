// Image maps: a named image cut into a grid of cells with named fragments (rectangles of cells),
// declared by style sheets and kept by the document. Fragments are images, so anything that draws
// images draws a fragment: it cuts its rectangle out of the map's source image for the current
// resolution, mirrored or transposed when asked; the fragment named "" is the whole image.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/hash_table.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/ports/document_resources.h"
#include "graphics/geom.h"
#include "graphics/image/filter.h"
#include "graphics/image/image.h"

namespace html {

class document;

// Fragment variants.
enum fragment_kind : int32_t { FRAGMENT_PLAIN = 0, FRAGMENT_MIRRORED = 3, FRAGMENT_TRANSPOSED = 4 };

// The map a document keeps under its name.
class image_map_grid : public image_map {
 public:
  // One alternative source; `resolution` is the highest display resolution (dpi) it serves.
  struct source {
    tool::handle<image_rec> rec;
    tool::handle<image_rec> base;
    int32_t resolution = 0x7FFFFFFF;
  };

  // The source for a display resolution: the first (sorted ascending) whose limit reaches it, else
  // the last; null without sources.
  const source* current_source(int32_t dpi) const;
  // The current source's image for the process's display resolution; null when not loaded.
  gool::image* source_image() const;
  // The fragment's rectangle in pixels of the source image (the variant's pixels for transposed
  // fragments); empty for an unknown name or cells that round to no pixel.
  gool::rect fragment_rect(const tool::ustring& name, int32_t kind, gool::size source_size) const;

  tool::array<source> sources;
  tool::hash_table<tool::ustring, gool::rect> cells{32};  // in cells; "" is the whole grid
  int32_t columns = 0;
  int32_t rows = 0;
};

class image_map_fragment : public gool::image {
 public:
  HALVIR_TYPE_TOKEN(image_map_fragment, gool::image)
  tool::chars class_name() const override { return tool::chars("image_map_fragment"); }

  image_map_fragment(image_map_grid* m, const tool::ustring& n, gool::image_filter* f, int32_t k)
      : map(m), name(n), filter(f), kind(k) {}

  // The fragment's rectangle in the source variant's pixels; empty when there is nothing to draw.
  gool::rect rect() const;
  // The source image as this fragment draws it: mirrored or transposed, then filtered.
  tool::handle<gool::image> source_variant() const;

  bool is_valid() const override { return !rect().empty(); }
  bool has_alpha() const override;
  tool::handle<gool::bitmap> get_bitmap(const element* for_element, gool::size s) override;
  // `src` is relative to the fragment's own origin.
  void draw(gool::graphics* surface, const gool::rectf& dst, const gool::rect& src, uint8_t opacity) override;
  // Tile by tile through draw: the surface's own tiling would read the whole source bitmap.
  void draw_tiled(gool::graphics* surface, const gool::rect& dst, const gool::rect& src, gool::point offset,
                  gool::size tile) override;
  gool::size size() const override;
  void drop_device_resources() override;
  bool is_bitmap() const override;
  tool::handle<gool::image> filtered(gool::image_filter* chain) override {
    return new image_map_fragment(map, name, chain, kind);
  }
  tool::handle<gool::image> mirrored() override { return new image_map_fragment(map, name, filter, FRAGMENT_MIRRORED); }
  tool::handle<gool::image> transposed() override {
    return new image_map_fragment(map, name, filter, FRAGMENT_TRANSPOSED);
  }

  tool::handle<image_map_grid> map;
  tool::ustring name;
  tool::handle<gool::image_filter> filter;
  int32_t kind = FRAGMENT_PLAIN;
};

// One source of a map definition: an absolute URL and its resolution limit (0: none).
struct image_map_source {
  tool::string url;
  int32_t resolution = 0;
};

// Builds the map from its grid (each side made at least 1, written back) and items, and keeps it
// under the name, replacing an earlier one. Items are arrays: [name] (the next cell), [name, n]
// (cell n, 1-based), [name, column, row] or [name, column, row, columns, rows] (1-based). False,
// and nothing kept, when an item has another shape or leaves the grid.
bool define_image_map(document* d, const tool::ustring& name, const tool::array<image_map_source>& sources,
                      int32_t& columns, int32_t& rows, const tool::array<tool::value>& items);

// The record of a fragment of a named map ("name(fragment)" in the document's images), made on first
// use; the fallback document's maps (the master style sheet's) serve names the document does not
// define. Null when no such map exists.
tool::handle<image_rec> fragment_image(document* d, tool::wchars map_name, tool::wchars fragment_name,
                                       document* fallback);

}  // namespace html
