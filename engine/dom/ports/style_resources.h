// Implemented by: engine/view/
// The records a document's styles refer to: images by URL, named image maps, and cursors. The
// document keeps them in its tables; the classes that load and hold them belong to the view.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "dom/ports/document_resources.h"
#include "graphics/cursor.h"

namespace html {

class element;

class style_resources {
 public:
  // The document's record of the image at the URL (made and kept on first use).
  virtual tool::handle<image_rec> image_record(element* document, tool::chars url) = 0;
  // The record of a named image map, or of one named part of it (an empty part: the whole map).
  virtual tool::handle<image_rec> image_map_record(element* document, tool::wchars map, tool::wchars part) = 0;
  // The document's cursor made from the image at the URL, with a hot spot when one is given.
  virtual tool::handle<gool::cursor> url_cursor(element* document, tool::chars url, bool has_hot_spot, int x,
                                                int y) = 0;
  // Stock cursors by number (0 arrow ... 16 none) and the shared cursor that stands for inherit.
  virtual tool::handle<gool::cursor> stock_cursor(int id) = 0;
  virtual tool::handle<gool::cursor> inherit_cursor() = 0;

 protected:
  ~style_resources() = default;
};

void install_style_resources(style_resources* r);
// Null until the view installs them.
style_resources* installed_style_resources();

}  // namespace html
