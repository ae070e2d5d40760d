// halrun on a real X server plays a page's animations with nothing but its own window timers and
// paints, as its user sees them: screenshots taken one after another show an animated GIF's frames
// change, a keyframe animation turn a bar, a hover transition pass through the colours between its
// ends, and a wheel step glide a list down.
#include <set>

#include "halrun_window.h"

namespace {

using halrun_test::shot;

// The GIF: three 4 x 4 frames, red, blue and green, 100 ms each, looping.
const char animations_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  #gif { position: absolute; left: 20px; top: 20px; width: 4px; height: 4px;
         background-image: url(data:image/gif;base64,R0lGODlhBAAEAPAAAP8AAAAAACH5BAAKAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAABAAEAAACBISPCQUAIfkEAAoAAAAsAAAAAAQABACAAAD/AAAAAgSEjwkFACH5BAAKAAAALAAAAAAEAAQAgAD/AAAAAAIEhI8JBQA7) }
  @keyframes spin { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }
  #bar { position: absolute; left: 60px; top: 70px; width: 80px; height: 10px; background: rgb(0,128,0);
         animation: spin 1200ms linear infinite }
  #hover { position: absolute; left: 200px; top: 40px; width: 60px; height: 60px; background: rgb(255,0,0);
           transition: background-color 3000ms linear }
  #hover:hover { background: rgb(0,0,255) }
  #list { position: absolute; left: 300px; top: 40px; width: 100px; height: 100px; overflow: auto }
  #list > div { height: 40px; background: rgb(0,255,0) }
  #list > div + div { height: 2000px; background: rgb(255,0,255) }
</style></head><body><div id=gif></div><div id=bar></div><div id=hover></div>
<div id=list><div></div><div></div></div></body></html>)";

class HalrunAnimation : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(animations_page); }
  // The colours seen at a point over screenshots until `enough` holds of them (bounded).
  template <class Enough>
  std::set<uint32_t> colours_at(unsigned x, unsigned y, Enough enough) {
    std::set<uint32_t> seen;
    wait_until([&](const shot& s) {
      seen.insert(s.at(x, y));
      return enough(seen);
    });
    return seen;
  }
};

TEST_F(HalrunAnimation, GifsKeyframesTransitionsAndGlidesPlayOnTheWindowsOwnTicks) {
  auto has = [](const std::set<uint32_t>& seen, uint32_t c) { return seen.count(c) > 0; };
  // Two frames of the GIF at least.
  std::set<uint32_t> gif = colours_at(21, 21, [&](const std::set<uint32_t>& s) {
    return int(has(s, 0xFF0000)) + int(has(s, 0x0000FF)) + int(has(s, 0x00FF00)) >= 2;
  });
  EXPECT_GE(int(has(gif, 0xFF0000)) + int(has(gif, 0x0000FF)) + int(has(gif, 0x00FF00)), 2) << "the GIF shows one frame";
  // The bar turns about its middle (100, 75): its end passes over a point and leaves it.
  std::set<uint32_t> bar = colours_at(135, 75, [&](const std::set<uint32_t>& s) {
    return has(s, 0x008000) && has(s, 0xFFFFFF);
  });
  EXPECT_TRUE(has(bar, 0x008000) && has(bar, 0xFFFFFF)) << "the bar does not turn";
  // Hovering runs the colour from red to blue through the colours between.
  xdotool("mousemove --window " + std::to_string(window) + " 230 70");
  std::set<uint32_t> hover = colours_at(230, 70, [&](const std::set<uint32_t>& s) { return has(s, 0x0000FF); });
  bool between = false;
  for (uint32_t c : hover) between |= c != 0xFF0000 && c != 0x0000FF && (c >> 8 & 0xFF) == 0;
  EXPECT_TRUE(has(hover, 0x0000FF)) << "the transition does not reach its end";
  EXPECT_TRUE(between) << "the transition jumps";
  // A wheel step over the list glides it down past its first row.
  xdotool("mousemove --window " + std::to_string(window) + " 350 60 click 5");
  std::set<uint32_t> list = colours_at(350, 75, [&](const std::set<uint32_t>& s) { return has(s, 0xFF00FF); });
  EXPECT_TRUE(has(list, 0xFF00FF)) << "the list does not scroll";
}

}  // namespace
