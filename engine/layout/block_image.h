// Layout of replaced images (IMG, PICTURE): the element loads the image its "src" names through the
// document's image records, takes its natural size from the image (keeping the aspect ratio when
// one dimension is given), reports the load through the "incomplete" and "busy" states, and is
// laid out as one atomic box, inline or not. The image is painted as the element's foreground.
#pragma once
#include "dom/document_images.h"
#include "dom/layout_data.h"
#include "layout/block_layout.h"

namespace html {

struct style;

constexpr int FLOW_IMAGE = 15;

class block_image_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(block_image_data, block_layout_data)
  ~block_image_data() override;

  tool::handle<gool::image> image;  // given through the element's value; overrides "src"
  image_use use;                    // the record of the "src" URL
  tool::string src;                 // the last "src" seen, resolved
  tool::weak_handle<element> doc;   // where the record was taken from
};

// The height pass is the null layout's: the box takes the height it is given.
class block_image_class : public null_layout_class {
 public:
  int flow_kind() const override { return FLOW_IMAGE; }
  const char* name() const override { return "block_image"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;

  static const block_image_class* instance();
};

// Whether the computed style lays the element out as a replaced image.
bool is_replaced_image(const style& s);
// The element's replaced-image record, or null for other elements.
block_image_data* image_data_of(element* el);
// Reads "src" again and starts loading it when it changed.
void block_image_load_src(view* v, element* el);
// The image the element shows: its own value, else the loaded "src" image; null without one.
gool::image* block_image_foreground(element* el);
// The element's size follows its content (auto or content-sized width or height).
bool size_depends_on_content(const style& s);
// The arrival hook: refreshes image elements that use the record.
void block_image_arrived(view* v, element* el, image_rec* rec);

}  // namespace html
