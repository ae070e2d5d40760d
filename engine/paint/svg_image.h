// SVG files used as images (IMG sources, background and foreground images, script images): the
// document parsed from the bytes is laid out and drawn into a bitmap for each size asked for; the
// last eight bitmaps stay cached, keyed by size and by the style of the element that shows the
// image, whose fill, stroke and colour the SVG inherits. A fragment ("#id") draws only the region
// of the named element's viewBox.
#pragma once
#include <cstdint>
#include "dom/layout_data.h"
#include "dom/svg_document.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/image.h"
#include "graphics/ports/svg_images.h"

namespace html {

// A ring of the last eight bitmaps with the style hash each was made for.
class svg_image_cache {
 public:
  static constexpr int capacity = 8;
  // The newest entry of exactly that size and style hash; null for none.
  gool::bitmap* find(gool::size s, uint32_t style_hash) const;
  // Replaces the oldest entry once the ring is full.
  void push(gool::bitmap* b, uint32_t style_hash);
  void clear();
  int count() const { return count_; }

 private:
  struct entry {
    tool::handle<gool::bitmap> bitmap;
    uint32_t style_hash = 0;
  };
  entry entries_[capacity];
  int write_ = 0;
  int count_ = 0;
};

class svg_image : public gool::image {
 public:
  HALVIR_TYPE_TOKEN(svg_image, gool::image)
  explicit svg_image(svg_document* doc);

  bool is_valid() const override { return bool(doc); }
  bool has_alpha() const override { return true; }
  // The viewBox size in device-independent pixels; 10 x 10 without a document.
  gool::size size() const override;
  void draw(gool::graphics* surface, const gool::rectf& dst, const gool::rect& src, uint8_t opacity) override;
  void draw_tiled(gool::graphics* surface, const gool::rect& dst, const gool::rect& src, gool::point offset,
                  gool::size tile) override;
  tool::handle<gool::bitmap> get_bitmap(const element* for_element, gool::size s) override;
  gool::image* fragment(tool::chars spec) override;

  // The picture at the size for the element the surface paints (or the given element); null for
  // a size below 1 x 1 or when no surface can be made.
  tool::handle<gool::bitmap> bitmap_for_size(gool::graphics* surface, const element* for_element, gool::size s);
  void drop_caches() { cache.clear(); }

  tool::handle<svg_document> doc;
  svg_image_cache cache;

 protected:
  // The viewport the picture shows; null: the document's own.
  virtual const svg_root_data* own_record() const { return nullptr; }
  // Lays the document out at the size and draws it (with `record` when given) into a new bitmap.
  tool::handle<gool::bitmap> render(const style* for_style, gool::size s, const svg_root_data* record);
};

class svg_image_fragment : public svg_image {
 public:
  HALVIR_TYPE_TOKEN(svg_image_fragment, svg_image)
  svg_image_fragment(svg_document* doc, tool::chars name);

  gool::size size() const override;
  gool::image* fragment(tool::chars) override { return this; }

  svg_root_data record;

 protected:
  const svg_root_data* own_record() const override { return &record; }
};

// The document the bytes hold when they are SVG markup; null otherwise.
tool::handle<svg_document> svg_document_from_bytes(tool::bytes data, const tool::string& url);

// The maker the image decoder routes SVG bytes to; installed by the composition root and tools.
void install_svg_images();

}  // namespace html
