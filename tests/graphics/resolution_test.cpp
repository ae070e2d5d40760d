/*
 * Checks how a resolution provider converts dips to device pixels, when it reads the screen's dpi,
 * and which answers are fixed. Tests change the system dpi, which is shared state, so the fixture
 * puts it back to 96 after each of them.
 */
#include <gtest/gtest.h>

#include "graphics/resolution.h"
#include "sys/user/dpi.h"

using namespace gool;

namespace {

struct dpi_row {
  int dpi;
  point dips;
  point device;
};

class Resolution : public ::testing::Test {
 protected:
  void TearDown() override {
    sys::set_system_dpi(96);
    default_resolution_provider().set_resolution({0, 0});
  }
};

// At 120 dpi the factor is 1.25: -10 gives -12.5 and becomes -13, while 5 gives 6.25 and becomes
// 6.
TEST_F(Resolution, ToDeviceRoundsHalvesAwayFromZeroWithTheSignKept) {
  const dpi_row rows[] = {
      {96, {-10, 5}, {-10, 5}},   {120, {-10, 5}, {-13, 6}}, {144, {-10, 5}, {-15, 8}},
      {192, {-10, 5}, {-20, 10}}, {120, {1, 2}, {1, 3}},     {144, {-1, 3}, {-2, 5}},
      {120, {0, -2}, {0, -3}},
  };
  for (const dpi_row& r : rows) {
    _resolution_provider p;
    p.set_resolution({r.dpi, r.dpi});
    EXPECT_EQ(p.to_device(r.dips), r.device) << r.dpi << " dpi, " << r.dips.x << "," << r.dips.y;
  }
}

TEST_F(Resolution, FirstQueryReadsTheScreen) {
  for (int dpi : {96, 120, 144, 192}) {
    sys::set_system_dpi(UINT(dpi));
    _resolution_provider p;
    EXPECT_EQ(p.resolution(), (gool::size(dpi, dpi)));
    // The value read first must outlast this change until refresh() is called.
    sys::set_system_dpi(96);
    EXPECT_EQ(p.resolution(), (gool::size(dpi, dpi))) << "read once";
    p.refresh();
    EXPECT_EQ(p.resolution(), (gool::size(96, 96)));
  }
}

TEST_F(Resolution, FixedAnswers) {
  _resolution_provider p;
  EXPECT_EQ(p.keyword_length(19), 10);
  EXPECT_EQ(p.default_size(), (gool::size(300, 150)));
  EXPECT_EQ(&default_resolution_provider(), &default_resolution_provider());
}

}  // namespace
