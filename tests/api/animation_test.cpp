// Animations of a window's document on the manual clock, as its user meets them: a state change
// whose style declares a transition runs it on the window's animation tick; changing back half-way
// runs back over the time spent, another change retargets the same animator, a change during the
// delay cancels; removing the declaration stops it.
#include <gtest/gtest.h>

#include <string>

#include "base/color.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/ports/animation.h"
#include "host_document.h"
#include "paint/image_animator.h"
#include "paint/keyframe_animator.h"
#include "paint/transition_animator.h"
#include "support/debug_capture.h"
#include "sys/kernel/clock.h"

namespace {

using html::css_property::PROP_BACKGROUND_COLOR;
using html::css_property::PROP_WIDTH;

class Animations : public test_api::HostDocument {
 protected:
  Animations() : scoped(clock) {}
  void SetUp() override {
    HostDocument::SetUp();
    ShowWindow(w, SW_SHOW);
  }
  // Loads the page, lays it out and lets the first tick pass.
  void open(const std::string& html) {
    load(html);
    fit_to_window();
    pump();
    v->update_now(false);
  }
  // The clock moves on and the window's tick runs.
  void tick_after(uint64_t ms) {
    clock.advance(ms);
    v->window()->on_animation_tick();
  }
  void set_checked(const char16_t* id, bool on) {
    v->change_element_state(by_id(id), html::state_bits::CHECKED, on);
    v->update_now(false);
  }
  std::string used(const char16_t* id, int property) {
    html::element* e = by_id(id);
    html::style* s = e ? html::as_style_record(e->used_style_for(v)) : nullptr;
    return s ? std::string(tool::to_string(html::get_style_property(*s, property)).c_str()) : "unstyled";
  }
  html::css_std_property_animator* transition_of(const char16_t* id) {
    html::element* e = by_id(id);
    return e ? html::find_animation<html::css_std_property_animator>(e->animations.ptr()) : nullptr;
  }

  sys::manual_clock clock;
  sys::scoped_clock scoped;
};

const char* const width_page =
    "<html><head><style>"
    "#box { width: 100px; height: 10px; transition: width 1000ms linear }"
    "#box:checked { width: 300px }"
    "#late { width: 100px; height: 10px; transition: width 1000ms linear 200ms }"
    "#late:checked { width: 300px }"
    "</style></head><body style='margin:0'><div id=box></div><div id=late></div></body></html>";

TEST_F(Animations, ChangingBackHalfWayRunsBackOverTheTimeSpent) {
  open(width_page);
  set_checked(u"box", true);
  html::css_std_property_animator* t = transition_of(u"box");
  ASSERT_TRUE(t);
  EXPECT_EQ(used(u"box", PROP_WIDTH), "100px");
  tick_after(500);
  EXPECT_EQ(used(u"box", PROP_WIDTH), "200px");
  set_checked(u"box", false);  // back to where it came from
  EXPECT_EQ(transition_of(u"box"), t) << "the running animator is retargeted";
  ASSERT_EQ(t->contexts().size(), 1u);
  EXPECT_EQ(t->contexts()[0].duration, 500);
  EXPECT_TRUE(t->contexts()[0].easing.mirror);
  tick_after(250);
  EXPECT_EQ(used(u"box", PROP_WIDTH), "150px");
  tick_after(250);
  tick_after(16);
  EXPECT_FALSE(transition_of(u"box"));
  EXPECT_FALSE(v->has_animations());
  EXPECT_EQ(used(u"box", PROP_WIDTH), "100px");
}

TEST_F(Animations, ANewTargetContinuesFromThePresentValueWithTheFullTiming) {
  open(width_page);
  set_checked(u"box", true);
  html::css_std_property_animator* t = transition_of(u"box");
  tick_after(500);  // 200px
  html::element* box = by_id(u"box");
  box->set_attribute(html::ATTR_STYLE, tool::ustring(u"width: 400px"), v.ptr());  // a new target
  v->update_now(false);
  ASSERT_EQ(transition_of(u"box"), t);
  EXPECT_EQ(t->contexts()[0].duration, 1000);
  tick_after(500);
  EXPECT_EQ(used(u"box", PROP_WIDTH), "300px");
}

TEST_F(Animations, AChangeBackDuringTheDelayCancels) {
  open(width_page);
  set_checked(u"late", true);
  ASSERT_TRUE(transition_of(u"late"));
  tick_after(100);
  EXPECT_EQ(used(u"late", PROP_WIDTH), "100px");
  set_checked(u"late", false);
  tick_after(16);
  EXPECT_FALSE(transition_of(u"late"));
  EXPECT_EQ(used(u"late", PROP_WIDTH), "100px");
}

TEST_F(Animations, HoverColoursTransitionAndRemovingTheDeclarationStopsIt) {
  open(
      "<html><head><style>"
      "#box { width: 40px; height: 40px; background-color: rgb(200,0,0); transition: background-color 400ms linear }"
      "#box:hover { background-color: rgb(0,0,200) }"
      "#box.plain { transition: none }"
      "</style></head><body style='margin:0'><div id=box></div></body></html>");
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  v->update_now(false);
  ASSERT_TRUE(transition_of(u"box"));
  tick_after(200);
  EXPECT_EQ(used(u"box", PROP_BACKGROUND_COLOR), "rgb(100,0,100)");
  by_id(u"box")->set_attribute(html::ATTR_CLASS, tool::ustring(u"plain"), v.ptr());
  v->update_now(false);
  EXPECT_FALSE(transition_of(u"box"));
  EXPECT_EQ(used(u"box", PROP_BACKGROUND_COLOR), "rgb(0,0,200)");
}

TEST_F(Animations, AChangeOfAPropertyWithoutTransitionStartsNothing) {
  open(
      "<html><head><style>"
      "#box { width: 40px; height: 10px; color: red; transition: width 400ms }"
      "#box:checked { color: blue }"
      "</style></head><body><div id=box></div></body></html>");
  set_checked(u"box", true);
  EXPECT_FALSE(transition_of(u"box"));
  EXPECT_FALSE(v->has_animations());
}

const char* const keyframes_page =
    "<html><head><style>"
    "@keyframes grow { from { width: 100px } 25% { width: 200px } to { width: 500px } }"
    "@keyframes single { 50% { width: 10px } }"
    "#k { width: 50px; height: 10px; animation: grow 1000ms linear infinite alternate;"
    "     transition: height 1000ms linear }"
    "#k:checked { animation-name: none; height: 30px }"
    "#lost { width: 50px; height: 10px; animation: nowhere 1000ms }"
    "#one { width: 50px; height: 10px; animation: single 1000ms }"
    "</style></head><body style='margin:0'><div id=k></div><div id=lost></div><div id=one></div></body></html>";

TEST_F(Animations, KeyframesRunSegmentBySegmentAndAlternate) {
  test_support::debug_text log;
  open(keyframes_page);
  ASSERT_TRUE(html::find_animation<html::css_std_animate_animator>(by_id(u"k")->animations.ptr()));
  EXPECT_NE(log.text.find("keyframes: nowhere not found\n"), std::string::npos) << log.text;
  EXPECT_FALSE(by_id(u"lost")->animations);
  tick_after(16);
  EXPECT_FALSE(by_id(u"one")->animations) << "a single keyframe ends at the first step";

  struct probe {
    uint64_t at;  // milliseconds since the start
    const char* width;
  } probes[] = {
      {125, "150px"},   // the first segment is 250 ms: 100px to 200px
      {750, "400px"},   // the second is 750 ms: 200px to 500px
      {1375, "350px"},  // the second iteration runs backwards: 500px to 200px first
      {1875, "150px"},  // then 200px to 100px
  };
  uint64_t now = 16;
  for (const probe& p : probes) {
    tick_after(p.at - now);
    now = p.at;
    EXPECT_EQ(used(u"k", PROP_WIDTH), p.width) << "at " << p.at;
  }
}

TEST_F(Animations, RemovingTheAnimationNameStopsOnlyTheKeyframes) {
  open(keyframes_page);
  tick_after(16);
  set_checked(u"k", true);  // drops the animation, transitions the height
  html::element* k = by_id(u"k");
  EXPECT_FALSE(html::find_animation<html::css_std_animate_animator>(k->animations.ptr()));
  ASSERT_TRUE(transition_of(u"k"));
  tick_after(500);
  EXPECT_EQ(used(u"k", html::css_property::PROP_HEIGHT), "20px");
  EXPECT_EQ(used(u"k", PROP_WIDTH), "50px");
}

TEST_F(Animations, KeyframesOutliveAHiddenWindowAndTransitionsDoNot) {
  open(keyframes_page);
  tick_after(16);
  set_checked(u"k", false);
  by_id(u"k")->set_attribute(html::ATTR_STYLE, tool::ustring(u"height: 40px"), v.ptr());
  v->update_now(false);
  ASSERT_TRUE(transition_of(u"k"));
  ShowWindow(w, SW_HIDE);
  tick_after(16);
  EXPECT_FALSE(transition_of(u"k"));
  EXPECT_TRUE(html::find_animation<html::css_std_animate_animator>(by_id(u"k")->animations.ptr()));
}

// State rules keep working while other elements animate: the hover repaints at once.
TEST_F(Animations, HoverShowsWhileOtherElementsAnimate) {
  open(
      "<html><head><style>"
      "@keyframes grow { from { width: 50px } to { width: 300px } }"
      "#k { height: 10px; width: 50px; background: #3a7; animation: grow 4000ms linear infinite }"
      "@keyframes spin { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }"
      "#s { height: 10px; width: 10px; animation: spin 4000ms linear infinite }"
      "#box { width: 40px; height: 40px; background-color: rgb(255,0,0) }"
      "#box:hover { background-color: rgb(0,0,255) }"
      "</style></head><body style='margin:0'><div id=k></div><div id=box></div><div id=s></div></body></html>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(20, 30), 0xFF0000u);
  tick_after(16);
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(20, 30), 0x0000FFu);
  tick_after(16);
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(20, 30), 0x0000FFu);
  EXPECT_EQ(used(u"k", PROP_WIDTH), "52px");
  tick_after(968);  // a quarter of the turn
  html::style* spun = html::as_style_record(by_id(u"s")->used_style_for(v));
  ASSERT_TRUE(spun && spun->transforms && spun->transforms->items.length() == 1);
  ASSERT_EQ(spun->transforms->items[0]->kind(), html::transform_t::ROTATION);
  EXPECT_NEAR(static_cast<html::x_rotation*>(spun->transforms->items[0].ptr())->angle, 3.14159265 / 2, 1e-3);
}

// Three 4 x 4 frames, red, blue and green, 100 ms each, looping.
const char* const three_frames = "url(data:image/gif;base64,R0lGODlhBAAEAPAAAP8AAAAAACH5BAAKAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAABAAEAAACBISPCQUAIfkEAAoAAAAsAAAAAAQABACAAAD/AAAAAgSEjwkFACH5BAAKAAAALAAAAAAEAAQAgAD/AAAAAAIEhI8JBQA7)";

TEST_F(Animations, AnimatedImagesPlayPerElementAndAFixedFrameShowsThatFrame) {
  std::string gif = three_frames;
  open("<html><body style='margin:0'>"
       "<div id=a style='height:8px;width:8px;background-image:" + gif + "'></div>"
       "<div id=b style='height:8px;width:8px;background-image:" + gif + "'></div>"
       "<div id=c style='height:8px;width:8px;background-image:" + gif + ";background-image-frame:3'></div>"
       "</body></html>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(pixel(2, 18), 0x00FF00u) << "the third frame, fixed";
  EXPECT_TRUE(html::find_animation<html::back_image_animator>(by_id(u"a")->animations.ptr()));
  EXPECT_FALSE(by_id(u"c")->animations) << "a fixed frame plays nothing";
  tick_after(100);
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(2, 2), 0x0000FFu);
  EXPECT_EQ(pixel(2, 10), 0x0000FFu);
  // Showing a frame stops the playing at the next step.
  std::string fixed = "height:8px;width:8px;background-image-frame:1;background-image:" + gif;
  by_id(u"b")->set_attribute(html::ATTR_STYLE, tool::ustring(tool::utf8_to_ustring(tool::chars(fixed.c_str()))),
                             v.ptr());
  v->update_now(false);
  tick_after(100);
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(2, 2), 0x00FF00u);
  EXPECT_EQ(pixel(2, 10), 0xFF0000u);
  EXPECT_FALSE(by_id(u"b")->animations);
}

}  // namespace
