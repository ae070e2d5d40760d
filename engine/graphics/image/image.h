// The base of every picture the engine draws (bitmaps, animated, path, stock and SVG images): its
// type code, the URL and the encoded bytes it came from, and the device copies rendering backends
// attach to it. Its virtual operations are how layout, painting and scripts size, draw, filter and
// export an image.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "graphics/color.h"
#include "graphics/geom.h"

namespace html {
class element;
}

namespace gool {

class graphics;
class bitmap;
class image;
class image_filter;
struct nine_grid;

enum image_type : int32_t {
  IMAGE_UNKNOWN = 0,
  IMAGE_PNG = 1,
  IMAGE_JPEG = 2,
  IMAGE_GIF = 3,
  IMAGE_BMP = 4,
  IMAGE_SVG = 5,
  IMAGE_ICON = 6,
  IMAGE_WEBP = 7,
};
// "image/png" and so on; empty for codes without a name.
tool::chars image_mime_type(int32_t type);

struct image_device_cache_node;

// A render target's list of device copies; the backend's target embeds one.
struct device_cache_owner {
  image_device_cache_node* first = nullptr;
};

// One per image and render target that drew it, in two singly linked lists: the target's and the
// image's. The backend uploads the pixels again when the bitmap's generation moved past `uploaded`.
struct image_device_cache_node {
  device_cache_owner* target = nullptr;
  image* img = nullptr;
  image_device_cache_node* next_of_target = nullptr;
  image_device_cache_node* next_of_image = nullptr;
  uint32_t uploaded = 0;
  tool::handle<tool::resource> device_resource;
};
image_device_cache_node* image_device_cache_node_for(image* img, device_cache_owner* target);

class image : public tool::resource_x<image> {
 public:
  HALVIR_TYPE_TOKEN(image, tool::resource)
  tool::chars class_name() const override { return tool::chars("[native x-object]", 17); }

  image() = default;
  image(const image&) = delete;
  image& operator=(const image&) = delete;
  ~image() override;

  virtual tool::handle<image> create_compatible(gool::size) { return nullptr; }
  virtual bool is_valid() const {
    gool::size s = size();
    return s.x > 0 && s.y > 0;
  }
  virtual bool has_alpha() const { return false; }
  virtual bool is_animating(const void* /*client*/) const { return false; }
  virtual bool spare_query() const { return false; }
  virtual image* fragment(tool::chars /*name*/) { return this; }
  // A raster rendition for an element at a size; null for images that have none.
  virtual tool::handle<bitmap> get_bitmap(const html::element* for_element, gool::size s);
  // Draws `src` (image pixels) into `dst`; nothing when either is empty.
  virtual void draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity);
  virtual void draw_rect(graphics* surface, const rect& dst, const rect& src, uint8_t opacity) {
    draw(surface, to_rectf(dst), src, opacity);
  }
  virtual void draw_nine_part(graphics* surface, const rect& dst, const nine_grid& grid, const rect& src);
  // True with the colour (premultiplied) when every pixel of the area is the same.
  virtual bool solid_color(const rect& /*area*/, argb& /*out*/) const { return false; }
  virtual void draw_tiled(graphics* surface, const rect& dst, const rect& src, point offset, gool::size tile);
  virtual gool::size size_for(gool::size /*resolution*/) const { return size(); }
  virtual gool::size size() const { return {}; }
  virtual void drop_device_resources();
  virtual void fill(argb) {}
  virtual bool set_frame(int /*index*/, const void* /*client*/) { return false; }
  virtual bool is_bitmap() const { return false; }
  virtual bool is_path_drawn() const { return false; }
  virtual tool::handle<image> filtered(image_filter* /*chain*/) { return this; }
  virtual tool::handle<image> mirrored() { return this; }
  virtual tool::handle<image> transposed() { return this; }
  virtual uint32_t generation() const { return 0; }
  virtual tool::bytes bytes();
  // "data:<mime>;base64,<bytes>"; empty when there are no bytes or no known type.
  virtual tool::string data_url();

  int32_t type = IMAGE_UNKNOWN;
  tool::string url;
  tool::array<uint8_t> source;  // the encoded bytes, shared with the loader
  image_device_cache_node* device_cache = nullptr;
};

}  // namespace gool
