// Laying an element out again in place, pagination, the scroll bars a growing content brings and
// the content helpers of the element.
#include <gtest/gtest.h>
#include <string>
#include "base/value.h"
#include "dom/attribute_names.h"
#include "dom/attribute_list.h"
#include "dom/text.h"
#include "dom_fakes.h"
#include "graphics/image/bitmap.h"
#include "style/cascade/style.h"
#include "layout/positioned_list.h"
#include "layout_fixture.h"
#include "layout_test_support.h"

namespace {

using layout_test::lay_out;

// Zero margins let the expected pixel values be worked out from the styles in the body alone.
std::string page(const std::string& body) {
  return "<html style='margin:0'><body style='margin:0'>" + body + "</body></html>";
}

// Both ends are printed as stored. A plain cut ends one pixel before the next page starts, as in
// {0,999}{1000,1999}, while a moved break repeats the position, as in {0,600}{600,1399}.
std::string ranges(const tool::array<html::element::page_span>& pages) {
  std::string s;
  for (const auto& p : pages) s += "{" + std::to_string(p.top) + "," + std::to_string(p.bottom) + "}";
  return s;
}

TEST(scrollbars, growing_content_brings_a_vertical_bar_and_a_narrower_layout) {
  // Two rows of 20 need 40 in a box of 30: with the bar the client box is narrower than 300 and
  // two children of 100 fit a row, so the same five children make three rows of two.
  auto doc = lay_out(page("<div id=w style='flow:horizontal-wrap;width:300px;height:30px;overflow-y:auto'>"
                          "<div style='width:100px;height:20px'></div><div style='width:100px;height:20px'></div>"
                          "<div style='width:100px;height:20px'></div><div style='width:100px;height:20px'></div>"
                          "<div style='width:100px;height:20px'></div></div>"));
  html::element* w = doc["w"];
  ASSERT_TRUE(w->has_vertical_scrollbar());
  EXPECT_LT(w->client_box(nullptr).width(), 300);
  // At the full 300 pixels three children would fit a row and make two rows, so these counts show
  // that the content was laid out again after the bar took its width.
  EXPECT_EQ(w->column_count(nullptr), 2);
  EXPECT_EQ(w->row_count(nullptr), 3);
  html::element::scroll_metrics_rec m;
  ASSERT_TRUE(w->scroll_metrics(nullptr, m));
  // Three rows of 20 make 60 pixels of content, seen through a client height of 30 that the
  // vertical bar does not reduce.
  EXPECT_EQ(m.content.bottom, 60);
  EXPECT_EQ(m.client.y, 30);
}

TEST(scroll_position, is_clamped_to_the_scroll_range_and_kept_aside_when_asked) {
  auto doc = lay_out(page("<div id=s style='width:100px;height:50px;overflow:auto'>"
                          "<div style='height:200px'></div></div>"));
  html::element* s = doc["s"];
  // Content of 200 in a box of 50 leaves a range of 0 to 150, so 1000 is cut to 150 and, below, -5
  // is raised to 0.
  s->set_scroll_position(nullptr, {0, 1000}, 0);
  EXPECT_EQ(s->scroll_position().y, 150);
  s->set_scroll_position(nullptr, {0, -5}, 0);
  EXPECT_EQ(s->scroll_position().y, 0);
  // With this flag the element reports the requested position but the layout's content offset does
  // not follow. The offset is 0 here because the request before this one was clamped to 0.
  s->flags2 |= html::element_flags::KEEPS_Y_POSITION;
  s->set_scroll_position(nullptr, {0, 40}, 0);
  EXPECT_EQ(s->scroll_position().y, 40);
  EXPECT_EQ(s->layout->content_offset_y, 0);
  // An element that was never laid out answers with the origin.
  html::element bare(html::TAG_DIV);
  EXPECT_EQ(bare.scroll_position(), gool::point(0, 0));
}

TEST(scroll_position, a_request_before_layout_waits_in_the_view) {
  tool::handle<html::element> root = layout_fixture::parse(page("<div id=s style='height:50px;overflow:auto'>"
                                                                "<div style='height:200px'></div></div>"));
  // Styles are applied but no layout is run, so there is no scroll range yet to clamp the request
  // against.
  layout_fixture::apply_styles(root);
  html::element* s = root->find_by_id(u"s", true, false);
  struct waiting_view : dom_test::fake_view {
    int queued = 0;
    // Counting before returning makes the result true from the first call on, which tells the
    // caller that the view took the request.
    bool queue_pending_scroll(html::element*, gool::point, int, bool) override { return ++queued; }
  } v;
  s->scroll_to(&v, {0, 30}, 0, false);
  EXPECT_EQ(v.queued, 1);
}

TEST(pagination, cuts_pages_and_moves_breaks_before_unbreakable_boxes) {
  struct row {
    const char* what;
    const char* body;
    int32_t page;
    const char* expected;
  };
  // In the third case the box runs from 600 to 900 and crosses the page bottom at 800, so the
  // break moves up to 600 and the next page ends at 600 + 800 - 1 = 1399. In the fourth the box is
  // 900 high and fits no page of 800, so the plain cut at 799 stays. In the last the break at 100
  // is forced although all the content would fit one page.
  const row rows[] = {
      {"no element moves a break", "<div style='height:2500px'></div>", 1000, "{0,999}{1000,1999}{2000,2999}"},
      {"empty content gives one page", "", 1000, "{0,999}"},
      {"a paragraph kept whole that crosses the page bottom starts the next page",
       "<div style='height:600px'></div><div style='height:300px;page-break-inside:avoid'></div>", 800,
       "{0,600}{600,1399}"},
      {"a paragraph taller than a page is cut",
       "<div style='height:600px'></div><div style='height:900px;page-break-inside:avoid'></div>", 800,
       "{0,799}{800,1599}"},
      {"page-break-before always breaks before every element but the first on the page",
       "<div style='height:100px'></div><div style='height:100px;page-break-before:always'></div>", 800,
       "{0,100}{100,899}"},
  };
  for (const row& r : rows) {
    auto doc = lay_out(page(r.body), 500, 400);
    tool::array<html::element::page_span> pages;
    // The page height comes from this size and not from the viewport height of 400 used for the
    // layout.
    doc.root->paginate(nullptr, gool::size(500, r.page), pages);
    EXPECT_EQ(ranges(pages), r.expected) << r.what;
  }
}

TEST(pagination, never_makes_more_than_a_thousand_pages) {
  auto doc = lay_out(page("<div style='height:5000px'></div>"));
  tool::array<html::element::page_span> pages;
  // Pages one pixel high would need 5000 for this content; the count returned stops at 1000.
  EXPECT_EQ(doc.root->paginate(nullptr, gool::size(100, 1), pages), 1000);
}

TEST(relayout, in_place_reports_changed_sizes_and_refresh_queues_a_grown_element) {
  auto doc = lay_out(page("<div id=p style='width:200px'><div id=c style='width:100px'>"
                          "<div id=g style='height:10px'></div></div></div>"));
  html::element* c = doc["c"];
  // Nothing has changed since the layout, so there is no new size to report. This is the baseline
  // for the true result below.
  EXPECT_FALSE(c->relayout_in_place(nullptr));
  // The new inline style reaches the layout through apply_styles, so that call has to come before
  // relayout_in_place.
  static_cast<html::element*>(doc["g"])->set_attribute(html::ATTR_STYLE, u"height:30px", nullptr);
  layout_fixture::apply_styles(doc.root);
  // The box keeps the height its container gave; the content height it reports has changed.
  EXPECT_TRUE(c->relayout_in_place(nullptr));
  EXPECT_EQ(c->layout->min_height, 30);

  // Content wider than the box: the container must lay it out again.
  dom_test::fake_view v;
  static_cast<html::element*>(doc["g"])->set_attribute(html::ATTR_STYLE, u"width:300px;height:30px", nullptr);
  layout_fixture::apply_styles(doc.root);
  // The content is now 300 wide in a box of 100. The false result goes with exactly one request
  // queued in the view, which leaves the work to a later layout from further up.
  EXPECT_FALSE(c->refresh_layout(&v));
  EXPECT_EQ(v.count("queue"), 1);
}

// Positioned boxes are placed by layout and painting only reads their places: laying an element
// out again in place places again the boxes that hang on its ancestors, where a whole layout of
// the changed document puts them.
TEST(relayout, in_place_places_the_positioned_boxes_around_again) {
  // The last two boxes are tied to the edges of r, whose size is fixed at 200, so only the first
  // one is expected to move when g grows.
  const char* boxes[] = {
      "position:absolute;width:20px;height:5px",  // at its static place, below g
      "position:absolute;top:4px;width:20px;height:5px",
      "position:absolute;bottom:0;width:20px;height:5px",
  };
  for (const char* box : boxes) {
    // Both documents come from the same markup and differ only in the height of g. The one that
    // starts at 30px is the reference for the one that is changed from 10px to 30px and laid out
    // again in place.
    auto markup = [&](const char* g_height) {
      return page(std::string("<div id=r style='position:relative;width:200px;height:200px'>"
                              "<div id=c style='width:100px'><div id=g style='height:") +
                  g_height + "'></div><div id=a style='" + box + "'></div></div></div>");
    };
    auto whole = lay_out(markup("30px"));
    auto doc = lay_out(markup("10px"));
    static_cast<html::element*>(doc["g"])->set_attribute(html::ATTR_STYLE, u"height:30px", nullptr);
    layout_fixture::apply_styles(doc.root);
    doc["c"]->relayout_in_place(nullptr);
    // The box a is a child of c but is positioned against r, outside the element laid out again.
    // The relayout of c therefore has to reach up to the list of r, or a would be left without a
    // place.
    EXPECT_TRUE(html::positioned_list::all_placed(nullptr, doc["r"])) << box;
    gool::point want = html::positioned_offset(whole["r"], whole["a"]);
    gool::point got = html::positioned_offset(doc["r"], doc["a"]);
    EXPECT_EQ(got.x, want.x) << box;
    EXPECT_EQ(got.y, want.y) << box;
  }
  // The static place moved with g.
  auto doc = lay_out(page("<div id=r style='position:relative;height:50px'><div id=c><div id=g "
                          "style='height:10px'></div><div id=a style='position:absolute'>x</div></div></div>"));
  static_cast<html::element*>(doc["g"])->set_attribute(html::ATTR_STYLE, u"height:30px", nullptr);
  layout_fixture::apply_styles(doc.root);
  doc["c"]->relayout_in_place(nullptr);
  // The box follows g in the flow, so its static top goes from 10 to 30. The height of r is fixed
  // and plays no part.
  EXPECT_EQ(html::positioned_offset(doc["r"], doc["a"]).y, 30);
}

TEST(content_helpers, normalize_blocks_wraps_loose_inline_runs) {
  tool::handle<html::element> root = layout_fixture::parse("<div id=d>one<p>para</p>two<!-- c --> </div>"
                                                          "<div id=e><p>a</p> <!-- x --> <p>b</p></div>"
                                                          "<div id=f><div>only <b>child</b></div></div>");
  html::element* d = root->find_by_id(u"d", true, false);
  ASSERT_TRUE(d->normalize_blocks());
  // The text "one" becomes one wrapper; "two", the comment and the trailing space share another.
  // The paragraph stays unwrapped between them.
  ASSERT_EQ(d->children.length(), 3);
  EXPECT_EQ(html::as_element(d->children[0])->tag, uint32_t(html::TAG_DIV));
  EXPECT_EQ(html::as_element(d->children[1])->tag, uint32_t(html::TAG_P));
  EXPECT_EQ(html::as_element(d->children[2])->tag, uint32_t(html::TAG_DIV));
  // Whitespace and comments between blocks are not inline content worth a wrapper, so nothing
  // changes here and the result is false.
  EXPECT_FALSE(root->find_by_id(u"e", true, false)->normalize_blocks());
  // The only child passes the call on and answers for the wrap it makes inside itself.
  html::element* f = root->find_by_id(u"f", true, false);
  EXPECT_TRUE(f->normalize_blocks());
  EXPECT_EQ(f->children.length(), 1);
  // The inner div had a text and a b element; both now sit in its single new wrapper.
  EXPECT_EQ(html::as_element(f->children[0])->children.length(), 1);
}

TEST(content_helpers, attributes_from_values) {
  html::attribute_list list;
  uint32_t title = html::intern_symbol_locked("title"), lang = html::intern_symbol_locked("lang");
  EXPECT_TRUE(html::apply_as_attributes(tool::value(tool::ustring(u"title")), list));
  // A lone string names an attribute with an empty value. An attribute that is absent could look
  // the same to find(), so the size check below is what proves it was added.
  EXPECT_TRUE(list.find(title).is_empty());
  EXPECT_EQ(list.size(), 1);
  // An array of two is read as a name and its value.
  tool::value pair;
  pair.push(tool::value(tool::ustring(u"lang")));
  pair.push(tool::value(tool::ustring(u"fr")));
  EXPECT_TRUE(html::apply_as_attributes(pair, list));
  EXPECT_EQ(list.find(lang), tool::ustring(u"fr"));
  tool::value map;
  map.set_prop("lang", tool::value(tool::ustring(u"de")));
  // The map replaces the value that lang already has and adds no second entry, which is why the
  // list still has two attributes at the end.
  EXPECT_TRUE(html::apply_as_attributes(map, list));
  EXPECT_EQ(list.find(lang), tool::ustring(u"de"));
  // A number gives no attribute name: the call is refused and the list stays as it was.
  EXPECT_FALSE(html::apply_as_attributes(tool::value(42), list));
  EXPECT_EQ(list.size(), 2);
}

TEST(foreground_image, is_placed_by_the_foreground_record) {
  struct row {
    const char* what;
    int32_t repeat, attachment;
    html::length_triple left, right, width;
    const char* expected;
  };
  using html::length_triple;
  const length_triple none;
  // The image is 20x10 in a box of 100x100. Percentages are given in thousandths, so 50000 is 50%,
  // and it applies to the free width: half of 100 - 20 puts the left edge at 40. Contain scales by
  // 5, the smaller of 100/20 and 100/10, to 100x50.
  const row rows[] = {
      {"natural size at the top left", 0, 0, none, none, none, "0,0,20,10"},
      {"right 0 with left open: flush right", 0, 0, none, length_triple::of(tool::px, 0), none, "80,0,100,10"},
      {"left 50%: centred", 0, 0, length_triple::of(tool::percent, 50000), none, none, "40,0,60,10"},
      {"contain: the wider image fits the width", 0, 0, none, none, length_triple::of(tool::keyword, 18),
       "0,0,100,50"},
      {"repeat-x: a strip across the padding box", 2, 0, none, none, none, "0,0,100,10"},
      {"repeat: the padding box", 1, 0, none, none, none, "0,0,100,100"},
  };
  for (const row& r : rows) {
    // A new document for each row keeps the foreground written into the used style below from
    // carrying over to the next case.
    auto doc = lay_out(page("<div id=d style='width:100px;height:100px'></div>"));
    html::element* d = doc["d"];
    EXPECT_EQ(d->foreground_image_rect(nullptr), gool::rect()) << "without an image";
    // The foreground is written straight into the used style, past the cascade, so styles must not
    // be applied again before the rectangle is read.
    auto* st = static_cast<html::style*>(d->used_style.ptr());
    tool::handle<html::image_rec> rec(new html::image_rec());
    rec->image = new gool::bitmap(gool::size(20, 10), true, true);
    st->foreground.image.image = rec;
    st->foreground.repeat = r.repeat;
    st->foreground.attachment = r.attachment;
    // Only left, right and width are set. The other sides and the height keep their defaults, so
    // the height has to follow from the image's proportions.
    st->foreground.position[0] = r.left;
    st->foreground.position[2] = r.right;
    st->foreground.size[0] = r.width;
    gool::rect got = d->foreground_image_rect(nullptr);
    std::string s = std::to_string(got.left) + "," + std::to_string(got.top) + "," + std::to_string(got.right) +
                    "," + std::to_string(got.bottom);
    EXPECT_EQ(s, r.expected) << r.what;
  }
}

TEST(layout_with_size, lays_a_root_out_at_exactly_the_size) {
  auto doc = lay_out(page("<div style='height:10px'></div>"), 500, 400);
  doc.root->layout_with_size(nullptr, gool::size(300, 200));
  EXPECT_EQ(doc.root->box_size(), gool::size(300, 200));
  EXPECT_EQ(doc.root->box_position(), gool::point(0, 0));
  // A size below 1 only measures.
  doc.root->layout_with_size(nullptr, gool::size(0, 50));
  // The unchanged 300x200 shows that the measuring call left the earlier box in place, though its
  // height of 50 was a usable one.
  EXPECT_EQ(doc.root->box_size(), gool::size(300, 200));
}

}  // namespace
