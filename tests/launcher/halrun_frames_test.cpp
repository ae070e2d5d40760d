// halrun on a real X server with a frame whose document has scripts of its own: they run when the
// frame loads it, and a click in the frame reaches the handler its script set.
#include "halrun_window.h"

namespace {


const char frames_page[] = R"(<html window-width=400px window-height=300px>
<head><style>html, body { margin: 0; background: white } frame { width: 320px; height: 200px }</style></head>
<body><frame src="kid.html"></frame></body></html>)";

const char frame_kid[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  #box { width: 200px; height: 100px; background: rgb(0,0,255) }
  #box.ran { background: rgb(255,160,0) }
  #box.clicked { background: rgb(0,160,0) }
</style></head><body><div id=box></div><script>
  const box = document.$('#box');
  box.classList.add('ran');
  box.on('click', function () { box.classList.add('clicked') });
</script></body></html>)";

constexpr uint32_t frame_orange = 0xFFA000, frame_green = 0x00A000;

class HalrunFrames : public halrun_test::HalrunWindow {};

TEST_F(HalrunFrames, AFrameDocumentRunsItsOwnScripts) {
  std::ofstream(dir / "kid.html") << frame_kid;
  start(frames_page);
  if (IsSkipped()) return;
  ASSERT_EQ(wait_for(100, 50, frame_orange).at(100, 50), frame_orange) << "the frame's script did not run";
  xdotool("mousemove --window " + std::to_string(window) + " 100 50 click 1");
  EXPECT_EQ(wait_for(100, 50, frame_green).at(100, 50), frame_green) << "the frame's click handler did not run";
}

}  // namespace
