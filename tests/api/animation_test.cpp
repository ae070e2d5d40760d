// Animations of a window's document on the manual clock, as its user meets them: a state change
// whose style declares a transition runs it on the window's animation tick; changing back half-way
// runs back over the time spent, another change retargets the same animator, a change during the
// delay cancels; removing the declaration stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/color.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/ports/animation.h"
#include "host_document.h"
#include "paint/effect_animator.h"
#include "paint/image_animator.h"
#include "support/pixel_match.h"
#include "paint/keyframe_animator.h"
#include "paint/transition_animator.h"
#include "view/scroll_animator.h"
#include "support/debug_capture.h"
#include "sys/kernel/clock.h"
#include "sys/user/headless.h"
#include "xdomjs/context.h"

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

// A list flung again after its fling was stopped (a press stops it, the next release flings) moves
// again: stopping queues an update of the list, which the next run's steps go through.
TEST_F(Animations, AFlingAfterAStoppedOneMovesTheList) {
  open("<html><body style='margin:0'><div id=list style='width:100px;height:100px;overflow:auto'>"
       "<div style='height:1000px'></div></div></body></html>");
  html::element* list = by_id(u"list");
  list->set_scroll_position(v.ptr(), {0, 100});
  for (float velocity : {2.0f, 2.0f, -2.0f}) {
    tool::handle<html::scroll_animator> run(new html::scroll_animator({0, 0}, html::scroll_animator::KINETIC));
    run->velocity_y = velocity;
    ASSERT_TRUE(v->start_animation_default_styles(list, run.ptr())) << velocity;
    int32_t before = list->scroll_position().y;
    tick_after(16);
    EXPECT_EQ(list->scroll_position().y - before, velocity > 0 ? 31 : -31) << velocity;
    EXPECT_TRUE(html::find_scroll_animator(list)) << velocity;
    v->stop_animation(list, nullptr);
  }
}

// Nothing but the window's message loop runs: its own tick timer and paints play an animated
// image, frame after frame, into the pixels the window shows, also while another animation
// repaints the window from inside its paints.
class WindowTimers : public test_api::HostDocument {};

TEST_F(WindowTimers, AnAnimatedImageStepsUnderTheWindowsOwnTimersAndPaints) {
  const std::string gif = three_frames;
  const std::string src = gif.substr(4, gif.size() - 5);  // without url( )
  // A turning bar beside the image repaints the whole window at every step, inside paints too.
  const std::string bar = "<div style='position:absolute;left:40px;top:0;width:40px;height:4px;background:#000;"
                          "animation:turn 1000ms linear infinite'></div>";
  const std::string shown[] = {
      "<div style='height:16px;width:16px;background-image:" + gif + "'></div>",
      "<div style='height:16px;width:16px;foreground-image:" + gif + "'></div>",
      "<img style='height:16px;width:16px;display:block' src='" + src + "'>",
      "<div style='height:16px;width:16px;background-image:" + gif + "'></div>" + bar,
  };
  for (const std::string& element : shown) {
    SCOPED_TRACE(element.substr(0, 40) + (element.find("turn") != std::string::npos ? " with a turning bar" : ""));
    load("<html><head><style>@keyframes turn { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }"
         "</style></head><body style='margin:0'>" + element + "</body></html>");
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    std::set<uint32_t> seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until && seen.size() < 3) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      uint32_t p = sys::headless::window_pixel(w, 2, 2);
      if (p != 0xFFFFFFFFu) seen.insert(p);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{0xFF0000u, 0x0000FFu, 0x00FF00u})) << "each frame shows in the window";
  }
}

// ---- bad input ------------------------------------------------------------------------------------

std::string base64(const std::vector<uint8_t>& data) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) n |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= data[i + 2];
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < data.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < data.size() ? digits[n & 63] : '=';
  }
  return out;
}

// A looping 1 x 1 GIF of `frames` frames, 100 ms each, alternating black and white.
std::vector<uint8_t> many_frame_gif(int frames) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  const uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  g.insert(g.end(), std::begin(loop), std::end(loop));
  for (int i = 0; i < frames; ++i) {
    const uint8_t control[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    // Code size 2: clear, the pixel's index, end.
    const uint8_t data[] = {2, 2, uint8_t(i % 2 ? 0x4C : 0x44), 1, 0};
    g.insert(g.end(), std::begin(control), std::end(control));
    g.insert(g.end(), std::begin(image), std::end(image));
    g.insert(g.end(), std::begin(data), std::end(data));
  }
  g.push_back(0x3B);
  return g;
}

// Timings, counts and frames out of the ordinary neither crash nor leave anything ticking once
// their element goes.
TEST_F(Animations, BadTimingsCountsAndFramesEndOrRunHarmlessly) {
  struct bad_case {
    const char* style;
    bool runs_on;  // still animating a second later
  } cases[] = {
      {"animation: grow 0ms linear", false},
      {"animation: grow 100ms linear 0", false},
      {"animation: grow 4000000000ms linear", true},
      {"animation: grow 100ms linear 2147483648", true},
      {"animation: grow 100ms linear infinite", true},
      {"animation: empty 100ms linear", false},
      {"animation: empty 100ms linear 3", false},
      {"animation: empty 100ms linear infinite", false},
      {"animation: single 100ms linear 2147483648", false},
  };
  for (const bad_case& c : cases) {
    open(std::string("<html><head><style>"
                     "@keyframes grow { from { width: 10px } to { width: 20px } }"
                     "@keyframes empty { }"
                     "@keyframes single { 50% { width: 10px } }"
                     "#k { height: 10px; ") +
         c.style + " }</style></head><body><div id=k></div></body></html>");
    tick_after(16);
    tick_after(1000);
    EXPECT_EQ(bool(by_id(u"k")->animations), c.runs_on) << c.style;
    by_id(u"k")->detach(0, v.ptr());
    tick_after(16);
    EXPECT_FALSE(v->has_animations()) << c.style;
  }
}

TEST_F(Animations, AGifOfTenThousandFramesPlaysAndStopsWithItsElement) {
  std::string url = "url(data:image/gif;base64," + base64(many_frame_gif(10000)) + ")";
  open("<html><body style='margin:0'><div id=a style='height:8px;width:8px;background-image:" + url +
       "'></div></body></html>");
  ASSERT_TRUE(draw());
  html::element* a = by_id(u"a");
  auto* player = html::find_animation<html::back_image_animator>(a->animations.ptr());
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->image);
  EXPECT_EQ(player->image->frames.length(), 10000);
  uint32_t first = pixel(0, 0);
  tick_after(100);
  ASSERT_TRUE(draw());
  EXPECT_NE(pixel(0, 0), first) << "the next frame shows";
  for (int i = 0; i < 50; ++i) tick_after(97);
  ASSERT_TRUE(draw());
  a->detach(0, v.ptr());
  tick_after(16);
  EXPECT_FALSE(v->has_animations());
}

// ---- effects between two states of an element --------------------------------------------------

const char* const effect_page =
    "<html><head><style>"
    "#box { width: 40px; height: 40px; background-color: rgb(255,0,0); transition: blend 400ms linear }"
    "#box:hover { background-color: rgb(0,0,255) }"
    "#box.third { background-color: rgb(0,255,0) }"
    "#grow { width: 40px; height: 40px; background-color: rgb(255,0,0); transition: blend 400ms linear }"
    "#grow:checked { width: 60px; background-color: rgb(0,0,255) }"
    "#now { width: 40px; height: 40px; background-color: rgb(255,0,0); transition: blend 0ms linear }"
    "#now:hover { background-color: rgb(0,0,255) }"
    "</style></head><body style='margin:0; background:#fff'><div id=box></div><div id=now></div><div id=grow></div></body></html>";

class Effects : public Animations {
 protected:
  html::effect_animator* effect_of(const char16_t* id) {
    html::element* e = by_id(id);
    return e ? html::find_animation<html::effect_animator>(e->animations.ptr()) : nullptr;
  }
  void hover(int x, int y) {
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    v->update_now(false);
  }
  // The pixel after drawing the window.
  uint32_t drawn(int x, int y) { return draw() ? pixel(x, y) : 0xDEADBEEF; }
};

// Red to blue over white: the old picture at 128 then the new one at 127.
constexpr uint32_t HALF_BLEND = 0x8040BF;

TEST_F(Effects, AHoverChangeOfColoursBlendsAndLeavingReversesTheSameEffect) {
  open(effect_page);
  hover(20, 20);
  html::effect_animator* e = effect_of(u"box");
  ASSERT_TRUE(e) << "a colour-only change with a declared effect plays it";
  EXPECT_FALSE(transition_of(u"box")) << "and runs no transition for it";
  EXPECT_EQ(std::string(e->name().start, e->name().length), "blend");
  EXPECT_EQ(e->event_code(), 160u);
  EXPECT_EQ(e->mode, html::effect_animator::FORWARD);
  EXPECT_TRUE(test_support::near_pixel(drawn(20, 20), 0xFF0000)) << "it starts from the old picture";
  tick_after(200);
  EXPECT_TRUE(test_support::near_pixel(drawn(20, 20), HALF_BLEND, 3)) << std::hex << pixel(20, 20);
  hover(150, 20);  // leaves the box: the same effect runs back over the 200 ms it ran
  EXPECT_EQ(effect_of(u"box"), e);
  EXPECT_EQ(e->mode, html::effect_animator::FORWARD_REVERSED);
  EXPECT_TRUE(test_support::near_pixel(drawn(20, 20), HALF_BLEND, 3)) << std::hex << pixel(20, 20);
  tick_after(100);
  EXPECT_NEAR(e->progress(by_id(u"box"), v.ptr()), 0.25f, 0.01f);
  tick_after(100);
  tick_after(16);
  EXPECT_FALSE(effect_of(u"box"));
  EXPECT_EQ(drawn(20, 20), 0xFF0000u);
}

// The pictures cover the outline too: it blends with the box instead of showing the new state at
// once over the blend.
TEST_F(Effects, TheOutlineBlendsWithTheBox) {
  open("<html><head><style>"
       "#ring { margin: 20px; width: 40px; height: 40px; background-color: rgb(255,0,0);"
       "  outline: 10px solid rgb(255,0,0); transition: blend 400ms linear }"
       "#ring:hover { background-color: rgb(0,0,255); outline-color: rgb(0,0,255) }"
       "</style></head><body style='margin:0; background:#fff'><div id=ring></div></body></html>");
  hover(40, 40);
  ASSERT_TRUE(effect_of(u"ring"));
  tick_after(200);
  ASSERT_TRUE(draw());
  struct spot {
    const char* name;
    int x, y;
  } spots[] = {{"inside the box", 40, 40}, {"on the outline's left", 15, 40}, {"on the outline's top", 40, 12}};
  for (const spot& p : spots)
    EXPECT_TRUE(test_support::near_pixel(pixel(p.x, p.y), HALF_BLEND, 3)) << p.name << " " << std::hex << pixel(p.x, p.y);
}

TEST_F(Effects, AThirdStateOrALayoutChangePlaysNoEffect) {
  open(effect_page);
  hover(20, 20);
  ASSERT_TRUE(effect_of(u"box"));
  tick_after(100);
  // A third state while it runs: the effect stops and the element shows that state.
  by_id(u"box")->set_attribute(html::ATTR_CLASS, tool::ustring(u"third"), v.ptr());
  v->update_now(false);
  EXPECT_FALSE(effect_of(u"box"));
  EXPECT_EQ(drawn(20, 20), 0x00FF00u);
  // A change that also alters a size is laid out, not played as an effect.
  set_checked(u"grow", true);
  EXPECT_FALSE(effect_of(u"grow"));
  EXPECT_EQ(drawn(50, 100), 0x0000FFu);
}

TEST_F(Effects, AZeroDurationPaintsTheNewStateAndEndsAtTheNextTick) {
  open(effect_page);
  hover(20, 60);
  EXPECT_EQ(drawn(20, 60), 0x0000FFu);
  tick_after(16);
  EXPECT_FALSE(effect_of(u"now"));
}

// A change of the tree played as a slide of the content: the old content fades in place while the
// new one slides over it; running backwards the slide comes from the other side.
TEST_F(Effects, AWorkerSlidesTheChangedContentInFromItsSide) {
  struct slide_case {
    int32_t mode;
    int new_x, old_x;  // where the new content already shows, and where the old one still fades
  } cases[] = {{html::effect_animator::FORWARD, 60, 20}, {html::effect_animator::BACKWARD, 20, 60}};
  for (const slide_case& c : cases) {
    open(
        "<html><head><style>"
        "#frame { width: 80px; height: 40px; transition: slide-left 400ms linear }"
        "#inner { height: 40px; background: rgb(255,0,0) }"
        "</style></head><body style='margin:0; background:#fff'>"
        "<div id=frame><div id=inner></div></div><div id=plain><div id=text></div></div></body></html>");
    int mutations = 0;
    tool::handle<html::effect_animator> worker = html::create_effect_worker(
        by_id(u"frame"), v.ptr(),
        [&](html::view* view, html::element*) {
          ++mutations;
          by_id(u"inner")->set_attribute(html::ATTR_STYLE, tool::ustring(u"background: rgb(0,0,255)"), view);
          return true;
        },
        nullptr, c.mode);
    ASSERT_TRUE(worker) << c.mode;
    EXPECT_EQ(mutations, 1);
    EXPECT_EQ(effect_of(u"frame"), worker.ptr());
    tick_after(200);
    EXPECT_EQ(drawn(c.new_x, 20), 0x0000FFu) << c.mode;
    EXPECT_TRUE(test_support::near_pixel(pixel(c.old_x, 20), 0xFF8080, 3)) << c.mode << " " << std::hex << pixel(c.old_x, 20);
    tick_after(200);
    tick_after(16);
    EXPECT_FALSE(effect_of(u"frame"));
    EXPECT_EQ(drawn(c.old_x, 20), 0x0000FFu);
  }
  // Without an effect to play the change is made at once.
  int direct = 0;
  EXPECT_FALSE(html::create_effect_worker(
      by_id(u"plain"), v.ptr(),
      [&](html::view*, html::element*) {
        ++direct;
        return true;
      },
      nullptr, 0));
  EXPECT_EQ(direct, 1);
}

// Scripts play a change of an element as an effect transition; the ending hears whether one ran.
TEST_F(Effects, ScriptsPlayAChangeAsAnEffectTransition) {
  open("<html><body style='margin:0; background:#fff'>"
       "<div id=box style='width:40px; height:40px; background-color:rgb(255,0,0)'></div><p id=log></p></body></html>");
  auto play = [&](const char* code) {
    EXPECT_NE(run(code), "exception") << code;
    pump();
    v->update_now(false);
  };
  auto logged = [&] { return std::string(tool::ustring_to_utf8(by_id(u"log")->text_content()()).c_str()); };
  play("document.$('#box').animate(function () { this.style.backgroundColor = 'rgb(0,0,255)' },"
      "{ effect: 'blend', duration: 400, ease: 'linear' },"
      "function (ran) { document.$('#log').textContent = 'ended ' + ran })");
  ASSERT_TRUE(effect_of(u"box"));
  EXPECT_TRUE(test_support::near_pixel(drawn(20, 20), 0xFF0000)) << "it starts from the old picture";
  tick_after(200);
  EXPECT_TRUE(test_support::near_pixel(drawn(20, 20), HALF_BLEND, 3)) << std::hex << pixel(20, 20);
  tick_after(200);
  tick_after(16);
  pump();
  EXPECT_FALSE(effect_of(u"box"));
  EXPECT_EQ(drawn(20, 20), 0x0000FFu);
  EXPECT_EQ(logged(), "ended true");
  // An effect name that is none: the change is made at once and nothing ran.
  play("document.$('#box').animate(function () { this.style.backgroundColor = 'rgb(0,255,0)' },"
      "{ effect: 'no-such-effect' }, function (ran) { document.$('#log').textContent = 'ended ' + ran })");
  EXPECT_FALSE(effect_of(u"box"));
  EXPECT_EQ(drawn(20, 20), 0x00FF00u);
  EXPECT_EQ(logged(), "ended false");
}

}  // namespace
