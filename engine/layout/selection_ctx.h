// html::selection_ctx: the selection and caret of a selectable or editable element. The text-input
// and rich-text controls drive it and layout paints it. It keeps the anchor and the caret, the
// editors' composition position (while that is set there is no selection), and the kind of the
// selection, computed on demand: none, a collapsed caret, a text range, one element as a whole, or
// a block of table cells (which carry the "selected" state while they are selected).
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "dom/element.h"
#include "graphics/geom.h"

namespace html {

enum selection_type : int32_t {
  SELECTION_NONE = 0,
  SELECTION_CARET = 1,
  SELECTION_TEXT = 2,
  SELECTION_ELEMENT = 3,
  SELECTION_CELLS = 4,
  SELECTION_UNKNOWN = int32_t(0x80000000),
};

// Two positions, the start first once ordered.
struct position_pair {
  bookmark start, end;
};

class selection_ctx : public tool::resource {
 public:
  // Anchor and caret in document order (the caret first unless both are valid and the anchor does
  // not lie after it).
  position_pair normalized_range() const;
  // Moves the caret to a valid position (the anchor follows unless kept); an invalid position
  // without keeping the anchor clears both. The kind is computed again when next asked.
  void set_caret(view* v, const bookmark& pos, bool keep_anchor);
  // The kind of the selection, computed when not known; the cells of a cell block get "selected",
  // those that left it lose it.
  int32_t update_type(view* v);
  // The characters between the ends in document order; empty unless both ends are valid.
  tool::ustring selected_text(view* v);
  // The index-th range of the selection: one for a caret, a text range or an element, one per cell
  // of a cell block; two empty positions for any other index.
  position_pair range_at(view* v, int index);
  // The ranges there are to ask range_at for.
  int range_count(view* v);

  bookmark anchor;
  bookmark caret;
  // The position an editor keeps while composing; while it is valid the selection counts as none.
  bookmark composition;
  gool::point caret_point;  // the centre of the caret's rectangle in view coordinates
  int32_t type = SELECTION_UNKNOWN;
  tool::handle<element> selection_table;  // the body whose cells are selected
  int32_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
  tool::array<tool::handle<element>> selected_cells;
};

// The caret or the composition position is valid.
bool selection_has_valid_end(const selection_ctx& s);

}  // namespace html
