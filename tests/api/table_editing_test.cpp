// Table editing in the rich-text editor on tables the page lays out: merging, splitting, inserting
// and deleting rows and columns with rowspans and colspans, each undone and redone to the same
// markup; a table whose grid has a hole stops halfway and is left exactly as it was; inside an open
// transaction the changes go into its action.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include "dom/element.h"
#include "dom/markup/html_ostream.h"
#include "editing/richtext_ctl.h"
#include "editing/table_ops.h"
#include "editing/undo_action.h"
#include "host_document.h"
#include "layout/selection_ctx.h"
#include "layout/table_structure.h"
#include "base/utf.h"
#include "view/event.h"

namespace {

using html::behavior::richtext_ctl;

// Fixture for tests that edit one table through a bare editor. A test calls open first, then
// places a caret or a cell rectangle, runs an operation and compares rows() with literal markup.
// Positions are grid slots, not child indexes: in a row whose column 0 is covered by a rowspan
// from above, the row's first own cell sits at column 1.
class TableEditing : public test_api::HostDocument {
 protected:
  void TearDown() override {
    // Detaching needs the view and the element, so it comes before the base class tears the
    // document down. A test that has detached the editor itself leaves ed null and skips this.
    if (ed) ed->detach(v, by_id(u"ed"));
    ed = nullptr;
    HostDocument::TearDown();
  }
  void open(const std::string& rows) {
    load("<html><body><div id=ed><table id=t>" + rows + "</table></div></body></html>");
    // A failed assertion here returns from open only, not from the test that called it.
    ASSERT_TRUE(draw());
    ed = new richtext_ctl();
    ed->attach(v, by_id(u"ed"));
  }
  // Looked up anew on each call because operations may replace or remove nodes. The table must
  // exist: the lookup result is dereferenced unchecked.
  html::element* body() { return by_id(u"t")->first_element_child(); }
  // The rows of the table as markup.
  std::string rows() {
    // Merging the whole grid removes the table, and body() may not be called then.
    html::element* t = by_id(u"t");
    if (!t) return "no table";
    html::ostream_8 os;
    // Emits the content of the table's first child element, so expected strings start at the first
    // row tag.
    body()->emit_content(os, nullptr);
    return std::string(reinterpret_cast<const char*>(os.output.head()), size_t(os.output.length()));
  }
  // Selects the cells of the rectangle, as dragging over them does.
  void select_cells(int r0, int c0, int r1, int c1) {
    // An earlier operation may have changed the markup, so the view is updated before the grid is
    // read and caret positions are computed.
    v->update_now(false);
    html::selection_ctx* s = ed->selection_context();
    html::element* first = covering(r0, c0);
    html::element* last = covering(r1, c1);
    ASSERT_TRUE(first && last);
    // The caret goes to the last cell and the anchor to the first, as after a drag from top left
    // to bottom right. The cell fields are then filled in by hand.
    ed->set_selection(v, last->first_caret_position(v), first->first_caret_position(v));
    s->selection_table = body();
    s->first_row = r0, s->last_row = r1, s->first_column = c0, s->last_column = c1;
    s->selected_cells.clear();
    // A spanning cell covers several slots but must be listed once. With a colspan of 2 above two
    // plain cells, the four slots of (0,0) to (1,1) give three cells.
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        if (html::element* x = covering(r, c); x && s->selected_cells.index_of(tool::handle<html::element>(x)) < 0)
          s->selected_cells.push(tool::handle<html::element>(x));
    s->type = html::SELECTION_CELLS;
  }
  // Finds the cell lying over a slot even when it starts elsewhere, and gives null for a hole in
  // the grid. The position and span outputs are not needed here.
  html::element* covering(int r, int c) {
    html::element* x = nullptr;
    int32_t a, b, d, e;
    return html::table_cell_covering(body(), r, c, x, a, b, d, e) ? x : nullptr;
  }
  // The caret in the cell that starts at the slot.
  void caret_in(int r, int c) {
    v->update_now(false);
    // Unlike covering(), this needs a slot where a cell begins; a slot that is merely spanned
    // fails the assertion below.
    html::element* x = html::table_cell_at(body(), r, c);
    ASSERT_NE(x, nullptr);
    // The empty second bookmark leaves no anchor, so there is a caret and no selected range.
    ed->set_selection(v, x->first_caret_position(v), html::bookmark());
  }
  tool::handle<richtext_ctl> ed;
};

using table_op = std::function<bool(html::view*, richtext_ctl&)>;

// Also compared directly with rows(), so it must stay exactly in the form the serializer writes.
const char three_by_three[] =
    "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
    "<tr><td>g</td><td>h</td><td>i</td></tr>";

struct table_case {
  const char* name;
  const char* rows;
  int r0, c0, r1, c1;  // a cell selection; r1 < 0: the caret in cell (r0, c0)
  // Row and column insertion take an extra flag, true for after and false for before, so those
  // cases wrap the call in a lambda.
  table_op op;
  const char* after;
};

// In the second case "ab" covers columns 0 and 1 while the rectangle starts at column 1. The cell
// is split, "ab" stays in column 0, and the empty new cell merges with c, e and f into "cef", two
// columns by two rows. A merge writes both span attributes, even a rowspan of 1.
const table_case table_cases[] = {
    {"merging a 2x2 rectangle keeps the contents in row order", three_by_three, 0, 0, 1, 1,
     html::behavior::merge_table_cells,
     "<tr><td colspan=\"2\" rowspan=\"2\">abde</td><td>c</td></tr><tr><td>f</td></tr><tr><td>g</td><td>h</td><td>i</td></tr>"},
    {"merging a rectangle splits a cell that reaches out of it", "<tr><td colspan=\"2\">ab</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>",
     0, 1, 1, 2, html::behavior::merge_table_cells,
     "<tr><td>ab</td><td colspan=\"2\" rowspan=\"2\">cef</td></tr><tr><td>d</td></tr>"},
    {"delete over whole rows deletes the rows", three_by_three, 1, 0, 1, 2, html::behavior::delete_table_cell_range,
     "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>g</td><td>h</td><td>i</td></tr>"},
    {"delete over a rectangle that is not whole rows merges it", three_by_three, 0, 0, 0, 1,
     html::behavior::delete_table_cell_range,
     "<tr><td colspan=\"2\" rowspan=\"1\">ab</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr><tr><td>g</td><td>h</td><td>i</td></tr>"},
    {"the caret cell's column goes", three_by_three, 1, 1, -1, -1, html::behavior::delete_table_columns,
     "<tr><td>a</td><td>c</td></tr><tr><td>d</td><td>f</td></tr><tr><td>g</td><td>i</td></tr>"},
    {"a cell spanning into deleted rows moves down with a smaller rowspan",
     "<tr><td rowspan=\"3\">x</td><td>b</td></tr><tr><td>e</td></tr><tr><td>h</td></tr>", 0, 0, -1, -1,
     html::behavior::delete_table_rows, "<tr><td rowspan=\"2\">x</td><td>e</td></tr><tr><td>h</td></tr>"},
    {"deleting the one row a rowspan from above covers drops the attribute",
     "<tr><td rowspan=\"2\">x</td><td>b</td></tr><tr><td>e</td></tr><tr><td>g</td><td>h</td></tr>", 1, 1, -1, -1,
     html::behavior::delete_table_rows, "<tr><td>x</td><td>b</td></tr><tr><td>g</td><td>h</td></tr>"},
    {"splitting a colspan in the first row copies the cell's tag",
     "<tr><th colspan=\"3\">x</th></tr><tr><td>a</td><td>b</td><td>c</td></tr>", 0, 0, -1, -1,
     html::behavior::split_table_cells, "<tr><th>x</th><th></th><th></th></tr><tr><td>a</td><td>b</td><td>c</td></tr>"},
    {"splitting a rowspan in column 0 starts the next row with the new cell",
     "<tr><td rowspan=\"2\">x</td><td>b</td></tr><tr><td>e</td></tr>", 0, 0, -1, -1, html::behavior::split_table_cells,
     "<tr><td>x</td><td>b</td></tr><tr><td></td><td>e</td></tr>"},
    {"a column after the last copies each row's last cell tag",
     "<tr><th>a</th><th>b</th></tr><tr><td>c</td><td>d</td></tr>", 0, 1, -1, -1,
     [](html::view* v, richtext_ctl& r) { return html::behavior::insert_table_column(v, r, true); },
     "<tr><th>a</th><th>b</th><th></th></tr><tr><td>c</td><td>d</td><td></td></tr>"},
    {"a column through a colspan widens it", "<tr><td colspan=\"2\">ab</td></tr><tr><td>c</td><td>d</td></tr>", 1, 1, -1,
     -1, [](html::view* v, richtext_ctl& r) { return html::behavior::insert_table_column(v, r, false); },
     "<tr><td colspan=\"3\">ab</td></tr><tr><td>c</td><td></td><td>d</td></tr>"},
    {"a row before a row spanned from above raises the rowspan",
     "<tr><td rowspan=\"2\">x</td><td>b</td></tr><tr><td>e</td></tr>", 1, 1, -1, -1,
     [](html::view* v, richtext_ctl& r) { return html::behavior::insert_table_row(v, r, false); },
     "<tr><td rowspan=\"3\">x</td><td>b</td></tr><tr><td></td></tr><tr><td>e</td></tr>"},
};

}  // namespace

TEST_F(TableEditing, OperationsUndoAndRedoToTheSameMarkup) {
  for (const table_case& k : table_cases) {
    SCOPED_TRACE(k.name);
    open(k.rows);
    // Taken from the loaded document rather than from the case's string, so undo is compared with
    // what the serializer gave before the change.
    std::string before = rows();
    if (k.r1 < 0)
      caret_in(k.r0, k.c0);
    else
      select_cells(k.r0, k.c0, k.r1, k.c1);
    EXPECT_TRUE(k.op(v, *ed));
    std::string after = rows();
    EXPECT_EQ(after, k.after);
    // The editor is new for each case, so a length of 1 means the whole operation, however many
    // nodes it touched, is a single undo step.
    ASSERT_EQ(ed->undo_stack.length(), 1);
    EXPECT_TRUE(ed->undo(v));
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(ed->redo(v));
    EXPECT_EQ(rows(), after);
    // The next case loads another page, so the editor is detached while its element still exists.
    ed->detach(v, by_id(u"ed"));
    ed = nullptr;
  }
}

TEST_F(TableEditing, MergeSelectsTheMergedContentAndTheWholeGridTakesTheTable) {
  open(three_by_three);
  select_cells(0, 0, 1, 1);
  ASSERT_TRUE(html::behavior::merge_table_cells(v, *ed));
  html::element* merged = html::table_cell_at(body(), 0, 0);
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(ed->caret().node && ed->caret().node->is_inside(merged, true));
  EXPECT_TRUE(ed->anchor().node && ed->anchor().node->is_inside(merged, true));
  // Both ends lie in the merged cell; that they differ shows its content is selected rather than a
  // caret placed in it.
  EXPECT_TRUE(differs(ed->caret(), ed->anchor()));

  // The merged cell still occupies four slots, so the grid remains three by three and these nine
  // slots yield six distinct cells.
  select_cells(0, 0, 2, 2);
  EXPECT_TRUE(html::behavior::merge_table_cells(v, *ed));
  // Merging every cell succeeds by taking the table element out of the document, and undo brings
  // it back.
  EXPECT_EQ(by_id(u"t"), nullptr);
  EXPECT_TRUE(ed->undo(v));
  EXPECT_NE(by_id(u"t"), nullptr);
}

TEST_F(TableEditing, RefusalsAndBrokenTablesChangeNothing) {
  // One cell is not a rectangle to merge; no cell at all gives nothing to work on.
  open(three_by_three);
  caret_in(0, 0);
  EXPECT_FALSE(html::behavior::merge_table_cells(v, *ed));
  ed->set_selection(v, html::bookmark(), html::bookmark());
  EXPECT_FALSE(html::behavior::delete_table_rows(v, *ed));
  // A refused operation must not leave even an empty action behind, or the user would get an undo
  // step that does nothing.
  EXPECT_TRUE(ed->undo_stack.is_empty());

  // The spanning cell is split before the hole of the grid is met: the split is taken back.
  open("<tr><td>a</td></tr><tr><td>b</td><td colspan=\"2\">c</td></tr>");
  std::string before = rows();
  // The selection ends at column 1 but c reaches column 2, which is why it has to be split. Row 0
  // has only column 0, so slots (0,1) and (0,2) are the hole.
  select_cells(1, 0, 1, 1);
  EXPECT_FALSE(html::behavior::merge_table_cells(v, *ed));
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(ed->undo_stack.is_empty());
}

TEST_F(TableEditing, AnOpenTransactionTakesTheChanges) {
  open(three_by_three);
  // While this is set, operations add their changes to it instead of pushing an action of their
  // own.
  ed->open_transaction = new html::behavior::action(*ed, tool::ustring(u"script"));
  select_cells(0, 0, 0, 1);
  EXPECT_TRUE(html::behavior::merge_table_cells(v, *ed));
  EXPECT_TRUE(ed->undo_stack.is_empty());
  EXPECT_FALSE(ed->open_transaction->is_empty());
  // The action never reached the undo stack, so it is undone directly.
  ed->open_transaction->undo(v, *ed);
  EXPECT_EQ(rows(), std::string(three_by_three));
  // Released before TearDown detaches the editor.
  ed->open_transaction = nullptr;
}

namespace {

// One pass of a command sent to the editor: the state the check wrote (-1: not handled) or, for
// the run, 1 when it was handled.
int32_t send_command(html::view* v, richtext_ctl& ed, const char16_t* name, uint32_t pass) {
  tool::handle<html::event_command> e(new html::event_command(ed.self(), pass, tool::ustring(name)));
  if (!ed.on_command(v, ed.self(), e)) return -1;
  // The fallback -2 keeps a handled check without an integer result apart from -1 and from the
  // states the test expects.
  return pass == 0 ? e->result().get_int(-2) : 1;
}

}  // namespace

// State 0 means the command can run and 2 that it cannot. A lone caret cannot merge, and a cell
// without spans cannot be split.
TEST_F(TableEditing, CommandRowsReportAvailabilityAndRun) {
  open("<tr><td colspan=\"2\">ab</td></tr><tr><td>c</td><td>d</td></tr>");
  struct {
    int r0, c0, r1, c1;
    const char16_t* name;
    int32_t state;
  } checks[] = {
      {1, 0, 1, 1, u"edit:merge-table-cells", 0},  {1, 0, -1, -1, u"edit:merge-table-cells", 2},
      {0, 0, -1, -1, u"edit:split-table-cells", 0}, {1, 1, -1, -1, u"edit:split-table-cells", 2},
      {0, 0, 1, 1, u"edit:split-table-cells", 0},   {1, 1, -1, -1, u"edit:delete-table-rows", 0},
      {1, 1, -1, -1, u"edit:insert-table-row:after", 0},
  };
  // All checks share one document, which works because the check pass leaves the table as it is.
  for (auto& k : checks) {
    SCOPED_TRACE(std::string(tool::ustring_to_utf8(tool::wchars(k.name, std::char_traits<char16_t>::length(k.name))).c_str()));
    if (k.r1 < 0)
      caret_in(k.r0, k.c0);
    else
      select_cells(k.r0, k.c0, k.r1, k.c1);
    EXPECT_EQ(send_command(v, *ed, k.name, 0), k.state);
  }
  caret_in(1, 1);
  EXPECT_EQ(send_command(v, *ed, u"edit:insert-table-row:after", 1), 1);
  EXPECT_EQ(rows(), "<tr><td colspan=\"2\">ab</td></tr><tr><td>c</td><td>d</td></tr><tr><td></td><td></td></tr>");
  // Without a cell the rows are not handled; Delete over selected whole rows removes them.
  ed->set_selection(v, html::bookmark(), html::bookmark());
  // With no cell to act on, the command is left unhandled, which differs from being handled and
  // reported unavailable.
  EXPECT_EQ(send_command(v, *ed, u"edit:delete-table-rows", 1), -1);
  // Rows 1 and 2 over columns 0 and 1 are the full width of the grid, so this counts as whole rows
  // and leaves only the colspan row.
  select_cells(1, 0, 2, 1);
  EXPECT_TRUE(ed->delete_forward(v));
  EXPECT_EQ(rows(), "<tr><td colspan=\"2\">ab</td></tr>");
}
