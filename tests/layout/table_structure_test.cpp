/*
 * Checks how table markup is turned into a grid of slots, and how that grid is queried. Most tests
 * lay out a page and print the table's children with their slots as one string, where a dot is an
 * empty slot and a caret one covered by a span. That string shows the order of the sections, the
 * filling of short rows and the reach of spans together. The remaining tests cover the reading of
 * span attributes, the lookups between elements and slots, and the limits on oversized or
 * misplaced markup.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "layout/table_structure.h"
#include "layout_test_support.h"
#include "support/debug_capture.h"

namespace {

using layout_test::lay_out;

// The covered-slot marker is recognised by address before its attributes are looked at, so it is
// not printed like an ordinary cell. An id wins over the tag name, which is why bodies made by the
// layout, having no id, show up as "tbody".
std::string name_of(html::element* e) {
  if (!e) return ".";
  if (e == html::covered_slot_marker()) return "^";
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) return std::string(tool::ustring_to_utf8(id()).c_str());
  tool::string t = e->tag_name();
  return std::string(t.chars(), t.length());
}

// The table's layout children in order; a body as its slots, rows separated by "|".
std::string structure(html::element* table) {
  html::table_layout_data* t = html::table_data_of(table);
  if (!t) return "not a table";
  std::string s;
  for (int i = 0; i < t->layout_children.length(); ++i) {
    html::element* c = t->layout_children[i];
    s += s.empty() ? "" : " ";
    s += name_of(c);
    // Children without body data, such as captions or stray elements, are printed by name only.
    if (html::table_body_layout_data* b = html::table_body_data_of(c)) {
      s += "{";
      for (int32_t r = 0; r < b->row_count(); ++r) {
        if (r) s += "|";
        // Each row is printed to the body's full column count, so a short row shows its empty
        // slots as dots.
        for (int32_t k = 0; k < b->column_count(); ++k) s += (k ? " " : "") + name_of(b->slot(r, k).el);
      }
      s += "}";
    }
  }
  return s;
}

struct shape {
  const char* what;
  const char* table;  // the table is #t
  const char* expected;
};

class table_shapes : public ::testing::TestWithParam<shape> {};

TEST_P(table_shapes, build_their_grid) {
  const shape& c = GetParam();
  // Has to be created before the layout runs, so that warnings about odd markup are captured; this
  // test ignores them.
  test_support::debug_text quiet;
  auto doc = lay_out(std::string("<html><body>") + c.table + "</body></html>");
  EXPECT_EQ(structure(doc["t"]), c.expected) << c.what;
}

// In the first spans case a fills columns 0 and 1, so b lands in column 2. Its rowspan of 3
// reaches only row 1, because the body has two rows. The second row then has c in column 0,
// nothing in column 1, and b's covered slot in column 2. In the overlap case c spans three
// columns, which widens the grid to three and takes over the slot that b had covered below itself.
INSTANTIATE_TEST_SUITE_P(
    rows, table_shapes,
    ::testing::Values(
        shape{"rows directly in a table get a body of their own",
              "<div id=t style='display:table'><div style='display:table-row'><p id=a></p><p id=b></p></div>"
              "<div style='display:table-row'><p id=c></p></div></div>",
              "tbody{a b|c .}"},
        shape{"a caption between rows opens a new body",
              "<div id=t style='display:table'><div style='display:table-row'><p id=a></p></div><caption id=cap>"
              "</caption><div style='display:table-row'><p id=b></p></div></div>",
              "tbody{a} cap tbody{b}"},
        shape{"a body after the foot goes before it; a head stays first",
              "<table id=t><thead id=h><tr><td id=a></td></tr></thead><tfoot id=f><tr><td id=b></td></tr></tfoot>"
              "<tbody id=m><tr><td id=c></td></tr></tbody></table>",
              "h{a} m{c} f{b}"},
        shape{"a head after a body stays after it; a body after only feet goes after them",
              "<table id=t><tfoot id=f><tr><td id=a></td></tr></tfoot><tbody id=m><tr><td id=b></td></tr></tbody>"
              "<thead id=h><tr><td id=c></td></tr></thead></table>",
              "f{a} m{b} h{c}"},
        shape{"spans cover slots; a rowspan of 3 in the last row is cut to it",
              "<table id=t><tr><td id=a colspan=2></td><td id=b rowspan=3></td></tr><tr><td id=c></td></tr></table>",
              "tbody{a ^ b|c . ^}"},
        shape{"a rowspan of 0, -2 or letters counts 1",
              "<table id=t><tr><td id=a rowspan=0></td><td id=b rowspan=-2></td><td id=c rowspan=xy></td></tr>"
              "<tr><td id=d></td></tr></table>",
              "tbody{a b c|d . .}"},
        shape{"a later span covers the slots an earlier one covers",
              "<table id=t><tr><td id=a></td><td id=b rowspan=2></td></tr><tr><td id=c colspan=3></td></tr></table>",
              "tbody{a b .|c ^ ^}"},
        shape{"rows without cells and a short row",
              "<table id=t><tr></tr><tr><td id=a></td><td id=b></td></tr><tr></tr></table>", "tbody{. .|a b|. .}"}));

TEST(table_structure, a_stray_child_is_laid_out_with_a_warning) {
  test_support::debug_text out;
  auto doc = lay_out("<html><body><table id=t><div id=d></div><caption></caption><tr><td id=a></td></tr></table></body></html>");
  EXPECT_EQ(structure(doc["t"]), "d caption tbody{a}");
  // Comparing the whole text also proves that the caption and the bare row cause no warning of
  // their own.
  EXPECT_EQ(out.text, "<div> element is not expected in <table>\n");
}

TEST(table_structure, span_attributes) {
  struct span_case {
    const char* text;
    int32_t rowspan, colspan;
  };
  // The same text is read as both attributes. Leading blanks and trailing letters are tolerated,
  // and values below 1 count as 1. Only colspan is capped here, at 1000; an excessive rowspan is
  // returned as it is and cut later, when the grid knows its number of rows.
  const span_case cases[] = {
      {"", 1, 1}, {"0", 1, 1}, {"-2", 1, 1}, {"xy", 1, 1}, {" 3", 3, 3}, {"99999", 99999, 1000}, {"4x", 4, 4},
  };
  for (const span_case& c : cases) {
    tool::handle<html::element> td(new html::element(html::TAG_TD));
    tool::ustring v = tool::utf8_to_ustring(tool::chars(c.text, std::strlen(c.text)));
    td->attributes.set(html::ATTR_ROWSPAN, v);
    td->attributes.set(html::ATTR_COLSPAN, v);
    EXPECT_EQ(html::cell_span_attribute(td, html::ATTR_ROWSPAN), c.rowspan) << c.text;
    EXPECT_EQ(html::cell_span_attribute(td, html::ATTR_COLSPAN), c.colspan) << c.text;
  }
}

// A cell may span 1000 columns at most and no further down than the body's rows: one cell asking
// for 20000 x 20000 slots gets 1000 x 2.
TEST(table_structure, huge_spans_are_bounded) {
  auto doc = lay_out(
      "<html><body><table id=t><tbody id=b><tr><td id=a rowspan=20000 colspan=20000></td></tr><tr><td id=c></td></tr>"
      "</tbody></table></body></html>");
  int32_t rows = 0, columns = 0;
  html::table_dimensions(doc["b"], rows, columns);
  EXPECT_EQ(rows, 2);
  // The wide cell takes columns 0 to 999 in both rows, so the second row's own cell is pushed to
  // column 1000, making 1001 columns.
  EXPECT_EQ(columns, 1001);
  int32_t r0, r1, c0, c1;
  ASSERT_TRUE(html::table_cell_position(doc["b"], doc["a"], r0, r1, c0, c1));
  // Both ends of the reported range are inclusive, hence the + 1.
  EXPECT_EQ(r1 - r0 + 1, 2);
  EXPECT_EQ(c1 - c0 + 1, 1000);
}

TEST(table_structure, cell_queries) {
  auto doc = lay_out(
      "<html><body><table id=t><tbody id=b><tr><td id=a rowspan=2><span id=in></span></td><td id=b1></td></tr>"
      "<tr><td id=c></td></tr><tr><td id=d colspan=2></td></tr></tbody></table></body></html>");
  // The grid under test has a and b1 in row 0, a covered slot and c in row 1, and d with a covered
  // slot in row 2.
  html::element* b = doc["b"];
  EXPECT_EQ(html::table_cell_at(b, 0, 0), doc["a"]);
  EXPECT_EQ(html::table_cell_at(b, 1, 0), nullptr);  // covered
  EXPECT_EQ(html::table_cell_at(b, 1, 1), doc["c"]);
  // A row past the end gives null instead of reading outside the grid.
  EXPECT_EQ(html::table_cell_at(b, 7, 0), nullptr);
  html::element* cell = nullptr;
  int32_t r0, r1, c0, c1;
  // Unlike table_cell_at, this resolves a covered slot to the cell that owns it and returns that
  // cell's full range.
  ASSERT_TRUE(html::table_cell_covering(b, 1, 0, cell, r0, r1, c0, c1));
  EXPECT_EQ(cell, doc["a"]);
  EXPECT_EQ(r1, 1);
  ASSERT_TRUE(html::table_cell_position(b, doc["in"], r0, r1, c0, c1));  // from inside the cell
  // Packs the four indices into one number, a decimal digit each: first row, last row, first
  // column, last column. Rows 0 to 1 and column 0 give 0100.
  EXPECT_EQ(r0 * 1000 + r1 * 100 + c0 * 10 + c1, 100);
  ASSERT_TRUE(html::table_cell_position(b, doc["d"], r0, r1, c0, c1));
  // Row 2 alone with columns 0 to 1 reads as 2, 2, 0, 1.
  EXPECT_EQ(r0 * 1000 + r1 * 100 + c0 * 10 + c1, 2201);
  // The table encloses the body, so no cell of that body contains it and the lookup fails.
  EXPECT_FALSE(html::table_cell_position(b, doc["t"], r0, r1, c0, c1));
  EXPECT_EQ(b->row_count(nullptr), 3);
  EXPECT_EQ(b->column_count(nullptr), 2);
  tool::array<tool::handle<html::element>> row = b->row_elements(nullptr, 1);  // the covered slot is skipped
  ASSERT_EQ(row.length(), 1);
  EXPECT_EQ(row[0], doc["c"]);
  tool::array<tool::handle<html::element>> column = b->column_elements(nullptr, 1);
  EXPECT_EQ(column.length(), 2);  // b1 and c; d's covered slot is skipped
  int32_t r = -1, c = -1;
  EXPECT_TRUE(b->find_cell(nullptr, doc["d"], r, c));
  // Row 2, column 0: a spanning cell is found at its first slot.
  EXPECT_EQ(r * 10 + c, 20);
  EXPECT_EQ(b->element_at(nullptr, 2, 0), doc["d"]);
}

// Bad input: tables nested a hundred deep, cells outside rows, spans everywhere.
TEST(table_structure, bad_input_is_bounded) {
  std::string nested;
  for (int i = 0; i < 100; ++i) nested += "<table><tr><td>";
  nested += "<p id=deep style='height:5px'></p>";
  for (int i = 0; i < 100; ++i) nested += "</td></tr></table>";
  test_support::debug_text quiet;
  auto doc = lay_out("<html><body>" + nested + "</body></html>");
  // The innermost paragraph keeps its own height, so layout got through all hundred levels.
  EXPECT_EQ(doc["deep"]->layout->height, 5);
  // A cell straight in a table is a plain child of it.
  auto loose = lay_out("<html><body><div id=t style='display:table'><p id=c style='display:table-cell;height:4px'></p>"
                       "</div></body></html>");
  EXPECT_EQ(structure(loose["t"]), "c");
  EXPECT_EQ(loose["c"]->layout->height, 4);
  // Cells sit outside rows here, and fifty more ask for 99999 slots each way. With the 1000-column
  // cap those fifty can claim at most 50 * 1000 = 50,000 columns. The exact grid is left open; the
  // test only needs layout to finish and leave table data behind.
  std::string odd = "<table id=t><td id=a></td><tbody><td rowspan=9 colspan=9></td></tbody><tr>";
  for (int i = 0; i < 50; ++i) odd += "<td rowspan=99999 colspan=99999></td>";
  odd += "</tr></table>";
  auto doc2 = lay_out("<html><body>" + odd + "</body></html>");
  EXPECT_NE(html::table_data_of(doc2["t"]), nullptr);
}

}  // namespace
