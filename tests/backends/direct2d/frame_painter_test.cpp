// Frames painted through a surface that the painter makes and keeps: device loss and other
// failures reported by EndDraw, through the layer's EndDraw switch.
#include <gtest/gtest.h>

#include <vector>

#include "backends/direct2d/frame_painter.h"
#include "sys/fail.h"

namespace {

// Unlike a surface used directly, this one begins no drawing itself, because the painter runs the
// frame around it.
class memory_surface : public d2d::graphics {
 public:
  memory_surface() : graphics(false) {
    sys::d2d::create_memory_render_target(8, 8, rt_.put());
    set_render_target(rt_.get());
  }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

struct painter_fixture : ::testing::Test {
  // Declared before the painter, whose callback writes to them, so they are built before it and
  // destroyed after it.
  std::vector<int32_t> layers_asked;
  std::vector<bool> full_frames;
  d2d::frame_painter painter{[this](int32_t layer) {
    layers_asked.push_back(layer);
    return tool::handle<d2d::graphics>(new memory_surface());
  }};
  bool paint() {
    return painter.paint(gool::rect(0, 0, 8, 8), [this](d2d::graphics* g, bool full) {
      full_frames.push_back(full);
      g->fill_rect_color(gool::argb(255, 0, 0), gool::rect(0, 0, 8, 8));
    });
  }
  // Clears failures still armed when a test ends early, so they cannot hit the next test.
  void TearDown() override { sys::fail_clear(); }
};

TEST_F(painter_fixture, KeepsItsSurfaceBetweenFrames) {
  EXPECT_TRUE(paint());
  EXPECT_TRUE(paint());
  EXPECT_EQ(painter.surfaces_made(), 1);
  EXPECT_EQ(full_frames, (std::vector<bool>{true, false}));
}

TEST_F(painter_fixture, LostDeviceMakesANewSurfaceAndPaintsInFull) {
  EXPECT_TRUE(paint());
  // The second frame is first painted as partial, its EndDraw fails, and the same paint call
  // repeats it in full on a new surface. Losing the device does not lower the layer, which stays
  // 3.
  sys::fail_next("EndDraw", DWORD(D2DERR_RECREATE_TARGET));
  EXPECT_TRUE(paint());
  EXPECT_EQ(painter.surfaces_made(), 2);
  EXPECT_EQ(full_frames, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(painter.layer(), 3);
}

TEST_F(painter_fixture, ThreeLostDevicesInARowGiveUpTheFrame) {
  // One paint call uses up all three failures, with a new surface for each try, and then keeps no
  // surface.
  sys::fail_next("EndDraw", DWORD(D2DERR_RECREATE_TARGET), 3);
  EXPECT_FALSE(paint());
  EXPECT_EQ(painter.surfaces_made(), 3);
  EXPECT_EQ(painter.surface(), nullptr);
  EXPECT_TRUE(paint());  // the next frame starts afresh
}

TEST_F(painter_fixture, OtherFailuresStepDownToSoftwareOnce) {
  sys::fail_next("EndDraw", DWORD(E_FAIL));
  EXPECT_TRUE(paint());
  EXPECT_EQ(painter.layer(), 2);
  // The first surface was asked for at layer 3, and the retry within the same call at layer 2.
  EXPECT_EQ(layers_asked, (std::vector<int32_t>{3, 2}));
  sys::fail_next("EndDraw", DWORD(E_FAIL));
  EXPECT_FALSE(paint());  // nothing lower to try: left to the next frame
  EXPECT_EQ(painter.surface(), nullptr);
}

TEST_F(painter_fixture, NoSurfaceNoFrame) {
  // A factory that returns an empty handle makes the paint fail, without a surface to call the
  // painting function on.
  d2d::frame_painter none([](int32_t) { return tool::handle<d2d::graphics>(); });
  EXPECT_FALSE(none.paint(gool::rect(0, 0, 1, 1), [](d2d::graphics*, bool) {}));
}

}  // namespace
