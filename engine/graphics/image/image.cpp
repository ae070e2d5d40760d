/*
 * Holds the shared behaviour of images: names for type codes, the device copies kept per render
 * target, drawing handed on to the graphics surface, and export as a data URL. Each device copy
 * sits in two lists, its image's and its target's, and must leave both together.
 */
#include "graphics/image/image.h"

#include "base/base64.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"

namespace gool {

tool::chars image_mime_type(int32_t type) {
  switch (type) {
    case IMAGE_PNG:
      return tool::chars("image/png", 9);
    case IMAGE_JPEG:
      return tool::chars("image/jpeg", 10);
    case IMAGE_GIF:
      return tool::chars("image/gif", 9);
    case IMAGE_BMP:
      return tool::chars("image/bmp", 9);
    case IMAGE_SVG:
      return tool::chars("image/svg", 9);
    case IMAGE_ICON:
      return tool::chars("image/vnd.microsoft.icon", 24);
    case IMAGE_WEBP:
      return tool::chars("image/webp", 10);
    default:
      return tool::chars();
  }
}

image_device_cache_node* image_device_cache_node_for(image* img, device_cache_owner* target) {
  for (image_device_cache_node* n = img->device_cache; n; n = n->next_of_image)
    if (n->target == target) return n;
  // A new node goes to the front of both lists, with nothing uploaded yet.
  auto* n = new image_device_cache_node();
  n->target = target;
  n->img = img;
  n->next_of_image = img->device_cache;
  img->device_cache = n;
  n->next_of_target = target->first;
  target->first = n;
  return n;
}

// The qualified name states that the base version runs: by now the derived part is gone. Nodes
// left behind would keep targets pointing at a dead image.
image::~image() { image::drop_device_resources(); }

void image::drop_device_resources() {
  while (image_device_cache_node* n = device_cache) {
    device_cache = n->next_of_image;
    // Walking the links rather than the nodes removes a first and a later node alike. The target
    // must still exist here.
    for (image_device_cache_node** p = &n->target->first; *p; p = &(*p)->next_of_target)
      if (*p == n) {
        *p = n->next_of_target;
        break;
      }
    delete n;  // releases the device resource
  }
}

tool::handle<bitmap> image::get_bitmap(const html::element*, gool::size) { return nullptr; }

void image::draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity) {
  if (dst.empty() || src.empty()) return;
  surface->draw_bitmap_part(this, dst, src, opacity);
}

void image::draw_nine_part(graphics* surface, const rect& dst, const nine_grid& grid, const rect& src) {
  surface->draw_nine_grid(this, dst, grid, src);
}

void image::draw_tiled(graphics* surface, const rect& dst, const rect& src, point offset, gool::size tile) {
  if (dst.empty() || src.empty()) return;
  surface->tile_image_part(this, dst, src, offset, tile);
}

tool::bytes image::bytes() { return source(); }

tool::string image::data_url() {
  // bytes() is virtual, so an override changes the URL too. A PNG type with the bytes 1, 2, 3
  // gives "data:image/png;base64,AQID".
  tool::bytes data = bytes();
  tool::chars mime = image_mime_type(type);
  if (data.length == 0 || mime.length == 0) return tool::string();
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  out.write("data:", 5);
  out.write(mime);
  out.write(";base64,", 8);
  tool::base64_encode(data, out);
  return tool::string(text());
}

}  // namespace gool
