// The background and foreground layers of a computed style: the image reference, how the image
// repeats and is placed and sized, its transformation chain, clip box and frame.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "dom/ports/document_resources.h"
#include "dom/ports/style.h"
#include "graphics/image/filter.h"
#include "style/values/length_triple.h"

namespace html {

// The image a style refers to: the document's record of the URL and, when the URL has a fragment,
// the record of the URL without it.
struct image_ref {
  tool::handle<image_rec> image;
  tool::handle<image_rec> base;
  tool::string url;  // as the style gave it, for reading back; empty for "none" and image maps
  bool is_set() const { return bool(image); }
  friend bool operator==(const image_ref& a, const image_ref& b) {
    return a.image.ptr() == b.image.ptr() && a.base.ptr() == b.base.ptr();
  }
};

struct image_layer {
  image_ref image;
  int32_t repeat = UNDEFINED_VALUE;
  int32_t attachment = UNDEFINED_VALUE;
  length_triple position[4];                        // left, top, right, bottom
  length_triple size[2];                            // width, height
  tool::handle<gool::image_filter> transformation;  // filters in source order
  uint32_t transformation_append = 0;               // 1: "~" appends this chain to the one below
  int32_t clip = UNDEFINED_VALUE;
  int32_t frame = UNDEFINED_VALUE;

  friend bool operator==(const image_layer& a, const image_layer& b);
  uint32_t hash() const;
};

// Every defined field of the source replaces the target's; a transformation with the append flag
// is added after the target's items (copies of both chains).
void image_layer_overlay(image_layer& target, const image_layer& source);

}  // namespace html
