// gool::text_layout: the measured block of text that script drawing lays out and draws (the
// script text object and the text drawing of a graphics object). The application makes one that
// belongs to no view; a view makes one styled by its document. Layout and painting implement it
// over a detached text element; a surface draws it with graphics::draw_text_layout.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "graphics/geom.h"

namespace gool {

class graphics;

// One line of a text layout, in pixels from the layout's top, with its characters.
struct text_line_metrics {
  float top = 0;
  float baseline = 0;  // from the layout's top
  float height = 0;
  int32_t char_count = 0;
  int32_t first_char = 0;
};

class text_layout : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(text_layout, tool::resource)

  // Replaces the text; the layout is made again on the next read or drawing.
  virtual void set_text(tool::wchars text) = 0;
  virtual tool::ustring text() const = 0;
  // The "class" and "style" attributes of the text's element.
  virtual void change_class(tool::wchars class_text) = 0;
  virtual void set_style(tool::wchars style_text) = 0;
  // The width the text is broken into lines for (truncated to whole pixels).
  virtual void set_width(float width) = 0;
  // Lays the text out when it is not; false without a view, else whether there is a line.
  virtual bool ensure_layout() = 0;
  // Every read lays the text out first; a layout without a view reads as empty.
  virtual sizef box_size() = 0;
  virtual float layout_metric() = 0;
  // The narrowest width the text wraps to and the widest it takes unwrapped (0 without a view).
  virtual float min_content_width() { return 0; }
  virtual float max_content_width() { return 0; }
  // The height of the text's box (whole pixels); a negative height gives back the content's.
  virtual void set_height(float /*height*/) {}
  virtual float first_baseline() = 0;
  virtual int32_t line_count() = 0;
  // All zero for an index out of range.
  virtual text_line_metrics line_metrics(int32_t index) = 0;
  // Draws the text with its box's top-left at the point; a non-zero ARGB colour value (alpha in the
  // top byte) becomes the text's colour, 0 keeps the one it has.
  virtual void draw(graphics* g, pointf at, uint32_t argb) = 0;
};

}  // namespace gool
