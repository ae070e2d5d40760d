// The scroll bar record without styles: clamped and mirrored positions, range changes, the lengths
// of the parts along the track, pixel and value conversions, hit testing of the parts and of the
// element's pair.
#include <gtest/gtest.h>
#include <string>

#include "dom/element.h"
#include "dom/layout_data.h"
#include "dom/scrollbar.h"

namespace {

using html::scrollbar;

// A vertical bar of the thickness and length with a range and a position.
tool::handle<scrollbar> laid_out_bar(int32_t t, int32_t len, int32_t min, int32_t max, int32_t page,
                                     int32_t pos) {
  tool::handle<scrollbar> sb(new scrollbar(true, false));
  sb->set_rect({0, 0, t, len});
  sb->set_range(min, max, page, 1);
  sb->set_position(pos, false);
  sb->layout_parts(nullptr, nullptr);
  return sb;
}

TEST(Scrollbar, PositionsAreClampedToTheRangeLessAPage) {
  tool::handle<scrollbar> sb(new scrollbar(true, false));
  EXPECT_EQ(sb->effective_position(), 0);  // unset reads as the minimum
  struct row {
    int32_t set, read;
  } rows[] = {{50, 50}, {500, 90}, {90, 90}, {-5, 0}, {INT32_MIN + 1, 0}, {INT32_MAX, 90}};
  for (const row& r : rows) {
    sb->set_position(r.set, false);
    EXPECT_EQ(sb->effective_position(), r.read) << r.set;
  }
  // Narrowing the range pulls the position back inside it.
  sb->set_position(90, false);
  sb->set_range(0, 50, 10, 1);
  EXPECT_EQ(sb->effective_position(), 40);
  // A range shorter than its page holds only the minimum.
  sb->set_range(10, 15, 10, 1);
  sb->set_position(12, false);
  EXPECT_EQ(sb->effective_position(), 10);
}

TEST(Scrollbar, MirroredBarsReadBackWhatWasSet) {
  tool::handle<scrollbar> sb(new scrollbar(false, true));
  EXPECT_EQ(sb->effective_position(), 90);  // a new mirrored bar starts at its far end
  for (int32_t p : {0, 17, 90}) {
    sb->set_position(p, false);
    EXPECT_EQ(sb->effective_position(), p);
  }
  sb->set_position(200, false);
  EXPECT_EQ(sb->effective_position(), 90);
}

TEST(Scrollbar, PartLengthsAlongTheTrack) {
  struct row {
    const char* what;
    int32_t t, len, min, max, page, pos;
    int32_t prev, next, slider, offset;
  } rows[] = {
      {"buttons longer than the track share it", 17, 30, 0, 100, 10, 0, 15, 15, 0, 0},
      {"slider in proportion", 20, 200, 0, 1000, 100, 0, 20, 20, 16, 20},
      {"slider at the end", 20, 200, 0, 1000, 100, 900, 20, 20, 16, 164},
      {"slider in the middle, rounded", 20, 200, 0, 1000, 100, 450, 20, 20, 16, 92},
      {"slider not shorter than half the thickness", 20, 200, 0, 100000, 10, 0, 20, 20, 10, 20},
      {"nothing to scroll: no slider", 20, 200, 0, 100, 100, 0, 20, 20, 0, 20},
      {"empty range", 20, 200, 0, 0, 10, 0, 20, 20, 0, 0},
  };
  for (const row& r : rows) {
    tool::handle<scrollbar> sb = laid_out_bar(r.t, r.len, r.min, r.max, r.page, r.pos);
    EXPECT_EQ(sb->prev_len, r.prev) << r.what;
    EXPECT_EQ(sb->next_len, r.next) << r.what;
    EXPECT_EQ(sb->slider_length, r.slider) << r.what;
    EXPECT_EQ(sb->slider_offset, r.offset) << r.what;
  }
}

TEST(Scrollbar, PixelsAndValuesConvertBothWays) {
  tool::handle<scrollbar> sb = laid_out_bar(20, 200, 0, 1000, 100, 0);
  // The slider travels from 20 to 164 for positions 0 to 900.
  EXPECT_EQ(sb->value_to_pixel(0, 20, 200), 20);
  EXPECT_EQ(sb->value_to_pixel(900, 20, 200), 164);
  EXPECT_EQ(sb->pixel_to_value(20, 20, 200), 0);
  EXPECT_EQ(sb->pixel_to_value(0, 20, 200), 0);       // before the track: clamped
  EXPECT_EQ(sb->pixel_to_value(500, 20, 200), 1000);  // beyond it: clamped to the maximum
  for (int32_t p : {0, 100, 451, 899}) {
    int32_t back = sb->pixel_to_value(sb->value_to_pixel(p, 20, 200), 20, 200);
    EXPECT_NEAR(back, p, 7) << p;  // one pixel is about 6.25 positions
  }
}

TEST(Scrollbar, HitTestFindsEachPart) {
  tool::handle<scrollbar> sb = laid_out_bar(20, 200, 0, 1000, 100, 450);  // slider 92..108
  struct row {
    int32_t y, part;
  } rows[] = {{0, html::SB_PREV},        {19, html::SB_PREV},       {20, html::SB_PREV_PAGE},
              {91, html::SB_PREV_PAGE},  {92, html::SB_SLIDER},     {107, html::SB_SLIDER},
              {108, html::SB_NEXT_PAGE}, {179, html::SB_NEXT_PAGE}, {180, html::SB_NEXT},
              {200, html::SB_NEXT}};
  for (const row& r : rows) EXPECT_EQ(sb->hit_test({5, r.y}), r.part) << r.y;
}

TEST(Scrollbar, PartStatesFollowHoverPressAndTheRange) {
  tool::handle<scrollbar> sb = laid_out_bar(20, 200, 0, 1000, 100, 0);
  sb->hover_part = html::SB_NEXT;
  EXPECT_EQ(sb->part_appearance(html::SB_NEXT), 2);
  EXPECT_EQ(sb->part_state_bits(html::SB_NEXT), 0x2u);
  sb->pressed = true;
  EXPECT_EQ(sb->part_appearance(html::SB_NEXT), 3);
  EXPECT_EQ(sb->part_state_bits(html::SB_NEXT), 0x6u);
  EXPECT_EQ(sb->part_appearance(html::SB_PREV), 1);
  sb->set_range(0, 50, 100, 1);  // disabled: every part but the corner
  EXPECT_EQ(sb->part_appearance(html::SB_NEXT), 4);
  EXPECT_EQ(sb->part_state_bits(html::SB_SLIDER), 0x80u);
  EXPECT_EQ(sb->part_state_bits(html::SB_CORNER), 0u);
  sb->set_range(0, 100, 100, 1);  // exactly one page: nothing to scroll
  EXPECT_FALSE(sb->enabled());
  sb->set_range(0, 101, 100, 1);
  EXPECT_TRUE(sb->enabled());
}

class control_bar : public scrollbar {
 public:
  using scrollbar::scrollbar;
  bool is_control_backed() const override { return true; }
};

TEST(Scrollbar, ThePairHitsPlainBarsOnly) {
  tool::handle<html::layout_data> d(new html::layout_data());
  d->vertical_scrollbar = new scrollbar(true, false);
  d->vertical_scrollbar->set_rect({90, 0, 100, 50});
  d->horizontal_scrollbar = new control_bar(false, false);
  d->horizontal_scrollbar->set_rect({0, 40, 90, 50});
  EXPECT_TRUE(html::hit_plain(*d, {100, 25}));  // the right edge counts
  EXPECT_TRUE(html::hit_plain(*d, {90, 50}));
  EXPECT_FALSE(html::hit_plain(*d, {89, 25}));
  EXPECT_FALSE(html::hit_plain(*d, {10, 45}));  // the control's bar
  EXPECT_EQ(html::plain_first(*d), d->vertical_scrollbar.ptr());
  EXPECT_EQ(html::plain_second(*d), nullptr);
  EXPECT_EQ(html::control_second(*d), d->horizontal_scrollbar.ptr());
  EXPECT_EQ(html::control_first(*d), nullptr);
  EXPECT_EQ(html::scrollbar_at(*d, {10, 45}), nullptr);
}

TEST(Scrollbar, IndicatorHasNoButtonsAndTakesNoRoom) {
  tool::handle<scrollbar> sb(new html::scrollbar_indicator(true, false));
  sb->set_rect({0, 0, 10, 100});
  sb->set_range(0, 400, 100, 1);
  sb->layout_parts(nullptr, nullptr);
  EXPECT_EQ(sb->prev_len, 0);
  EXPECT_EQ(sb->next_len, 0);
  EXPECT_EQ(sb->slider_length, 25);
  EXPECT_FALSE(sb->takes_room());
  EXPECT_TRUE(sb->is_overlay());
  EXPECT_FALSE(sb->is_plain());
  EXPECT_EQ(html::scrollbar_indicator::default_thin_width(96), 7);
  EXPECT_EQ(html::scrollbar_indicator::default_thin_width(144), 10);
}

}  // namespace

namespace {

// Records what a bar asks of its host.
class recording_host : public html::scrollbar_host {
 public:
  void capture(html::element*) override { log += "capture "; }
  void release_capture() override { log += "release "; }
  void refresh(html::element*, const gool::rect&) override {}
  void notify(html::element*, int32_t type, int32_t position, bool, int32_t) override {
    log += "notify " + std::to_string(type) + ":" + std::to_string(position) + " ";
  }
  void set_timer(html::element*, uint32_t key, uint32_t ms) override {
    log += "timer " + std::to_string(key) + "/" + std::to_string(ms) + " ";
  }
  std::string log;
};

TEST(ScrollbarIndicator, FadesInOnRestAndOutAfterLeaving) {
  tool::handle<html::scrollbar_indicator> sb(new html::scrollbar_indicator(true, false));
  sb->set_rect({90, 0, 100, 100});
  sb->set_range(0, 400, 100, 10);
  sb->layout_parts(nullptr, nullptr);
  recording_host host;
  html::scrollbar_mouse m;
  m.code = 0x8002;
  m.pos = {95, 10};
  m.target_is_element = m.target_inside = true;
  EXPECT_TRUE(sb->on_mouse(nullptr, nullptr, host, m));
  EXPECT_EQ(host.log, "timer 9/100 ");
  EXPECT_FALSE(sb->on_timer(nullptr, nullptr, host, 9));
  EXPECT_EQ(sb->level, 1);
  int steps = 0;
  while (sb->on_timer(nullptr, nullptr, host, 3)) ++steps;
  EXPECT_EQ(sb->level, 10);
  EXPECT_EQ(steps, 9);
  // Leaving while dragging keeps it shown; leaving otherwise starts the fade-out delay.
  host.log.clear();
  sb->pressed = true;
  sb->on_hover_end(nullptr, nullptr, host);
  EXPECT_EQ(host.log, "");
  sb->pressed = false;
  sb->on_hover_end(nullptr, nullptr, host);
  EXPECT_EQ(host.log, "timer 8/2000 ");
  sb->on_timer(nullptr, nullptr, host, 8);
  EXPECT_EQ(sb->level, 9);
  while (sb->on_timer(nullptr, nullptr, host, 3)) {
  }
  EXPECT_EQ(sb->level, 0);
}

TEST(Scrollbar, PressingPartsSendsTheirScrollEvents) {
  // Each row presses a fresh bar at 450 of 0..1000 (page 100, step 10; slider at 92..108).
  struct row {
    int32_t y;
    bool shift;
    const char* log;
  } rows[] = {
      {190, false, "capture notify 2:460 "},   // next: a step forward
      {5, false, "capture notify 3:440 "},     // prev: a step back
      {50, false, "capture notify 5:350 "},    // before the slider: a page back
      {150, false, "capture notify 4:550 "},   // after it: a page forward
      {100, false, "capture notify 10:450 "},  // the slider: pressed, nothing moves
      {28, true, "capture notify 6:0 "},       // Shift: the slider's middle jumps under the pointer
  };
  for (const row& r : rows) {
    tool::handle<scrollbar> bar = laid_out_bar(20, 200, 0, 1000, 100, 450);
    bar->step = 10;
    recording_host host;
    html::scrollbar_mouse m;
    m.code = 0x8004;
    m.buttons = 1;
    m.shift = r.shift;
    m.pos = {5, r.y};
    m.target_is_element = m.target_inside = true;
    EXPECT_TRUE(bar->on_mouse(nullptr, nullptr, host, m));
    EXPECT_EQ(host.log, r.log) << r.y;
  }
}

}  // namespace
