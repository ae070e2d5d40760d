// SVG in documents and as images: the root's viewport, shape geometry, dashes, gradients and USE
// read from a page styled by the cascade; pictures of inline SVG and of SVG images painted through
// the Direct2D backend as htmlpaint paints them; the SVG image reader, its cache and fragments.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "graphics/image/image_reader.h"
#include "graphics/ports/application.h"
#include "layout/svg/svg_root.h"
#include "layout/svg/svg_shapes.h"
#include "layout_fixture.h"
#include "paint/hit_tester.h"
#include "paint/svg_image.h"
#include "paint_test_support.h"
#include "style/sheets/element_cascade.h"
#include "styled_document.h"
#include "support/debug_capture.h"
#include "support/recording_graphics.h"

namespace {

using paint_test::picture_of;
using paint_test::pixel_at;

// A page styled by the cascade and laid out; shapes build their paths as recording paths.
class svg_page : public ::testing::Test {
 protected:
  // The order matters: picture_of does its own installing first, so saved_ holds the application
  // it left behind. The recording one goes in last and must be in place before load, because
  // path_log counts on paths made by it.
  void SetUp() override {
    picture_of("", 1, 1);  // the text layout and the cascade as the tools install them
    saved_ = gool::get_application();
    gool::install_application(&app_);
  }
  // Runs before app_ is destroyed with the fixture, so the global pointer does not outlive the
  // object it names.
  void TearDown() override { gool::install_application(saved_); }

  // Wraps the body in a page without margins, so layout starts at the origin, and lays it out in w
  // by h pixels. It replaces doc_, so look elements up again after each call instead of keeping
  // pointers from the page before.
  void load(const std::string& body, int32_t w = 300, int32_t h = 200) {
    std::string page = "<html style='margin:0'><body style='margin:0'>" + body + "</body></html>";
    doc_ = styled_document::load(std::vector<uint8_t>(page.begin(), page.end()), "svg.html");
    layout_fixture::layout_root(doc_.ptr(), w, h);
  }
  html::element* at(const char* id) {
    return doc_->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
  }
  // Brings the geometry up to date on each call before handing out the record, so a test that
  // changes an attribute sees the result by calling this again. Null means the id was not found,
  // which also fails the test, or that the element has no shape record.
  html::svg_element_data* shape(const char* id) {
    html::element* e = at(id);
    EXPECT_TRUE(e) << id;
    if (!e) return nullptr;
    html::svg_update_geometry(nullptr, e);
    return html::svg_element_record(e);
  }
  // Joins the recorded path calls with single spaces, for comparison with one string. An element
  // without a record and a record without a path both give "none", which is what groups and
  // unresolved references are expected to report.
  std::string path_log(const char* id) {
    html::svg_element_data* d = shape(id);
    if (!d || !d->path) return "none";
    std::string s;
    // The cast is unchecked and holds only because the recording application was installed when
    // the path was built.
    for (const std::string& l : static_cast<test_support::recording_path*>(d->path.ptr())->log)
      s += (s.empty() ? "" : " ") + l;
    return s;
  }

  tool::handle<html::document> doc_;

 private:
  test_support::recording_application app_;
  // The application that was current before the test, put back by TearDown.
  gool::application* saved_ = nullptr;
};

TEST_F(svg_page, root_viewport_from_attributes) {
  const struct {
    const char* svg;
    float view_box[4];
    int32_t box_w, box_h;
    int32_t aspect;
    float scale;  // of user space into the box
  } cases[] = {
      {"<svg id=s width=24 height=24></svg>", {0, 0, 24, 24}, 24, 24, 0x24, 1},
      {"<svg id=s width=24 height=24 viewBox='0 0 48 48'></svg>", {0, 0, 48, 48}, 24, 24, 0x24, 0.5f},
      {"<svg id=s></svg>", {0, 0, 100, 100}, 100, 100, 0x24, 1},
      {"<svg id=s width=10 height=10 viewBox='0,0,20,10' preserveAspectRatio='XMAXYMIN SLICE'></svg>",
       {0, 0, 20, 10},
       10,
       10,
       0x02 | 0x08 | 0x80,
       1},
      {"<svg id=s style='width:60px;height:30px' viewBox='0 0 10 10' preserveAspectRatio='none'></svg>",
       {0, 0, 10, 10},
       60,
       30,
       0x40,
       6},
  };
  for (const auto& c : cases) {
    load(c.svg);
    html::element* s = at("s");
    ASSERT_TRUE(s) << c.svg;
    html::svg_root_data* r = html::svg_root_record(s);
    ASSERT_TRUE(r) << c.svg;
    // The view box and aspect are read from the record right after this update, and the matrix
    // below is computed from the same record.
    html::svg_root_update(nullptr, s, *r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r->view_box[i], c.view_box[i]) << c.svg;
    EXPECT_EQ(s->layout->width, c.box_w) << c.svg;
    EXPECT_EQ(s->layout->height, c.box_h) << c.svg;
    EXPECT_EQ(r->aspect, c.aspect) << c.svg;
    // Only m11, the horizontal scale, is compared. That is enough for the uniform cases, and for
    // "none" it shows the width being used by itself.
    EXPECT_FLOAT_EQ(html::svg_root_matrix(*r, c.box_w, c.box_h).m11, c.scale) << c.svg;
  }
}

// The rows pin down parsing rules as well as shapes. A second pair after M is a line, a polyline
// closes only when its last point equals its first, and a polygon drops a lone trailing coordinate
// such as the final 5. In the percentage row 50% of the 200 wide root is x = 100, and 50% of its
// height of 100 is y = 50.
TEST_F(svg_page, shapes_take_their_geometry_from_attributes) {
  const struct {
    const char* shape;
    const char* calls;
  } cases[] = {
      {"<path id=e d='M10 10 20 20'/>", "reset winding move_to(10,10) line_to(20,20)"},
      {"<path id=e fill-rule=evenodd d='M0 0 H10 V10 Z'/>", "reset even_odd move_to(0,0) line_to(10,0) line_to(10,10) close"},
      {"<rect id=e x=1 y=2 width=30 height=40/>",
       "reset start_figure(1,2;filled) line_to(31,2) line_to(31,42) line_to(1,42) close"},
      {"<line id=e x1=1 y1=2 x2=3 y2=4/>", "reset start_figure(1,2) line_to(3,4)"},
      {"<polyline id=e points='0,0 10,0 10,10 0,0'/>",
       "reset winding start_figure(0,0;filled) line_to(10,0) line_to(10,10) line_to(0,0) close"},
      {"<polyline id=e points='0,0 10,0 10,10'/>", "reset winding start_figure(0,0;filled) line_to(10,0) line_to(10,10)"},
      {"<polygon id=e points='0 0,10 0 10 10 5'/>", "reset winding start_figure(0,0;filled) line_to(10,0) line_to(10,10) close"},
      {"<polygon id=e points=''/>", "reset winding"},
      // Percentages of the root's viewBox.
      {"<line id=e x1=50% y1=0 x2=100% y2=50%/>", "reset start_figure(100,0) line_to(200,50)"},
      {"<g id=e><rect width=1 height=1/></g>", "none"},
  };
  for (const auto& c : cases) {
    load(std::string("<svg width=200 height=100>") + c.shape + "</svg>");
    std::string log = path_log("e");
    // Polygons are logged with their own format; compare the start.
    EXPECT_EQ(log.substr(0, std::string(c.calls).size()), c.calls) << c.shape << " gave " << log;
  }
}

// A radius given for one axis serves both, so rx=5 alone means 5 and 5, while two given radii stay
// as they are.
TEST_F(svg_page, rounded_rectangles_share_a_missing_radius) {
  const struct {
    const char* rect;
    float rx, ry;
  } cases[] = {
      {"<rect id=e width=40 height=20 rx=5/>", 5, 5},
      {"<rect id=e width=40 height=20 ry=4/>", 4, 4},
      {"<rect id=e width=40 height=20 rx=6 ry=3/>", 6, 3},
  };
  for (const auto& c : cases) {
    load(std::string("<svg width=200 height=100>") + c.rect + "</svg>");
    std::string log = path_log("e");
    // The commas on both sides make the match exact: ",5,5," cannot be found inside ",15,5," or
    // ",5,50,".
    std::string radii = test_support::fmt(",%g,%g,", c.rx, c.ry);
    // Guards the count below, where zero arcs and zero matches would be equal too.
    EXPECT_NE(log.find("arc_segment"), std::string::npos) << log;
    // Every corner arc has the radii.
    size_t arcs = 0, matching = 0;
    for (size_t p = log.find("arc_segment("); p != std::string::npos; p = log.find("arc_segment(", p + 1)) {
      ++arcs;
      std::string call = log.substr(p, log.find(')', p) - p);
      // The radii are the third and fourth arguments, so the comparison starts at the second comma
      // of the call.
      size_t second = call.find(',', call.find(',') + 1);
      if (call.compare(second, radii.size(), radii) == 0) ++matching;
    }
    EXPECT_EQ(arcs, matching) << c.rect << ": " << log;
  }
}

// An odd list is doubled so that dashes and gaps alternate in a whole pattern: 5 3 2 becomes 5 3 2
// 5 3 2, and a single 4 becomes 4 4. A list of nothing but zeros has no length to advance by and
// ends up empty, like "none".
TEST_F(svg_page, dash_patterns_repeat_odd_lists_whole_and_clear_for_none) {
  const struct {
    const char* value;
    std::vector<float> dashes;
  } cases[] = {
      {"5 3 2", {5, 3, 2, 5, 3, 2}},
      {"5,3", {5, 3}},
      {"4", {4, 4}},
      {"none", {}},
      {"0 0", {}},
  };
  for (const auto& c : cases) {
    load(std::string("<svg width=100 height=100><line id=e x2=100 stroke=red stroke-dasharray='") + c.value +
         "'/></svg>");
    html::svg_element_data* d = shape("e");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dash_array, c.dashes) << c.value;
  }
  // A pattern that stops being a list is dropped.
  load("<svg width=100 height=100><line id=e x2=100 stroke=red stroke-dasharray='5 3'/></svg>");
  // Makes sure there is a pattern to lose; otherwise the final check would pass on an array that
  // had never been filled.
  ASSERT_EQ(shape("e")->dash_array.size(), 2u);
  at("e")->set_attribute(html::ATTR_STROKE_DASHARRAY, tool::ustring(u"none"), nullptr);
  // Changing the attribute is followed by resolving the style anew, and shape() then updates the
  // geometry from it. The old array must be emptied on that path, not merely left alone.
  html::resolve_element_style(at("e"), nullptr, doc_, false, true);
  EXPECT_TRUE(shape("e")->dash_array.empty());
}

// One page holds all the gradients, and each shape reaches one of them through its fill. The stops
// of "plain" cover the offset rules: 0.5 and 50% are the same, 150% is held to 1, -1 is held to 0,
// and the unreadable x is kept as a stop without a position.
TEST_F(svg_page, gradients_in_the_bounding_box_and_in_user_space) {
  load("<svg width=200 height=100><defs>"
       "<linearGradient id=plain><stop offset=0.5 stop-color=red /><stop offset=50% stop-color=lime />"
       "<stop offset=150% stop-color=blue /><stop offset=-1 /><stop offset=x /></linearGradient>"
       "<linearGradient id=user gradientUnits=userSpaceOnUse x1=0 x2=1 href='#plain'/>"
       "<linearGradient id=bbox x2=1 xlink:href='#plain'><stop offset=0 stop-color=black /></linearGradient>"
       "<radialGradient id=round xlink:href='#round'><stop offset=1 stop-color=blue /></radialGradient>"
       "<linearGradient id=ca xlink:href='#cb'/><linearGradient id=cb xlink:href='#ca'><stop offset=0 /></linearGradient>"
       "</defs>"
       "<rect id=p x=10 y=20 width=100 height=50 fill='url(#plain)'/>"
       "<rect id=u x=10 y=20 width=100 height=50 fill='url(#user)'/>"
       "<rect id=b x=10 y=20 width=100 height=50 fill='url(#bbox)'/>"
       "<circle id=r cx=50 cy=50 r=10 fill='url(#round)'/>"
       "<rect id=c width=10 height=10 fill='url(#ca)'/>"
       "<rect id=m width=10 height=10 fill='url(#missing)' color=#00ff00 />"
       "</svg>");
  html::svg_element_data* p = shape("p");
  ASSERT_TRUE(p);
  auto* lin = tool::type_cast<gool::linear_brush>(p->fill.ptr());
  // The cast gives null for another kind of brush, so the assertion after it also checks that the
  // fill became a linear gradient.
  ASSERT_TRUE(lin);
  // Across the bounding box from left to right.
  EXPECT_FLOAT_EQ(lin->x1, p->bbox.left);
  EXPECT_FLOAT_EQ(lin->x2, p->bbox.right);
  EXPECT_FLOAT_EQ(lin->y1, p->bbox.top);
  // Both ends share the top edge, which makes the gradient line horizontal.
  EXPECT_FLOAT_EQ(lin->y2, p->bbox.top);
  ASSERT_EQ(lin->stops.length(), 5);
  EXPECT_EQ(lin->stops[0].position, 0.5f);
  EXPECT_EQ(lin->stops[1].position, 0.5f);
  EXPECT_EQ(lin->stops[2].position, 1.f);
  EXPECT_EQ(lin->stops[3].position, 0.f);
  EXPECT_EQ(lin->stops[4].position, gool::color_stop::no_position);
  EXPECT_EQ(lin->stops[0].color, gool::argb(255, 0, 0));

  // In user space 1 is one unit; the stops come from the gradient href names.
  auto* user = tool::type_cast<gool::linear_brush>(shape("u")->fill.ptr());
  ASSERT_TRUE(user);
  EXPECT_FLOAT_EQ(user->x1, 0);
  EXPECT_FLOAT_EQ(user->x2, 1);
  // Five stops show that a plain href works as xlink:href does, since "user" has none of its own.
  EXPECT_EQ(user->stops.length(), 5);
  // In the bounding box 1 is its whole width; a referenced gradient's stops replace the own ones.
  html::svg_element_data* b = shape("b");
  auto* box = tool::type_cast<gool::linear_brush>(b->fill.ptr());
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->x2 - box->x1, b->bbox.right - b->bbox.left);
  // "bbox" has one stop of its own; five means that those of "plain" took its place instead of
  // being added, which would give six.
  EXPECT_EQ(box->stops.length(), 5);

  // References to itself or around a cycle take one step and stop.
  auto* round = tool::type_cast<gool::radial_brush>(shape("r")->fill.ptr());
  ASSERT_TRUE(round);
  // Naming itself must neither loop nor double the list, so the gradient's single stop remains.
  EXPECT_EQ(round->stops.length(), 1);
  EXPECT_TRUE(tool::type_cast<gool::linear_brush>(shape("c")->fill.ptr()));
  // A reference to nothing falls back to the colour.
  auto* solid = tool::type_cast<gool::solid_brush>(shape("m")->fill.ptr());
  // Only the kind of brush is checked here, not its colour.
  ASSERT_TRUE(solid);
}

// The box of a group joins those of its children, nested groups included. Here the squares reach
// from 10 to 70 on both axes, and growing them by 1 gives 9 to 71. The group with hidden overflow
// reports an empty box although it has a child.
TEST_F(svg_page, groups_cover_their_children_unless_they_clip) {
  load("<svg width=100 height=100><g id=open><rect x=10 y=10 width=20 height=20 />"
       "<g><rect x=50 y=50 width=20 height=20 /></g></g>"
       "<g id=shut style='overflow:hidden'><rect x=10 y=10 width=20 height=20 /></g></svg>");
  gool::rectf open = html::svg_bounding_box(nullptr, at("open"));
  // Each shape's box is grown by the stroke width (1 by default).
  EXPECT_NEAR(open.left, 9, 1e-3);
  EXPECT_NEAR(open.top, 9, 1e-3);
  EXPECT_NEAR(open.right, 71, 1e-3);
  EXPECT_NEAR(open.bottom, 71, 1e-3);
  gool::rectf shut = html::svg_bounding_box(nullptr, at("shut"));
  EXPECT_TRUE(shut.empty());
}

// In the expected path the x of USE stands in for the shape's own x and is not added to it: the
// figure starts at 30, not 34, and ends at 30 + 16 = 46. The y of 4 still comes from the square.
// References to itself, around a loop, to nothing or into another file must leave no path.
TEST_F(svg_page, use_builds_the_geometry_of_the_shape_it_names) {
  load("<svg width=100 height=100><defs><rect id=sq x=4 y=4 width=16 height=16 /></defs>"
       "<use id=u xlink:href='#sq' x=30 />"
       "<use id=self xlink:href='#self' />"
       "<use id=loop1 xlink:href='#loop2' /><use id=loop2 xlink:href='#loop1' />"
       "<use id=none xlink:href='#nothing' /><use id=far xlink:href='other.svg#sq' />"
       "</svg>");
  EXPECT_EQ(path_log("u"), "reset start_figure(30,4;filled) line_to(46,4) line_to(46,20) line_to(30,20) close");
  for (const char* id : {"self", "loop1", "loop2", "none", "far"}) EXPECT_EQ(path_log(id), "none") << id;
}

// ---- pictures through the Direct2D backend --------------------------------------------------

bool reddish(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60; }
// Pixels hold red in bits 16 to 23 and blue in the lowest byte. Green is not looked at.
bool bluish(uint32_t p) { return ((p >> 16) & 0xFF) < 60 && (p & 0xFF) > 200; }
// Masks off the top byte, so alpha plays no part in the comparison.
bool whitish(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

// The three drawings are blocks stacked without gaps, so they start at y = 0, 40 and 50, and the
// sample points are given in page coordinates. The dashed line at y = 5 of the second one is
// therefore read at 45.
TEST(svg_pictures, inline_svg_is_drawn_fitted_and_dashed) {
  // The viewBox is scaled into the box: a square at (10, 0) of 20 x 20 units covers the right half.
  page_render::picture pic = picture_of(
      "<svg width=40 height=40 viewBox='0 0 20 20' style='display:block;background:white'>"
      "<rect x=10 width=10 height=10 fill=#ff0000 /></svg>"
      // Odd dash lists repeat whole: 10 on, 5 off, 20 on, 10 off, 5 on, 20 off.
      "<svg width=100 height=10 style='display:block;background:white'>"
      "<line x1=0 y1=5 x2=100 y2=5 stroke=#0000ff stroke-width=4 stroke-dasharray='10 5 20'/></svg>"
      // A gradient without attributes runs left to right.
      "<svg width=100 height=10 style='display:block;background:white'><defs><linearGradient id=g>"
      "<stop offset=0 stop-color=#ff0000 /><stop offset=1 stop-color=#0000ff /></linearGradient></defs>"
      "<rect width=100 height=10 fill='url(#g)'/></svg>",
      120, 70);
  ASSERT_GT(pic.width, 0);
  EXPECT_TRUE(reddish(pixel_at(pic, 30, 5)));
  EXPECT_TRUE(whitish(pixel_at(pic, 10, 5)));
  // The square is 10 units high, or 20 pixels after scaling, so y = 25 lies below it.
  EXPECT_TRUE(whitish(pixel_at(pic, 30, 25)));
  const struct {
    int x;
    // The pattern is on over 0-10, 15-35, 45-50 and 70-80. The probes lie inside those stretches
    // or inside the gaps, away from the edges where smoothing would blur the answer.
    bool on;
  } dashes[] = {{5, true}, {12, false}, {25, true}, {40, false}, {47, true}, {60, false}, {75, true}};
  for (const auto& d : dashes) EXPECT_EQ(bluish(pixel_at(pic, d.x, 45)), d.on) << d.x;
  EXPECT_TRUE(reddish(pixel_at(pic, 2, 55)));
  EXPECT_TRUE(bluish(pixel_at(pic, 97, 55)));

  // A SWITCH draws only its first group; a transform on a group moves its children.
  pic = picture_of("<svg width=40 height=20 style='display:block;background:white'><switch>"
                   "<rect width=20 height=20 fill=#ff0000 /><g transform='translate(20,0)'>"
                   "<rect width=20 height=20 fill=#0000ff /></g><g><rect width=20 height=20 fill=#ff0000 /></g>"
                   "</switch></svg>",
                   40, 20);
  // White here shows that neither the bare rectangle before the first group nor the group after it
  // was drawn, as both would be red over x = 0 to 20.
  EXPECT_TRUE(whitish(pixel_at(pic, 10, 10)));
  EXPECT_TRUE(bluish(pixel_at(pic, 30, 10)));
}

// Text inside SVG stands on its "y" and is moved along its "x" by text-anchor.
TEST(svg_pictures, text_is_placed_by_its_anchor) {
  const struct {
    const char* anchor;
    int left, right;  // where the text's extent must lie around x = 50
  } cases[] = {{"start", 49, 100}, {"middle", 0, 100}, {"end", 0, 51}};
  for (const auto& c : cases) {
    page_render::picture pic = picture_of(
        std::string("<svg width=100 height=40 style='display:block;background:white'><text x=50 y=30 text-anchor=") +
            c.anchor + " style='font:20px sans-serif;color:#ff0000'>MMM</text></svg>",
        100, 40);
    int lo = 1000, hi = -1, top = 1000, bottom = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x)
        if (!whitish(pixel_at(pic, x, y)))
          lo = std::min(lo, x), hi = std::max(hi, x), top = std::min(top, y), bottom = std::max(bottom, y);
    // Without ink hi stays -1 and lo stays 1000, so this stops the case before the limits are
    // compared with meaningless values.
    ASSERT_GE(hi, lo) << c.anchor;
    EXPECT_GE(lo, c.left) << c.anchor;
    EXPECT_LE(hi, c.right) << c.anchor;
    // The limits for "middle" span the whole picture, so its real check is that the centre of the
    // ink is within 2 pixels of 50.
    if (std::string(c.anchor) == "middle") EXPECT_LE(std::abs((lo + hi) / 2 - 50), 2);
    // Capital letters stand on the baseline.
    EXPECT_GE(bottom, 28) << c.anchor;
    EXPECT_LE(bottom, 31) << c.anchor;
    EXPECT_GE(top, 10) << c.anchor;
  }
}

// Collects input that could run away: a huge root, 40000 line segments, coordinates near the limit
// of a float and beyond it, a USE of itself and a fill naming something that is no gradient. The
// one demand is that drawing returns with a picture.
TEST(svg_pictures, hostile_svg_draws_in_bounded_work) {
  std::string big = "M0 0";
  for (int i = 0; i < 20000; ++i) big += " L1e38 -1e38 L5 5";
  page_render::picture pic = picture_of(
      "<svg width=100000 height=100000 viewBox='0 0 100000 100000'><rect width=100000 height=100000 fill=red/>"
      "</svg><svg width=40 height=40><path d='" + big + "' stroke=red /><path d='M NaN 0 L 1e999 5'/>"
      "<use id=u xlink:href='#u'/><rect width=10 height=10 fill='url(#u)'/></svg>",
      50, 50);
  EXPECT_GT(pic.width, 0);
}

// ---- SVG images -----------------------------------------------------------------------------

std::string data_url(const std::string& svg) {
  std::string out = "data:image/svg+xml,";
  for (char c : svg) {
    if (c == '#' || c == '%' || c == '\'' || c == '"' || c == '<' || c == '>' || c == ' ')
      out += test_support::fmt("%%%02X", unsigned(uint8_t(c)));
    else
      out += c;
  }
  return out;
}

// "plain" names no fill, so one source must come out red or blue depending on the element showing
// it. The blocks lie at y = 0, 20, 40 and 48.
TEST(svg_pictures, svg_images_as_sources_and_backgrounds_take_the_element_colours) {
  std::string plain = data_url("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                               "<rect width=10 height=10 /></svg>");
  std::string red = data_url("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                             "<rect width='8' height='8' fill='#ff0000'/></svg>");
  page_render::picture pic = picture_of(
      "<img src=\"" + plain + "\" style='display:block;width:20px;height:20px;fill:#ff0000'>"
      "<img src=\"" + plain + "\" style='display:block;width:20px;height:20px;fill:#0000ff'>"
      "<div style='width:40px;height:8px;background:url(\"" + red + "\") repeat'></div>"
      "<img src=\"" + red + "\" style='display:block'>",
      60, 70);
  ASSERT_GT(pic.width, 0);
  EXPECT_TRUE(reddish(pixel_at(pic, 10, 10)));
  EXPECT_TRUE(bluish(pixel_at(pic, 10, 30)));
  // With tiles 8 pixels wide, x = 35 falls in the fifth one, so red here needs the repetition.
  EXPECT_TRUE(reddish(pixel_at(pic, 35, 44)));
  // Natural size from the file's own size.
  EXPECT_TRUE(reddish(pixel_at(pic, 6, 54)));
  EXPECT_TRUE(whitish(pixel_at(pic, 12, 54)));
}

// Loads the text by way of the registered image readers. The first call is needed for a test run
// by itself, when nothing has been installed yet. The result is null when no reader accepts the
// bytes.
tool::handle<gool::image> svg_image_of(const std::string& text, const char* url) {
  picture_of("", 1, 1);  // the backend, its application and the SVG images
  tool::handle<html::element> context(new html::element(html::TAG_DIV));
  return gool::load_image_from_bytes(
      tool::bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()), tool::string(url), context.ptr());
}

// The comment puts the SVG tag at padding + 7. At 7 the name does not matter. At 307, past the
// first 256 bytes, only a name ending in .svg, with or without a query, still loads, and it warns.
// At 1107 even that name is given up, with the same warning.
TEST(svg_images, the_reader_looks_for_svg_near_the_start) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
  const struct {
    size_t padding;
    const char* url;
    bool loads, warns;
  } cases[] = {
      {0, "a.png", true, false},       {300, "a.svg", true, true},   {300, "a.png", false, false},
      {300, "a.svg?x=1", true, true},  {300, "a.xsvg", false, false}, {1100, "a.svg", false, true},
  };
  for (const auto& c : cases) {
    std::string text = "<!--" + std::string(c.padding, '-') + "-->" + svg;
    // Must exist before the image is loaded, so that the warning is caught.
    test_support::debug_text out;
    tool::handle<gool::image> img = svg_image_of(text, c.url);
    EXPECT_EQ(bool(img), c.loads) << c.padding << " " << c.url;
    EXPECT_EQ(out.text.find("does not contain '<svg ' in first 256 bytes") != std::string::npos, c.warns)
        << c.padding << " " << c.url;
  }
  // Bytes whose first element is not SVG, and bytes that are no markup at all.
  EXPECT_FALSE(svg_image_of("<div><svg xmlns='http://www.w3.org/2000/svg'/></div>", "a.svg"));
  // The length is passed because the bytes contain zeros, at which a plain C string would end.
  EXPECT_FALSE(svg_image_of(std::string("\x89PNG\r\n\x1a\n\0\0", 10), "a.svg"));
}

// The cache key takes in the size and the colours from the element, so two elements of equal size
// but different fill get a picture each. At most eight pictures are kept.
TEST(svg_images, pictures_are_cached_by_size_and_style) {
  tool::handle<gool::image> img = svg_image_of(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>", "i.svg");
  auto* svg = tool::type_cast<html::svg_image>(img.ptr());
  ASSERT_TRUE(svg);
  // Without width and height the natural size comes from the viewBox.
  EXPECT_EQ(svg->size(), gool::size(10, 10));
  std::string page = "<html><body><p id=a style='fill:#ff0000'/><p id=b style='fill:#0000ff'/></body></html>";
  tool::handle<html::document> d = styled_document::load(std::vector<uint8_t>(page.begin(), page.end()), "p.html");
  html::element* a = d->find_by_id(tool::wchars(u"a"), false, false);
  html::element* b = d->find_by_id(tool::wchars(u"b"), false, false);
  ASSERT_TRUE(a && b);
  tool::handle<gool::bitmap> ra = svg->get_bitmap(a, {4, 4});
  tool::handle<gool::bitmap> rb = svg->get_bitmap(b, {4, 4});
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(svg->cache.count(), 2);
  // Index 5 in a picture 4 pixels wide is column 1 of row 1, away from the edges.
  EXPECT_EQ((ra->pixels()[5] >> 16) & 0xFF, 0xFFu);
  EXPECT_EQ(rb->pixels()[5] & 0xFF, 0xFFu);
  // The same pointer proves that the picture was found and not drawn again.
  EXPECT_EQ(svg->get_bitmap(a, {4, 4}).ptr(), ra.ptr());
  // Eight more sizes push the first picture out; asked again, it is drawn anew.
  for (int s = 5; s < 13; ++s) svg->get_bitmap(a, {s, s});
  EXPECT_EQ(svg->cache.count(), 8);
  // ra still holds the old picture, so its address cannot have been reused and a different pointer
  // does mean a new drawing.
  EXPECT_NE(svg->get_bitmap(a, {4, 4}).ptr(), ra.ptr());
  EXPECT_FALSE(svg->get_bitmap(a, {0, 4}));
  // A picture beyond what images may hold is not made.
  {
    test_support::debug_text quiet;
    // 100000 by 100000 would be ten thousand million pixels. The capture above keeps the messages
    // of this refusal out of the test output.
    EXPECT_FALSE(svg->get_bitmap(a, {100000, 100000}));
  }
  svg->drop_caches();
  EXPECT_EQ(svg->cache.count(), 0);
}

// The sprite is red on its left half and blue on its right. The viewBox of "right" starts at x =
// 20, so its picture must be blue throughout; a single red pixel would mean a wrong offset or
// scale.
TEST(svg_images, a_fragment_shows_the_region_of_its_view_box) {
  tool::handle<gool::image> img = svg_image_of(
      "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
      "<rect width='20' height='20' fill='#ff0000'/><rect x='20' width='20' height='20' fill='#0000ff'/>"
      "<g id='right' viewBox='20 0 20 20'/><g id='plain'/></svg>",
      "sprite.svg");
  ASSERT_TRUE(img);
  tool::handle<gool::image> right(img->fragment(tool::chars("right")));
  auto* frag = tool::type_cast<html::svg_image>(right.ptr());
  ASSERT_TRUE(frag && frag != img.ptr());
  EXPECT_EQ(right->size(), gool::size(20, 20));
  // No element is needed for the colours, since both rectangles state their fill.
  tool::handle<gool::bitmap> b = frag->get_bitmap(nullptr, {10, 10});
  ASSERT_TRUE(b);
  for (uint32_t p : b->pixels()) EXPECT_TRUE(bluish(p)) << std::hex << p;
  // Naming nothing shows the whole document at its size.
  tool::handle<gool::image> none(img->fragment(tool::chars("nothing")));
  EXPECT_EQ(none->size(), gool::size(40, 20));
}

}  // namespace

namespace {

TEST(svg_hit_testing, points_map_into_user_space_and_hit_fill_areas) {
  picture_of("", 1, 1);  // the backend's paths answer whether they contain a point
  std::string page = "<html style='margin:0'><body style='margin:0'>"
                     "<svg id=s width=40 height=40 viewBox='0 0 20 20' style='display:block'>"
                     "<circle id=c cx=5 cy=5 r=4 /><g transform='translate(10,10)'><rect id=r width=5 height=5 />"
                     "</g></svg></body></html>";
  tool::handle<html::document> d = styled_document::load(std::vector<uint8_t>(page.begin(), page.end()), "h.html");
  // Hit testing works on laid out boxes, so this has to come before the first query.
  layout_fixture::layout_root(d.ptr(), 100, 100);
  const struct {
    float x, y;
    const char16_t* id;
  } cases[] = {{10, 10, u"c"}, {24, 24, u"r"}, {38, 2, u"s"}, {3, 3, u"s"}, {34, 34, u"s"}};
  for (const auto& c : cases) {
    html::element* hit = html::element_at_point(d.ptr(), nullptr, gool::pointf(c.x, c.y));
    ASSERT_TRUE(hit) << c.x << "," << c.y;
    EXPECT_EQ(hit, d->find_by_id(tool::wchars(c.id), false, false)) << c.x << "," << c.y;
  }
}

}  // namespace
