// halrun on a real X server plays a page's animations with nothing but its own window timers and
// paints: screenshots taken one after another show an animated GIF's frames change.
#include <set>

#include "halrun_window.h"

namespace {

using halrun_test::shot;

// Three 4 x 4 frames, red, blue and green, 100 ms each, looping.
const char animated_gif_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  #gif { position: absolute; left: 20px; top: 20px; width: 4px; height: 4px;
         background-image: url(data:image/gif;base64,R0lGODlhBAAEAPAAAP8AAAAAACH5BAAKAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAABAAEAAACBISPCQUAIfkEAAoAAAAsAAAAAAQABACAAAD/AAAAAgSEjwkFACH5BAAKAAAALAAAAAAEAAQAgAD/AAAAAAIEhI8JBQA7) }
</style></head><body><div id=gif></div></body></html>)";

class HalrunAnimation : public halrun_test::HalrunWindow {};

TEST_F(HalrunAnimation, AnAnimatedGifStepsOnTheWindowsOwnTicks) {
  start(animated_gif_page);
  const std::set<uint32_t> frames = {0xFF0000u, 0x0000FFu, 0x00FF00u};
  std::set<uint32_t> seen;
  shot last = wait_until([&](const shot& s) {
    uint32_t c = s.at(21, 21);
    if (frames.count(c)) seen.insert(c);
    return seen.size() >= 2;
  });
  EXPECT_GE(seen.size(), 2u) << "the GIF shows one frame only: " << std::hex << last.at(21, 21);
}

}  // namespace
