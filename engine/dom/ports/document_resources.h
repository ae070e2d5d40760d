// Implemented by: engine/view/ (images, image maps, media variables), engine/xdomjs/ (script context)
// Objects a document keeps for its elements whose classes belong to other parts of the engine:
// image records, image maps, media variables and the script context.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "dom/ports/view.h"
#include "graphics/image/image.h"

namespace html {

// An image a document loaded (or is loading) for its elements, shared with copies of the document
// and by every element and style that names the same URL.
class image_rec : public tool::resource {
 public:
  // Forgets the renderings cached for drawing surfaces.
  virtual void drop_device_caches() {
    if (image) image->drop_device_resources();
  }
  // 255 (also -1 and 0) until the first resolution asks for it; 1 from then on, loaded or failed.
  bool requested() const { return status != 255 && status != -1 && status != 0; }

  int32_t status = 255;
  tool::handle<gool::image> image;  // null until loaded, or when loading failed
  tool::string url;                 // absolute, with any fragment
};

// A named image map.
class image_map : public tool::resource {};

// Supplier of a document's own media variables: the element hosting a nested document, or the
// master style sheet's document.
class media_vars_provider {
 public:
  virtual const media_variables& media_vars() = 0;

 protected:
  ~media_vars_provider() = default;
};

// A document's script context; releasing the last handle tears the context down.
class script_context : public tool::resource {};

}  // namespace html
