// Floating elements in a window made through the host table: taken out of the flow into a layer of
// the window at a point (a negative size grows from the point), into a popup window of their own
// when asked or when they do not fit, and back into the flow.
#include "host_document.h"

namespace test_api {
namespace {

class Floating : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body style='margin:0'><div id=f style='width:50px;height:20px'>f</div>"
         "<div id=after style='height:20px'>after</div></body></html>");
    fit_to_window();
  }
  bool in_overlays(html::element* el) {
    for (const tool::handle<html::element>& o : v->overlays())
      if (o.ptr() == el) return true;
    return false;
  }
};

TEST_F(Floating, SizeAndPlace) {
  html::element* f = by_id(u"f");
  struct row {
    gool::point at;
    gool::size size;
    int reference;
    gool::point placed;
    int32_t width, height;
  };
  const row rows[] = {
      {{300, 50}, {-200, 0}, 0, {101, 50}, 200, 150},  // x moves left by 199; 0 becomes 150
      {{300, 50}, {0, -40}, 0, {300, 11}, 300, 40},
      {{10, 20}, {100, 60}, 0, {10, 20}, 100, 60},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.size.x) + "x" + std::to_string(r.size.y));
    gool::point at = r.at;
    ASSERT_TRUE(v->float_element(f, at, &r.size, 1, r.reference));
    EXPECT_EQ(at, r.placed);
    ASSERT_TRUE(f->airborn);
    EXPECT_EQ(f->airborn->mode, 0);
    EXPECT_EQ(gool::point(f->airborn->x, f->airborn->y), r.placed);
    EXPECT_EQ(f->airborn->width, r.width);
    EXPECT_EQ(f->airborn->height, r.height);
    EXPECT_TRUE(in_overlays(f));
    EXPECT_FALSE(v->is_shown_popup(f));
  }
  // A reference point puts that point of the measured box (100 x 60 from the last row) on the
  // given point: 3 is the bottom-right corner.
  gool::size small{40, 30};
  gool::point at{100, 100};
  ASSERT_TRUE(v->float_element(f, at, &small, 1, 3));
  EXPECT_EQ(at, gool::point(0, 40));
}

TEST_F(Floating, OwnWindowsAndBack) {
  html::element* f = by_id(u"f");
  gool::size s{80, 40};
  gool::point at{20, 20};
  ASSERT_TRUE(v->float_element(f, at, &s, 3, 0));
  EXPECT_EQ(f->airborn->mode, 2);
  EXPECT_TRUE(v->is_shown_popup(f));
  // Back into a layer of the window once it fits there.
  at = {20, 20};
  ASSERT_TRUE(v->float_element(f, at, &s, 1, 0));
  EXPECT_FALSE(v->is_shown_popup(f));
  EXPECT_EQ(f->airborn->mode, 0);

  v->unfloat_element(f);
  EXPECT_FALSE(f->airborn);
  EXPECT_FALSE(in_overlays(f));
  EXPECT_FALSE(v->is_shown_popup(f));
  tool::handle<html::element> gone = by_id(u"after");
  EXPECT_FALSE(v->float_element(nullptr, at, &s, 1, 0));
  gone->detach(0, v.ptr());
  EXPECT_FALSE(v->float_element(gone.ptr(), at, &s, 1, 0));
}

}  // namespace
}  // namespace test_api
