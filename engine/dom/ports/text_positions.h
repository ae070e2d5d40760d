// Implemented by: engine/layout/
// What text positions ask of layout: the elements that lay out lines of text (text blocks) answer
// for the positions in their text — caret geometry, the position under a point, caret movement by
// character, cluster and line, which positions a caret may rest at — and check their text's
// spelling. Without the services installed an element answers as a plain element.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "dom/node.h"
#include "graphics/geom.h"

namespace tool {
class spell_checker;
}

namespace html {

// The caret of a position, in device pixels in the box of the element that answered.
struct caret_metrics {
  int32_t x = 0;      // the caret's leading edge
  int32_t x_end = 0;  // the glyph's (or the box's) other edge
  int32_t glyph_top = 0, glyph_bottom = 0;
  int32_t line_top = 0, line_bottom = 0;  // bottom = top + height - 1
  int32_t line = 0;
  bool after = false;  // the caret stands after the character
  gool::rect box;      // the character's (or the element's) box
  tool::handle<html::element> element;
  bool is_element_box = false;  // the metrics are an element's box, not a glyph's
};

class text_position_services {
 public:
  virtual ~text_position_services() = default;
  // The caret of a position in the block; false when the block is not laid out.
  virtual bool caret_metrics(view* v, element* block, const bookmark& pos, html::caret_metrics& out) = 0;
  // The position nearest to a point in the block's box; empty when the point misses the block.
  virtual bookmark position_at_point(view* v, element* block, gool::point p) = 0;
  virtual bookmark first_caret_position(view* v, element* block) = 0;
  virtual bookmark last_caret_position(view* v, element* block) = 0;
  // Caret movement inside the block's text: 0 left, 1 right (by cluster, on screen), 2 next and
  // 3 previous character, 8 line start, 9 line end, 10 start and 11 end of the text. The passed
  // characters of kind 2 go to `text` when given. True when the result is a live position; kinds
  // without a rule here answer false and leave the position.
  virtual bool move_caret(view* v, element* block, bookmark& pos, uint32_t kind,
                          tool::array<char16_t>* text) = 0;
  // Whether the caret may rest at a position of the block's text (a character boundary the block
  // lays out that does not cut a cluster apart).
  virtual bool is_caret_stop(view* v, element* block, const bookmark& pos) = 0;
  virtual bool contains_position(view* v, element* block, const bookmark& pos) = 0;
  // Marks the misspelt words of the block's text once per layout (the flags are the checker's).
  virtual void check_spelling(view* v, element* block, tool::spell_checker* checker, uint32_t flags) = 0;
};

void install_text_position_services(text_position_services* services);
// Null while none are installed.
text_position_services* installed_text_position_services();

}  // namespace html
