// Positioned children: z-index order of the list, placement, the painting passes of a stacking
// root, hit testing from the front, and entries of removed elements.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "layout/positioned_list.h"
#include "layout_test_support.h"

namespace {

using layout_test::lay_out;

std::string positioned_id(html::element* e) {
  if (!e) return "none";
  tool::string s = tool::u8::from_utf16(e->attributes.find(html::ATTR_ID)());
  return std::string(s.chars(), s.length());
}

std::string ids(const std::vector<html::positioned_list::placed>& list) {
  std::string out;
  for (const auto& p : list) out += (out.empty() ? "" : " ") + positioned_id(p.el);
  return out;
}

// A box hit test: the element when the point is inside its box.
html::element* box_hit(html::element* e, gool::point p) {
  const html::layout_data& d = *e->layout;
  return p.x >= 0 && p.y >= 0 && p.x < d.width && p.y < d.height ? e : nullptr;
}

const char* positioned_page =
    "<html style='margin:0'><body style='margin:0'>"
    "<div id=c style='position:relative;z-index:0;width:200px;height:200px;%s'>"
    "<div id=a style='position:absolute;z-index:1;left:10px;top:10px;width:50px;height:50px'></div>"
    "<div id=u style='position:absolute;left:20px;top:20px;width:50px;height:50px'></div>"
    "<div id=b style='position:absolute;z-index:1;left:30px;top:30px;width:50px;height:50px'></div>"
    "<div id=n style='position:absolute;z-index:-1;left:0;top:150px;width:20px;height:20px'></div>"
    "</div></body></html>";

layout_test::laid_out page_with(const char* extra) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, positioned_page, extra);
  return lay_out(buf, 400, 400);
}

TEST(positioned_list, entries_ordered_by_z_index_then_insertion) {
  auto doc = page_with("");
  html::element* c = doc["c"];
  std::string order;
  for (const auto& d : c->layout->dependants) order += (order.empty() ? "" : " ") + positioned_id(d.el);
  EXPECT_EQ(order, "n u a b");
  gool::point pa = html::positioned_offset(c, doc["a"]);
  EXPECT_EQ(pa.x, 10);
  EXPECT_EQ(pa.y, 10);
  gool::point none = html::positioned_offset(c, doc["c"]);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(positioned_list, stacking_root_paints_negative_z_behind_its_children) {
  auto doc = page_with("");
  std::vector<html::positioned_list::placed> back, front;
  html::positioned_list::paint_order(nullptr, doc["c"], false, back);
  html::positioned_list::paint_order(nullptr, doc["c"], true, front);
  EXPECT_EQ(ids(back), "n");
  EXPECT_EQ(ids(front), "u a b");
}

#ifndef NDEBUG
// Painting reads the places layout gave; a box laid out but left unplaced is a fault of the pass
// that laid it out, which a debug build stops at.
TEST(positioned_list, painting_an_unplaced_box_asserts) {
  auto doc = page_with("");
  std::vector<html::positioned_list::placed> out;
  html::positioned_list::paint_order(nullptr, doc["c"], true, out);
  EXPECT_EQ(ids(out), "u a b");
  for (html::layout_data::dependant& d : doc["c"]->layout->dependants)
    if (d.el.ptr() == doc["a"]) d.placed = false;
  EXPECT_DEATH(html::positioned_list::paint_order(nullptr, doc["c"], true, out), "not placed");
}
#endif

TEST(positioned_list, hit_test_from_the_front) {
  struct row {
    const char* extra;
    gool::point p;
    const char* hit;
  } rows[] = {
      {"", {35, 35}, "b"},  // a, u and b overlap there: b has the highest z-index and came last
      {"", {15, 15}, "a"},
      {"", {22, 22}, "a"},  // u has no z-index: behind a
      {"", {5, 155}, "n"},
      {"", {150, 150}, "none"},
      {"overflow:hidden", {250, 20}, "none"},  // outside a clipping owner's box
  };
  for (const auto& r : rows) {
    auto doc = page_with(r.extra);
    html::element* h = html::positioned_list::hit_test(nullptr, doc["c"], r.p, r.p, box_hit);
    EXPECT_EQ(positioned_id(h), r.hit) << r.extra << " " << r.p.x << "," << r.p.y;
  }
}

TEST(positioned_list, removed_child_leaves_the_list) {
  auto doc = page_with("");
  html::element* c = doc["c"];
  tool::handle<html::element> a(doc["a"]);
  a->detach(0, nullptr);
  html::positioned_list::validate(nullptr, c);
  for (const auto& d : c->layout->dependants) EXPECT_NE(d.el.ptr(), a.ptr());
  EXPECT_EQ(c->layout->dependants.length(), 3);
}

}  // namespace
