// Image maps: how items become cells, how fragments cut the source image, which source a
// resolution picks, and how fragments are found by name.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/document.h"
#include "dom/document_images.h"
#include "dom/image_map.h"
#include "dom/tag_table.h"

namespace {

using tool::ustring;
using tool::value;

// A source image of a fixed size that records what it was asked to draw.
class sized_image : public gool::image {
 public:
  explicit sized_image(gool::size s) : size_(s) {}
  gool::size size() const override { return size_; }
  // Only the source rectangle is kept. Target, opacity and graphics are ignored, so tests can pass
  // a null graphics and read back which pixels were asked for.
  void draw(gool::graphics*, const gool::rectf&, const gool::rect& src, uint8_t) override { drawn.push_back(src); }
  tool::handle<gool::image> mirrored() override {
    // The variant is made once and kept, so a test can reach the same object through the mirror
    // field and see what was drawn on it.
    if (!mirror) mirror = new sized_image(size_);
    return mirror.ptr();
  }
  tool::handle<gool::image> transposed() override {
    // Transposing swaps the sides: a 200 by 100 image yields one of 100 by 200.
    if (!transpose) transpose = new sized_image({size_.y, size_.x});
    return transpose.ptr();
  }
  gool::size size_;
  std::vector<gool::rect> drawn;
  tool::handle<sized_image> mirror, transpose;
};

// Packs one map item as a list value: a name, then no number, a cell number, a column and row, or
// a column and row followed by a span in columns and rows.
value item(std::initializer_list<value> parts) {
  tool::array<value> a;
  for (const value& p : parts) a.push(p);
  return value::make_array(a());
}
value name(const char16_t* n) { return value(ustring(n)); }

class ImageMaps : public ::testing::Test {
 protected:
  ImageMaps() : doc(new html::document(tool::chars("file:///t/index.html"), html::TAG_HTML)) {}

  // Defines "m" from one source icons.png.
  bool define(int32_t columns, int32_t rows, std::initializer_list<value> items) {
    tool::array<value> list;
    for (const value& v : items) list.push(v);
    tool::array<html::image_map_source> sources;
    sources.push({tool::string("file:///t/icons.png"), 0});
    return html::define_image_map(doc, ustring(u"m"), sources, columns, rows, list);
  }
  // Looks "m" up afresh on each call, so a redefinition is seen at once. The cast gives null when
  // the map is of another kind, and callers use the result unchecked, so a define must have
  // succeeded first.
  html::image_map_grid* map() {
    tool::handle<html::image_map> m;
    doc->image_maps.find(ustring(u"m"), m);
    return dynamic_cast<html::image_map_grid*>(m.ptr());
  }
  gool::rect cells(const char16_t* n) {
    // The start value is a rectangle no test expects, so a lookup that leaves it untouched fails
    // the comparison.
    gool::rect r{-1, -1, -1, -1};
    map()->cells.find(ustring(n), r);
    return r;
  }
  // Gives the map's source a loaded image of that size.
  sized_image* load_source(gool::size s) {
    tool::handle<sized_image> img(new sized_image(s));
    map()->sources[0].rec->image = img.ptr();
    return img.ptr();
  }

  tool::handle<html::document> doc;
};

TEST_F(ImageMaps, ItemsNameCellsOfTheGrid) {
  ASSERT_TRUE(define(4, 2, {item({name(u"open")}), item({name(u"close")})}));
  EXPECT_EQ(map()->columns, 4);
  EXPECT_EQ(map()->rows, 2);
  EXPECT_EQ(cells(u"open"), gool::rect(0, 0, 1, 1));
  EXPECT_EQ(cells(u"close"), gool::rect(1, 0, 2, 1));
  // The empty name stands for the whole grid, though no item defined it.
  EXPECT_EQ(cells(u""), gool::rect(0, 0, 4, 2));

  // A name alone takes the cell after the last one placed by number.
  ASSERT_TRUE(define(4, 2, {item({name(u"a")}), item({name(u"b"), value(5)}), item({name(u"c")})}));
  EXPECT_EQ(cells(u"a"), gool::rect(0, 0, 1, 1));
  // Cell 5 of a grid four wide: (5 - 1) / 4 gives row 1 and (5 - 1) % 4 gives column 0. The next
  // bare name then lands in cell 6, at column 1 of the same row.
  EXPECT_EQ(cells(u"b"), gool::rect(0, 1, 1, 2));
  EXPECT_EQ(cells(u"c"), gool::rect(1, 1, 2, 2));

  ASSERT_TRUE(define(4, 2, {item({name(u"span"), value(2), value(1), value(2), value(1)}),
                            item({name(u"at"), value(3), value(2)})}));
  // Column 2 with a span of 2 runs from 1 to 1 + 2 = 3, counted from zero with the right edge
  // excluded.
  EXPECT_EQ(cells(u"span"), gool::rect(1, 0, 3, 1));
  EXPECT_EQ(cells(u"at"), gool::rect(2, 1, 3, 2));

  int32_t columns = 0, rows = 0;
  tool::array<html::image_map_source> none;
  ASSERT_TRUE(html::define_image_map(doc, ustring(u"m"), none, columns, rows, tool::array<value>()));
  // Columns and rows are in-out parameters: the zeros passed in come back as 1, even with no
  // source and no item.
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(rows, 1);
}

TEST_F(ImageMaps, BadItemsDefineNothingAndKeepTheEarlierMap) {
  ASSERT_TRUE(define(4, 2, {item({name(u"keep")})}));
  // The grid has 4 * 2 = 8 cells, so 9 is the first number past it, and a span of 4 from column 2
  // would end in column 5. In the last row, adding a start to a span would overflow int32_t.
  const std::vector<std::vector<value>> bad = {
      {item({name(u"a"), value(5), value(1)})},                        // column out of the grid
      {item({name(u"a"), value(9)})},                                  // cell out of the grid
      {item({name(u"a"), value(0)})},                                  // cells count from 1
      {item({name(u"a"), value(2), value(1), value(4), value(1)})},    // span out of the grid
      {item({name(u"a"), value(1), value(1), value(1)})},              // four parts
      {item({value(1)})},                                              // no name
      {item({name(u"a"), name(u"b")})},                                // a name where a number goes
      {name(u"a")},                                                    // not a list
      {item({name(u"a"), value(2147483647), value(2147483647), value(2147483647), value(2147483647)})},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    tool::array<value> list;
    for (const value& v : bad[i]) list.push(v);
    // Set again in each round because the call can write to both.
    int32_t columns = 4, rows = 2;
    tool::array<html::image_map_source> sources;
    sources.push({tool::string("file:///t/other.png"), 0});
    EXPECT_FALSE(html::define_image_map(doc, ustring(u"m"), sources, columns, rows, list)) << i;
    // No bad list names "keep", so finding it in its cell shows that the earlier map was not
    // replaced.
    EXPECT_EQ(cells(u"keep"), gool::rect(0, 0, 1, 1)) << i;
  }
}

TEST_F(ImageMaps, FragmentsCutTheirCellsOutOfTheSource) {
  ASSERT_TRUE(define(4, 2, {item({name(u"a"), value(2), value(1)})}));
  load_source({200, 100});
  struct row {
    int32_t kind;
    // Cells are 200 / 4 = 50 by 100 / 2 = 50 pixels, so "a" spans x 50 to 100. Mirroring counts
    // from the right edge, 200 - 100 = 100 to 200 - 50 = 150. Transposing swaps x and y.
    gool::rect expected;
  } rows[] = {{html::FRAGMENT_PLAIN, {50, 0, 100, 50}},
              {html::FRAGMENT_MIRRORED, {100, 0, 150, 50}},
              {html::FRAGMENT_TRANSPOSED, {0, 50, 50, 100}}};
  for (const row& r : rows) {
    tool::handle<html::image_map_fragment> f(new html::image_map_fragment(map(), ustring(u"a"), nullptr, r.kind));
    EXPECT_EQ(f->rect(), r.expected) << r.kind;
    EXPECT_EQ(f->size(), r.expected.dimension()) << r.kind;
  }
  tool::handle<html::image_map_fragment> whole(new html::image_map_fragment(map(), ustring(), nullptr, 0));
  EXPECT_EQ(whole->rect(), gool::rect(0, 0, 200, 100));
  // An unknown name still builds a fragment, which is empty and reports itself invalid.
  tool::handle<html::image_map_fragment> unknown(new html::image_map_fragment(map(), ustring(u"zz"), nullptr, 0));
  EXPECT_TRUE(unknown->rect().empty());
  EXPECT_FALSE(unknown->is_valid());
}

TEST_F(ImageMaps, DrawingAFragmentDrawsItsPartOfTheSourceVariant) {
  ASSERT_TRUE(define(4, 2, {item({name(u"a"), value(2), value(1)})}));
  sized_image* src = load_source({200, 100});
  tool::handle<html::image_map_fragment> f(new html::image_map_fragment(map(), ustring(u"a"), nullptr, 0));
  f->draw(nullptr, gool::rectf(0, 0, 50, 50), gool::rect(0, 0, 50, 50), 255);
  ASSERT_EQ(src->drawn.size(), 1u);
  // The requested rectangle is relative to the fragment, so its origin (50, 0) is added before the
  // source is drawn.
  EXPECT_EQ(src->drawn[0], gool::rect(50, 0, 100, 50));
  tool::handle<gool::image> m = f->mirrored();
  m->draw(nullptr, gool::rectf(0, 0, 10, 10), gool::rect(10, 10, 20, 20), 255);
  ASSERT_TRUE(src->mirror);
  ASSERT_EQ(src->mirror->drawn.size(), 1u);
  // The mirrored fragment starts at (100, 0) in the mirrored source, so 10 to 20 across becomes
  // 110 to 120.
  EXPECT_EQ(src->mirror->drawn[0], gool::rect(110, 10, 120, 20));
  // The count is still 1: the second draw went to the mirrored image and not to the source.
  EXPECT_TRUE(src->drawn.size() == 1u);
}

TEST_F(ImageMaps, CellsThatRoundToNoPixelAreEmpty) {
  ASSERT_TRUE(define(3, 1, {item({name(u"a")})}));
  // Three columns over two pixels make the first cell 2/3 of a pixel wide, and its right edge
  // comes down to 0, where the cell starts.
  load_source({2, 10});
  tool::handle<html::image_map_fragment> f(new html::image_map_fragment(map(), ustring(u"a"), nullptr, 0));
  EXPECT_TRUE(f->rect().empty());
  EXPECT_EQ(f->size(), gool::size());
  // A map without a loaded source has nothing to cut.
  ASSERT_TRUE(define(100000, 1, {item({name(u"a"), value(100000)})}));
  tool::handle<html::image_map_fragment> g(new html::image_map_fragment(map(), ustring(u"a"), nullptr, 0));
  EXPECT_TRUE(g->rect().empty());
}

TEST_F(ImageMaps, TheResolutionPicksTheSource) {
  int32_t columns = 1, rows = 1;
  tool::array<html::image_map_source> sources;
  sources.push({tool::string("file:///t/hi.png"), 192});
  sources.push({tool::string("file:///t/lo.png"), 96});
  ASSERT_TRUE(html::define_image_map(doc, ustring(u"m"), sources, columns, rows, tool::array<value>()));
  struct row {
    int32_t dpi;
    // 120 is nearer to 96 than to 192 and still gets the finer source, so the choice is not the
    // nearest one. 300 exceeds both and gets the finest there is.
    const char* url;
  } rows_[] = {{96, "file:///t/lo.png"}, {120, "file:///t/hi.png"}, {144, "file:///t/hi.png"}, {300, "file:///t/hi.png"}};
  for (const row& r : rows_) EXPECT_EQ(std::string(map()->current_source(r.dpi)->rec->url.c_str()), r.url) << r.dpi;
}

TEST_F(ImageMaps, FragmentsAreFoundByMapAndName) {
  ASSERT_TRUE(define(4, 2, {item({name(u"open")})}));
  tool::handle<html::image_rec> rec = html::fragment_image(doc, u"m", u"open", nullptr);
  ASSERT_TRUE(rec);
  // A repeated lookup returns the same record, so users of one fragment share it.
  EXPECT_EQ(html::fragment_image(doc, u"m", u"open", nullptr).ptr(), rec.ptr());
  EXPECT_TRUE(tool::type_cast<html::image_map_fragment>(rec->image.ptr()));
  EXPECT_FALSE(html::fragment_image(doc, u"nope", u"open", nullptr));
  // A name the document does not define comes from the fallback document.
  tool::handle<html::document> master(new html::document(tool::chars("file:///m/master.html"), html::TAG_HTML));
  int32_t c = 2, r = 2;
  tool::array<html::image_map_source> sources;
  sources.push({tool::string("file:///m/ui.png"), 0});
  ASSERT_TRUE(html::define_image_map(master, ustring(u"ui"), sources, c, r, tool::array<value>()));
  EXPECT_FALSE(html::fragment_image(doc, u"ui", u"", nullptr));
  // The same request failed without a fallback. Passing master is what makes "ui" reachable, since
  // doc itself never defines it.
  EXPECT_TRUE(html::fragment_image(doc, u"ui", u"", master));
}

}  // namespace
