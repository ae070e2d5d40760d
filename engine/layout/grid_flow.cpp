/*
 * Lays out an element's children in a grid, one axis at a time. The flow value and the children
 * first become a list of cells with column and row ranges. The width pass solves the columns, sets
 * every child to the width of its slot and records what the resulting heights ask of the rows. The
 * height pass then solves the rows and turns slot-relative positions into final ones, so it has to
 * follow a width pass. Cells, track sets and row baselines live in the element's grid_layout_data,
 * which the row and column queries also read.
 */
#include "layout/grid_flow.h"
#include <algorithm>
#include "base/utf.h"
#include "dom/tag_table.h"
#include "layout/box_fitting.h"
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"

namespace html {

// One shared object serves all grids: the class has no fields of its own, and whatever a layout
// remembers sits in the element's layout data.
const block_grid_class* block_grid_class::instance() {
  static const block_grid_class c;
  return &c;
}

// Gives null for a null element. The pointer is borrowed from the element's layout handle, so
// methods that run layout keep the element held while they use it.
grid_layout_data* grid_data_of(element* el) {
  return el ? tool::type_cast<grid_layout_data>(el->layout.ptr()) : nullptr;
}

// The cells keep plain pointers to the children, so they are emptied before the base class drops
// its own data. With no tracks left, the next intrinsic pass builds the cells afresh.
void grid_layout_data::drop(view* v) {
  cells.clear();
  row_baselines.clear();
  columns.resize(0);
  columns.clear();
  rows.resize(0);
  rows.clear();
  block_layout_data::drop(v);
}

namespace {

// ---- building the cells ---------------------------------------------------------------------------

grid_cell cell_of(element* el, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  // Ranges are zero-based and include both ends, so a cell in one column has first_column equal to
  // last_column.
  grid_cell c;
  c.el = el;
  c.first_column = c0;
  c.last_column = c1;
  c.first_row = r0;
  c.last_row = r1;
  return c;
}

// The cell number a side of a child gives in the keyword grid: a plain number from 1 to 9999 (in
// whole units: `left: 2` is column 2); 0 when the side gives none.
int32_t cell_number(const length_triple& l) {
  // A side in any other unit, such as px, names no cell. A fraction is refused too: 1.5 is stored
  // as 1500, and 1500 % 1000 is not 0.
  if (l.unit() != tool::number) return 0;
  int32_t n = l.number();  // thousandths
  if (n % 1000 != 0) return 0;
  n /= 1000;
  return n >= 1 && n <= 9999 ? n : 0;
}

// A range from two sides: both, or the one given, or none (-1).
void range_of(int32_t a, int32_t b, int32_t& first, int32_t& last) {
  // Turns one-based cell numbers into zero-based indexes: 2 and 4 give the range 1 to 3, while 0
  // and 3 give 2 to 2.
  if (a && b)
    first = a - 1, last = b - 1;
  else if (a || b)
    first = last = (a ? a : b) - 1;
  else
    first = last = -1;
}

// Children are taken in order and both track sets grow as needed, so where a child without a row
// number lands depends on the rows opened by the children before it.
void build_keyword_cells(view* v, grid_layout_data& g) {
  for (int i = 0; i < g.layout_children.length(); ++i) {
    element* c = g.layout_children[i];
    const style& s = style_of(v, c);
    int32_t c0, c1, r0, r1;
    range_of(cell_number(s.left), cell_number(s.right), c0, c1);
    // With no column given, or with right before left, the child goes into the first column.
    if (c0 < 0 || c1 < c0) c0 = c1 = 0;
    range_of(cell_number(s.top), cell_number(s.bottom), r0, r1);
    // With no usable row range the child gets a new row after the last one so far. After a child
    // at `top: 3` there are three rows, so the next unnumbered child has row index 3.
    if (r0 < 0 || r1 < r0) r0 = r1 = g.rows.track_count();
    // A track set holds one record more than it has tracks, the last one closing the final track.
    // Column index 2 therefore needs 3 tracks and 4 records, hence the + 2.
    if (c1 >= g.columns.track_count()) g.columns.resize(c1 + 2);
    if (r1 >= g.rows.track_count()) g.rows.resize(r1 + 2);
    g.cells.push_back(cell_of(c, c0, c1, r0, r1));
  }
}

// Tag ids of the table's reserved ends count as no tag.
int32_t comparable_tag(int32_t id) { return id == int32_t(0xFFFFFFFE) || id == -1 ? 0 : id; }

int32_t tag_id_of(const tool::value& v) {
  tool::string name = tool::u8::from_utf16(v.get_chars());
  return tag::symbol(name, true);
}

// Fills rows from the template, with cursor as the next template column. With columns for label
// and input, the children label, p, input give label in row 0, p across row 1, and input across
// row 2, because a new row starts again at the label column.
void build_row_template_cells(view* v, element* el, grid_layout_data& g, const tool::function_value& f) {
  // A template without arguments still gets one column. Its accept list is empty, so every child
  // then takes a row of its own.
  int32_t n = std::max(f.args.size(), 1);
  // One list of accepted tags per column; -1 accepts any tag, an empty list none.
  std::vector<std::vector<int32_t>> accepts(static_cast<size_t>(n));
  for (int32_t j = 0; j < f.args.size(); ++j) {
    const tool::value& a = f.args.value(j);
    if (a.is_string()) {
      accepts[size_t(j)].push_back(tag_id_of(a));
    } else if (a.is_array()) {
      // An array argument is a choice of tags for one column; an item that is not a string makes
      // the column accept any tag.
      for (int k = 0; k < a.size(); ++k) {
        tool::value item = a.get_item(k);
        accepts[size_t(j)].push_back(item.is_string() ? tag_id_of(item) : -1);
      }
    }
  }
  g.columns.resize(n + 1);
  bool mirrored = style_of(v, el).direction == 1;
  // Starting at n makes the first child open the first row, in the same way as a full row does
  // later.
  int32_t cursor = n;
  // The first row needs two records, its own and the closing one; later rows add one record each.
  auto open_row = [&] { g.rows.resize(g.rows.record_count() == 0 ? 2 : g.rows.record_count() + 1); };
  for (int i = 0; i < g.layout_children.length(); ++i) {
    element* c = g.layout_children[i];
    if (cursor >= n) {
      open_row();
      cursor = 0;
    }
    int32_t tag = comparable_tag(int32_t(c->tag));
    const std::vector<int32_t>& list = accepts[size_t(cursor)];
    bool match = false;
    // The wildcard is tested before comparable_tag, which would fold -1 to 0 and so match only
    // children without a tag.
    for (size_t k = list.size(); k-- > 0 && !match;) match = list[k] == -1 || comparable_tag(list[k]) == tag;
    if (match) {
      int32_t row = g.rows.track_count() - 1;
      // In a mirrored grid the template is still matched from its first argument, but that column
      // is placed last: with n = 3, cursor 0 goes to column 2.
      int32_t col = mirrored ? n - 1 - cursor : cursor;
      g.cells.push_back(cell_of(c, col, col, row, row));
      ++cursor;
    } else {
      // A partly filled row is left as it is and the child gets the next one. At cursor 0 the row
      // is still empty and is used directly.
      if (cursor > 0) open_row();
      int32_t row = g.rows.track_count() - 1;
      g.cells.push_back(cell_of(c, 0, n - 1, row, row));
      // Marks the row as full, so nothing is placed beside a child that spans it.
      cursor = n;
    }
  }
}

// Works in two steps: equal neighbouring tokens are merged into named cells, then the children
// claim those cells. For the rows "1 1" and "2 3", token 1 covers columns 0 to 1 of row 0, while 2
// and 3 take one column each in row 1.
void build_grid_template_cells(view* v, grid_layout_data& g, const tool::function_value& f) {
  // The token matrix, rows padded with undefined tokens to the longest.
  std::vector<std::vector<tool::value>> m;
  size_t width = 0;
  for (int32_t i = 0; i < f.args.size(); ++i) {
    const tool::value& a = f.args.value(i);
    std::vector<tool::value> row;
    if (a.is_array())
      for (int k = 0; k < a.size(); ++k) row.push_back(a.get_item(k));
    else if (a.is_int())
      row.push_back(a);
    width = std::max(width, row.size());
    m.push_back(std::move(row));
  }
  for (auto& row : m) row.resize(width);
  for (size_t i = 0; i < m.size(); ++i)
    for (size_t j = 0; j < width; ++j) {
      // The token is copied because the clearing below overwrites its place in the matrix.
      tool::value s = m[i][j];
      if (s.is_undefined()) continue;
      // The rectangle is measured along the token's first column and first row only; the tokens
      // inside it are not compared.
      size_t down = 1, across = 1;
      while (i + down < m.size() && tool::value::equal(m[i + down][j], s)) ++down;
      while (j + across < width && tool::value::equal(m[i][j + across], s)) ++across;
      // Clearing the rectangle keeps the scan from opening another cell for tokens already
      // covered. This includes differing tokens inside it, which get no cell from this place.
      for (size_t a = i; a < i + down; ++a)
        for (size_t b = j; b < j + across; ++b) m[a][b] = tool::value();
      grid_cell c = cell_of(nullptr, int32_t(j), int32_t(j + across - 1), int32_t(i), int32_t(i + down - 1));
      c.name = s;
      g.cells.push_back(c);
    }
  // Children take the cell their float names, else the cell numbered by their index + 1, else a
  // new row across the grid.
  int32_t last_row = int32_t(m.size()) - 1;
  // The cells appended in this loop have no name, so a later child cannot claim them. A target
  // pointer is not used after an append, which could move the vector's storage.
  for (int i = 0; i < g.layout_children.length(); ++i) {
    element* c = g.layout_children[i];
    const tool::value& fl = style_of(v, c).float_;
    grid_cell* target = nullptr;
    // A string `float` that matches no cell does not fall back to the child's number; the child
    // goes to a new row.
    if (fl.is_string()) {
      for (grid_cell& cell : g.cells)
        if (cell.name.is_string() && tool::value::equal(cell.name, fl)) {
          target = &cell;
          break;
        }
    } else {
      tool::value number(int(c->element_index() + 1));
      for (grid_cell& cell : g.cells)
        if (cell.name.is_int() && tool::value::equal(cell.name, number)) {
          target = &cell;
          break;
        }
    }
    if (target) {
      target->el = c;  // a child placed there before loses the cell
    } else {
      // Children without a cell are stacked below the template, each in its own row across the
      // full width.
      ++last_row;
      g.cells.push_back(cell_of(c, 0, std::max(int32_t(width) - 1, 0), last_row, last_row));
    }
  }
  g.columns.resize(int32_t(width) + 1);
  g.rows.resize(last_row + 2);
}

// ---- requests ---------------------------------------------------------------------------------------

bool is_atomic_inline(view* v, element* c) {
  // Floats and positioned children count as atomic whatever their display is. This decides whether
  // margins are asked of the cell or of the lines around it.
  const style& s = style_of(v, c);
  return s.display == DISPLAY_INLINE_BLOCK || s.display == DISPLAY_INLINE_TABLE || s.get_float() == 1 ||
         s.get_float() == 2 || position_of(s) >= POSITION_RELATIVE;
}

bool flows_inline(const style& s) {
  return s.display == DISPLAY_INLINE || s.display == DISPLAY_INLINE_BLOCK || s.display == DISPLAY_INLINE_TABLE;
}

// A request's max: 0 is "none", so a real maximum of 0 is the defined zero.
int32_t as_max(int64_t v) {
  // Without the substitution a maximum that comes out as exactly 0 would be read as no limit.
  int32_t m = sat(v);
  return m == 0 ? DEFINED_ZERO : m;
}

// A length may have a fixed part, a flexible part or both, and the line request carries them
// separately.
line_request margin_request(view* v, element* c, const length_triple& l, int32_t base, bool horizontal) {
  line_request r;
  to_px_flex(v, c, l, {base, base}, horizontal, r.base, r.flex);
  return r;
}

// What a child asks of its track(s) along an axis, and of the lines before and after its cell. An
// atomic inline child brings its margins into its cell; another child asks them of the lines.
void cell_request_of(view* v, element* grid, element* c, bool horizontal, cell_request& req, line_request& before,
                     line_request& after) {
  const style& s = style_of(v, c);
  // Percentages resolve against the grid's own width on both axes, so that width has to be stored
  // before requests are gathered.
  int32_t base = grid->layout->width;
  req = cell_request();
  before = after = line_request();
  bool atomic = is_atomic_inline(v, c);
  int32_t extent = horizontal ? (atomic ? c->horizontal_box_extras(v) : c->horizontal_insets(v))
                              : (atomic ? c->vertical_box_extras(v) : c->vertical_insets(v));
  // Vertically the content height at the width the child got counts as its minimum, as does
  // what its style asks.
  int32_t least = horizontal ? c->min_width(v, base)
                             : std::max({c->min_height(v, base), c->used_height(v, 0), val(c->layout->min_height)});
  // The request covers the child with its extent: with an extent of 10, a minimum of 40 and a
  // maximum of 100, the track is asked for at least 50 and at most 110. The maximum is passed on
  // only for children that are not atomic.
  req.min = sat(int64_t(extent) + least);
  if (!atomic) {
    int32_t mx = horizontal ? c->max_width(v, base) : c->max_height(v, base);
    if (defined(mx)) req.max = as_max(int64_t(extent) + mx);
    int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
    before = margin_request(v, c, s.margin[a], base, horizontal);
    after = margin_request(v, c, s.margin[b], base, horizontal);
  }
  req.flex = flex_weight(horizontal ? s.width : s.height);
  if (horizontal)
    req.preferred = overflow_x(s) <= 0 ? sat(int64_t(extent) + c->max_content_width(v)) : 0;
  else
    req.preferred = overflow_y(s) <= 0 ? c->max_content_height(v) : 0;
}

// Spacing and margin overlap instead of adding up: a margin of 4 and a spacing of 10 give 10. The
// fixed and flexible parts are compared separately.
void at_least(line_request& r, const line_request& spacing) {
  r.base = std::max(r.base, spacing.base);
  r.flex = std::max(r.flex, spacing.flex);
}

// The child's baseline as box fitting takes it: the bottom of its content.
row_baseline baseline_of(const layout_data& d) {
  // Ascent runs from the top border edge to the bottom of the content, descent from there to the
  // bottom border edge. It reads the child's min_height, so the child must have been laid out at
  // its width.
  row_baseline b;
  b.ascent = sat(int64_t(d.borders[1]) + d.paddings[1] + val(d.min_height));
  b.descent = sat(int64_t(d.paddings[3]) + d.borders[3]);
  return b;
}

// Vertical alignment of a child in its slot: middle for flexible boxes and block-level children;
// an inline child's own vertical-align (baseline when unset).
int32_t grid_cell_vertical_align(view* v, element* c) {
  const style& s = style_of(v, c);
  if (axis_flex_weight(s, false) > 0) return 2;
  if (!displayed(s)) return 2;
  if (!flows_inline(s) && s.display != DISPLAY_CONTENTS) return 2;
  return is_set(s.vertical_align) ? s.vertical_align : 6;
}

}  // namespace

// Starts from nothing each time. Without children both track sets stay empty, and the layout
// passes take that as an empty grid.
void build_grid_cells(view* v, element* el) {
  grid_layout_data* g = grid_data_of(el);
  if (!g) return;
  g->columns.resize(0);
  g->columns.clear();
  g->rows.resize(0);
  g->rows.clear();
  g->cells.clear();
  if (!g->layout_children.length()) return;
  const tool::function_value* f = style_of(v, el).flow_def.ptr();
  if (f && f->name() == tool::wchars(u"row"))
    build_row_template_cells(v, el, *g, *f);
  else if (f && f->name() == tool::wchars(u"grid"))
    build_grid_template_cells(v, *g, *f);
  else
    build_keyword_cells(v, *g);
}

void block_grid_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  grid_layout_data* g = grid_data_of(el);
  if (!g) return;
  layout_data& d = *g;
  // Dropping the height results keeps layout_width from taking its early return on heights found
  // with the old column requests.
  d.min_height = d.max_height = UNDEF;
  // Cells are built only while there are no tracks. Otherwise they are kept and just the recorded
  // requests are cleared, so a change of children has to go through drop or build_grid_cells to be
  // seen.
  if (!g->columns.track_count() || !g->rows.track_count()) {
    build_grid_cells(v, el);
  } else {
    g->columns.clear();
    g->rows.clear();
  }
  int32_t columns = g->columns.track_count();
  if (g->cells.empty() || !columns || !g->rows.track_count()) {
    d.min_width = d.max_width = 0;
    return;
  }
  line_request spacing = margin_request(v, el, style_of(v, el).border_spacing_x, d.width, true);
  int spans = 0;
  cell_request req;
  line_request before, after;
  for (const grid_cell& cell : g->cells) {
    if (!cell.el) continue;
    // Done for spanning cells as well, before they are put off to the second loop, because their
    // requests are read there.
    fit_block_child_width(v, cell.el, {d.width, d.height});
    if (cell.last_column > cell.first_column) {
      ++spans;
      continue;
    }
    cell_request_of(v, el, cell.el, true, req, before, after);
    // Border spacing applies to inner lines only. The line before the first column and the one
    // after the last keep just the child's margins.
    if (cell.first_column > 0) at_least(before, spacing);
    if (cell.last_column < columns - 1) at_least(after, spacing);
    g->columns.add_cell(cell.first_column, req, before, after);
  }
  // Spans are added once every single-column cell is in, so that they meet columns which already
  // hold their own requests. The counter ends the loop after the last span.
  for (const grid_cell& cell : g->cells) {
    if (spans == 0) break;
    if (!cell.el || cell.last_column <= cell.first_column) continue;
    --spans;
    cell_request_of(v, el, cell.el, true, req, before, after);
    g->columns.add_span(cell.first_column, cell.last_column, req, before, after);
  }
  int64_t insets = int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2];
  d.min_width = sat(insets + g->columns.min_total);
  // The preferred total can be below the minimum total, so the larger is used and max_width does
  // not fall under min_width.
  d.max_width = sat(insets + std::max(g->columns.min_total, g->columns.preferred_total));
}

// Returns the height the content needs at this width. Children get their final width here, but
// their x is still relative to the slot until layout_height has run.
int32_t block_grid_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  grid_layout_data* g = grid_data_of(el);
  if (!g) return 0;
  layout_data& d = *g;
  d.width = std::max(width, 0);
  gool::rect in = inner_box(v, el);
  int32_t iw = std::max(in.width(), 0);
  // Nothing is redone when the inner width is unchanged and both earlier results still stand.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == iw) return val(d.min_height);
  d.box_width = iw;
  // Resetting the height makes the following layout_height place the children again, unless the
  // client box is itself 0 high.
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  // The intrinsic pass also supplies the cells and the column requests that are solved below.
  if (!defined(d.min_width)) el->calc_intrinsic_widths(v);
  int64_t insets = int64_t(d.insets_a[1]) + d.insets_a[3] + d.insets_b[1] + d.insets_b[3];
  if (g->cells.empty() || !g->columns.track_count() || !g->rows.track_count()) {
    d.min_height = d.max_height = sat(insets);
    return d.min_height;
  }
  // The columns must be solved before the loop over the cells, which reads slot widths from them.
  d.content_offset_x = -grid_constraint_solve(g->columns, iw, content_horizontal_align(v, el));
  // Clearing keeps the number of rows and removes what an earlier pass asked of them; otherwise
  // old, larger heights would remain.
  g->rows.clear();
  g->row_baselines.clear();
  line_request spacing = margin_request(v, el, style_of(v, el).border_spacing_y, d.width, false);
  int32_t rows = g->rows.track_count();
  int spans = 0;
  cell_request req;
  line_request before, after;
  for (grid_cell& cell : g->cells) {
    element* c = cell.el;
    // A child still on the shared default layout data has none of its own, and writing to it would
    // affect other elements.
    if (!c || c->layout == layout_data::default_instance()) continue;
    const style& cs = style_of(v, c);
    int32_t slot = g->columns.extent(cell.first_column, cell.last_column);
    if (position_of(cs) >= POSITION_RELATIVE) register_positioned(v, c);
    layout_data& cd = *c->layout;
    if (flows_inline(cs)) {
      fit_box_horizontally(v, c, slot, true, content_horizontal_align(v, c));
    } else {
      // The child's x and width describe its content box. In a slot of 100, with borders of 1 and
      // paddings of 4 on both sides, x is 5 and the width 90.
      cd.x = sat(int64_t(cd.borders[0]) + cd.paddings[0]);
      c->set_width(v, sat(int64_t(slot) - cd.borders[0] - cd.paddings[0] - cd.paddings[2] - cd.borders[2]));
    }
    // The slot-relative x is kept in the cell, so repeated height passes start from it and do not
    // add the column start twice.
    cell.x = cd.x;
    c->resolve_vertical_insets(v, {d.width, d.height});
    if (cell.last_row > cell.first_row) {
      ++spans;
      continue;
    }
    // This has to follow the width step: the vertical request reads the height the child's content
    // took at that width.
    cell_request_of(v, el, c, false, req, before, after);
    if (cell.first_row > 0) at_least(before, spacing);
    if (cell.last_row < rows - 1) at_least(after, spacing);
    // Only a child that sets baseline alignment itself contributes to the row's baseline; an unset
    // value reads as 0 here.
    if (kw_or(cs.vertical_align, 0) == 6) {
      row_baseline b = baseline_of(cd);
      if (b.ascent != 0) {
        // The list grows only as far as the last row with a baseline, so readers have to check its
        // size.
        if (g->row_baselines.size() <= size_t(cell.first_row)) g->row_baselines.resize(size_t(cell.first_row) + 1);
        row_baseline& rb = g->row_baselines[size_t(cell.first_row)];
        rb.ascent = std::max(rb.ascent, b.ascent);
        rb.descent = std::max(rb.descent, b.descent);
        // Aligned children can need more than the tallest of them. With 20 above and 5 below for
        // the first, and 12 above and 10 below for the second, the row needs 20 + 10 = 30.
        req.min = std::max(req.min, sat(int64_t(rb.ascent) + rb.descent));
      }
    }
    g->rows.add_cell(cell.first_row, req, before, after);
  }
  for (grid_cell& cell : g->cells) {
    if (spans == 0) break;
    element* c = cell.el;
    if (!c || c->layout == layout_data::default_instance() || cell.last_row <= cell.first_row) continue;
    --spans;
    cell_request_of(v, el, c, false, req, before, after);
    // A cell over several rows asks for a flex of at least 1 even when its height is not flexible;
    // column spans have no such floor.
    req.flex = std::max(req.flex, 1);
    g->rows.add_span(cell.first_row, cell.last_row, req, before, after);
  }
  d.min_height = sat(insets + g->rows.min_total);
  d.max_height = sat(insets + std::max(g->rows.min_total, g->rows.preferred_total));
  d.scroll_height = d.min_height;
  d.scroll_width = val(d.min_width);
  return d.min_height;
}

// Solves the rows for the given height and gives every child its final place. It returns the
// width, and reads the columns and row baselines left by layout_width.
int32_t block_grid_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  grid_layout_data* g = grid_data_of(el);
  if (!g) return 0;
  layout_data& d = *g;
  d.height = std::max(height, 0);
  gool::rect cbox = el->client_box(v);
  if (g->cells.empty()) {
    d.box_height = cbox.height();
    return d.width;
  }
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == cbox.height()) return d.width;
  d.box_width = cbox.width();
  d.box_height = cbox.height();
  if (!g->columns.track_count() || !g->rows.track_count()) return d.width;
  // The content origin in 32 bits: inner borders and paddings can be larger than 16 bits hold.
  gool::rect in = inner_box(v, el);
  gool::point origin(in.left, in.top);
  d.content_offset_y = -grid_constraint_solve(g->rows, std::max(in.height(), 0), content_vertical_align(v, el));
  for (grid_cell& cell : g->cells) {
    element* c = cell.el;
    if (!c || c->layout == layout_data::default_instance()) continue;
    const style& cs = style_of(v, c);
    layout_data& cd = *c->layout;
    int32_t slot = g->rows.extent(cell.first_row, cell.last_row);
    if (flows_inline(cs)) {
      int32_t baseline = UNDEF;
      // A baseline is passed on only for a cell in a single row that recorded one; a cell over
      // several rows has no one baseline to follow.
      if (cell.first_row == cell.last_row && size_t(cell.first_row) < g->row_baselines.size() &&
          g->row_baselines[size_t(cell.first_row)].ascent)
        baseline = g->row_baselines[size_t(cell.first_row)].ascent;
      fit_box_vertically(v, c, slot, true, grid_cell_vertical_align(v, c), baseline);
    } else {
      cd.y = sat(int64_t(cd.borders[1]) + cd.paddings[1]);
      c->set_height(v, sat(int64_t(slot) - cd.borders[1] - cd.paddings[1] - cd.paddings[3] - cd.borders[3]));
    }
    cell.y = cd.y;
    // Slot offset, track start and content origin add up to the child's place in the element: 5 +
    // 120 + 8 = 133.
    cd.x = sat(int64_t(cell.x) + g->columns.track(cell.first_column).start + origin.x);
    cd.y = sat(int64_t(g->rows.track(cell.first_row).start) + cell.y + origin.y);
  }
  return d.width;
}

// ---- the grid's rows and columns ----------------------------------------------------------------------

int32_t block_grid_class::row_count(view*, element* el) const {
  grid_layout_data* g = grid_data_of(el);
  return g ? g->rows.track_count() : 0;
}

int32_t block_grid_class::column_count(view*, element* el) const {
  grid_layout_data* g = grid_data_of(el);
  return g ? g->columns.track_count() : 0;
}

// A cell over several rows is listed under its first row only. An unclaimed template cell adds a
// null handle, and out is added to without being cleared.
void block_grid_class::row_elements(view*, element* el, int32_t row, tool::array<tool::handle<element>>& out) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g || row < 0 || row >= g->rows.track_count()) return;
  for (const grid_cell& c : g->cells)
    if (c.first_row == row) out.push(tool::handle<element>(c.el));
}

void block_grid_class::column_elements(view*, element* el, int32_t column,
                                       tool::array<tool::handle<element>>& out) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g || column < 0 || column >= g->columns.track_count()) return;
  for (const grid_cell& c : g->cells)
    if (c.first_column == column) out.push(tool::handle<element>(c.el));
}

// Positions are measured from the start of the tracks; the content origin added to the children's
// positions is not included.
bool block_grid_class::row_extent(view*, element* el, int32_t row, int32_t& start, int32_t& end) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g || row < 0 || row >= g->rows.track_count()) return false;
  start = g->rows.track(row).start;
  end = sat(int64_t(start) + g->rows.track(row).size);
  return true;
}

bool block_grid_class::column_extent(view*, element* el, int32_t column, int32_t& start, int32_t& end) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g || column < 0 || column >= g->columns.track_count()) return false;
  start = g->columns.track(column).start;
  end = sat(int64_t(start) + g->columns.track(column).size);
  return true;
}

// Finds the first row that ends below y. With rows at 0 to 20 and 24 to 44, y = 22 falls in the
// gap and gives row 1; a y above the first row gives row 0, and one past the last row fails.
bool block_grid_class::row_at(view*, element* el, int32_t y, int32_t& row) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g) return false;
  for (int32_t i = 0; i < g->rows.track_count(); ++i) {
    const track_record& t = g->rows.track(i);
    if (int64_t(y) < int64_t(t.start) + t.size) {
      row = i;
      return true;
    }
  }
  return false;
}

// A gap belongs to the column before it, unlike in row_at: with columns starting at 0 and 24, x =
// 22 gives column 0. For the last column the bound is the start of the closing record.
bool block_grid_class::column_at(view*, element* el, int32_t x, int32_t& column) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g) return false;
  int32_t n = g->columns.track_count(), i = 0;
  while (i < n && x >= g->columns.track(i + 1).start) ++i;
  if (i >= n) return false;
  column = i;
  return true;
}

// The first cell that covers the place decides, so the result is also null where an unclaimed
// template cell lies.
element* block_grid_class::element_at(view*, element* el, int32_t row, int32_t column) const {
  grid_layout_data* g = grid_data_of(el);
  if (!g) return nullptr;
  for (const grid_cell& c : g->cells)
    if (c.first_row <= row && row <= c.last_row && c.first_column <= column && column <= c.last_column) return c.el;
  return nullptr;
}

}  // namespace html
