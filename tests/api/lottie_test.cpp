// Lottie animations in a window's document, as a page uses them: the master sheet makes a
// <lottie> element a player, its frames are painted as the element's foreground, script plays
// ranges, sets speed and overrides properties, and the view's tick steps the frames (on the manual
// clock). The fixture animation is a 50 x 100 blue box sliding across a 100 x 100 stage in 60 frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include "controls/lottie.h"
#include "dom/element.h"
#include "sys/kernel/clock.h"
#include "host_document.h"

namespace {

using html::behavior::lottie_animation;
using html::behavior::lottie_ctl;

std::string lottie_data(const std::string& name) {
  const char* root = std::getenv("HALVIR_TEST_DATA");
  return "file://" + std::string(root ? root : "tests/data") + "/lottie/" + name;
}

constexpr uint32_t blue = 0x0000FF, red = 0xFF0000, white = 0xFFFFFF;

class Lottie : public test_api::HostDocument {
 protected:
  Lottie() : scoped(clock) {}
  void SetUp() override {
    HostDocument::SetUp();
    ShowWindow(w, SW_SHOW);  // a hidden window runs no animations
  }
  void open(const std::string& attributes, const std::string& children = "") {
    load("<html><head><style>body { margin: 0 } #log { display: none }</style></head><body>"
         "<lottie id=l style='width:100px; height:100px' " + attributes + ">" + children + "</lottie>"
         "<div id=log></div><script>"
         "const log = document.getElementById('log');"
         "document.getElementById('l').on('animationloop', (e) => { log.textContent += 'loop;'; });"
         "</script></body></html>");
    fit_to_window();
    pump();
  }
  lottie_ctl* player() {
    html::element* e = by_id(u"l");
    return e ? static_cast<lottie_ctl*>(e->find_behavior(tool::chars("lottie"))) : nullptr;
  }
  lottie_animation* running() {
    html::element* e = by_id(u"l");
    return e ? html::find_animation<lottie_animation>(e->animations.ptr()) : nullptr;
  }
  void tick_after(uint64_t ms) {
    clock.advance(ms);
    v->window()->on_animation_tick();
  }
  // The box's left edge in the last drawing: the first blue pixel along the middle row.
  int32_t box_left() {
    for (int32_t x = 0; x < 100; ++x)
      if (pixel(x, 50) == blue) return x;
    return -1;
  }

  sys::manual_clock clock;
  sys::scoped_clock scoped;
};

TEST_F(Lottie, ShowsTheFirstFrameAndDescribesTheAnimation) {
  open("src='" + lottie_data("box.json") + "'");
  ASSERT_TRUE(player());
  ASSERT_TRUE(player()->loaded());
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(10, 50), blue) << "frame 0 has the box on the left half";
  EXPECT_EQ(pixel(90, 50), white);
  EXPECT_EQ(run("const l = document.getElementById('l').lottie; [l.frames, l.frame, l.playing, l.loop].join()"),
            "60,0,false,false");
  EXPECT_EQ(run("String(document.getElementById('l').lottie.duration)"), "1.97s");
  EXPECT_EQ(run("JSON.stringify(document.getElementById('l').lottie.markers)"), "[[\"middle\",10,30]]");
  // Seeking by position shows the last frame: the box on the right half.
  run("document.getElementById('l').lottie.position = 1");
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(90, 50), blue);
  EXPECT_EQ(pixel(10, 50), white);
}

TEST_F(Lottie, PlaysARangeFrameByFrameOnTheTick) {
  open("src='" + lottie_data("box.json") + "'");
  ASSERT_EQ(run("document.getElementById('l').lottie.play(10, 20)"), "true");
  ASSERT_TRUE(running());
  EXPECT_EQ(player()->first_frame, 10);
  EXPECT_EQ(player()->last_frame, 19);
  ASSERT_TRUE(draw());
  int32_t at_start = box_left();
  // A frame appears one step after its render started: ten frames take eleven steps.
  for (int i = 0; i < 11; ++i) tick_after(34);
  EXPECT_FALSE(running()) << "a range without loop ends";
  EXPECT_FALSE(player()->playing);
  ASSERT_TRUE(draw());
  // Frame 19 has the box's centre at 25 + 50 * 19 / 59: its left edge near 41 - 25 = 16.
  EXPECT_NEAR(box_left(), 16, 1);
  EXPECT_GT(box_left(), at_start);
  // An end at the animation's end plays to its last frame.
  ASSERT_EQ(run("document.getElementById('l').lottie.play(50, 60)"), "true");
  EXPECT_EQ(player()->last_frame, 59);
}

TEST_F(Lottie, SpeedSetsTheStepDelay) {
  open("src='" + lottie_data("box.json") + "'");
  struct {
    const char* speed;
    uint32_t delay;
  } cases[] = {{"1", 33}, {"2", 16}, {"4", 16}, {"0.5", 66}, {"0", 33000}, {"-1", 33000}};
  for (auto& c : cases) {
    run(std::string("{ const l = document.getElementById('l').lottie; l.stop(); l.speed = ") + c.speed +
        "; l.play(0, 30); }");
    lottie_animation* a = running();
    ASSERT_TRUE(a) << c.speed;
    EXPECT_EQ(a->due_time - a->start_time, c.delay) << c.speed;
  }
}

TEST_F(Lottie, LoopingWrapsAndTellsThePage) {
  open("loop src='" + lottie_data("box.json") + "'");
  ASSERT_EQ(run("document.getElementById('l').lottie.play(0, 3)"), "true");
  for (int i = 0; i < 8; ++i) tick_after(34);
  pump();
  EXPECT_TRUE(running()) << "a looping animation goes on";
  EXPECT_EQ(logged(), "loop;loop;");
  // Each frame of the range is rendered once: later loops take them from the cache.
  EXPECT_EQ(player()->frame_cache.length(), 60);
  ASSERT_EQ(run("document.getElementById('l').lottie.stop()"), "true");
  EXPECT_FALSE(running());
  EXPECT_EQ(run("document.getElementById('l').lottie.stop()"), "false") << "stopped already";
}

TEST_F(Lottie, PropertiesFromParamsAndScript) {
  open("src='" + lottie_data("box.json") + "'", "<param path='**' prop='fillcolor' value='#ff0000'>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(10, 50), red) << "the param colours every fill";
  struct {
    const char* call;
    const char* answer;
  } cases[] = {
      {"update('**', 'fillcolor', '#00ff00')", "false"},  // a string is not a colour
      {"update('**', 'trscale', [50])", "false"},
      {"update('**', 'trscale', [50, 50])", "true"},
      {"update('**', 'fillcolor', 45)", "false"},  // a number does not fit a colour property
      {"update('**', 'trrotation', 45)", "true"},
      {"update('**', 'nosuch', 45)", "false"},
  };
  for (auto& c : cases) EXPECT_EQ(run(std::string("document.getElementById('l').lottie.") + c.call), c.answer) << c.call;
}

TEST_F(Lottie, WhatCannotBePlayedChangesNothing) {
  // No source: nothing shown, nothing to play.
  open("");
  ASSERT_TRUE(player());
  EXPECT_FALSE(player()->loaded());
  EXPECT_EQ(run("document.getElementById('l').lottie.play(0, 10)"), "false");
  // An animation without frames counts as not loaded.
  EXPECT_EQ(run("document.getElementById('l').lottie.load('" + lottie_data("no-frames.json") + "')"), "true");
  EXPECT_FALSE(player()->loaded());
  EXPECT_EQ(run("document.getElementById('l').lottie.frames"), "0");
  // A good one, then broken JSON and a missing file: the good one stays.
  EXPECT_EQ(run("document.getElementById('l').lottie.load('" + lottie_data("box.json") + "')"), "true");
  EXPECT_EQ(run("document.getElementById('l').lottie.load('" + lottie_data("box.json") + "')"), "false")
      << "the loaded URL again";
  EXPECT_EQ(run("document.getElementById('l').lottie.load('data:application/json,{\"v\":')"), "true");
  EXPECT_EQ(run("document.getElementById('l').lottie.load('" + lottie_data("missing.json") + "')"), "false");
  EXPECT_TRUE(player()->loaded());
  EXPECT_EQ(run("document.getElementById('l').lottie.frames"), "60");
  // An empty URL clears the picture.
  EXPECT_EQ(run("document.getElementById('l').lottie.load('')"), "true");
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(10, 50), white);
}

TEST_F(Lottie, RemovingThePlayingElementStopsIt) {
  open("loop autoplay src='" + lottie_data("box.json") + "'");
  ASSERT_TRUE(running()) << "autoplay starts at once";
  tick_after(34);
  run("document.getElementById('l').remove()");
  tick_after(34);
  pump();
  EXPECT_EQ(by_id(u"l"), nullptr);
}

TEST(LottieAssets, OnlyEmbeddedImagesStay) {
  struct {
    const char* json;
    const char* kept;
  } cases[] = {
      {R"({"assets":[{"id":"a","u":"/etc/","p":"passwd"}],"layers":[]})", "assets"},
      {R"({"assets":[{"id":"b","p":"data:image/png;base64,AAAA"}],"layers":[]})", "data:image/png"},
      {R"({"assets":[{"id":"c","layers":[]},{"id":"d","p":"x.png"}],"layers":[]})", R"("c")"},
  };
  for (auto& c : cases) {
    tool::string out = html::behavior::lottie_embedded_assets_only(tool::string(c.json));
    std::string text(out.c_str(), out.length());
    EXPECT_NE(text.find(c.kept), std::string::npos) << c.json << " -> " << text;
    EXPECT_EQ(text.find("passwd"), std::string::npos) << text;
    EXPECT_EQ(text.find("x.png"), std::string::npos) << text;
  }
  // A document without image files is passed on as it is.
  const char plain[] = R"({"v":"5.5.2", "assets":[] , "layers":[]})";
  tool::string same = html::behavior::lottie_embedded_assets_only(tool::string(plain));
  EXPECT_EQ(std::string(same.c_str(), same.length()), plain);
}

}  // namespace
