// halrun on a real X server with frames: a frame whose document has scripts of its own (they run
// when the frame loads it, and a click in the frame reaches the handler its script set), and a
// frame set in a navigation history whose link list loads pages into the other pane by target,
// whose Alt+Left goes back and whose splitter the mouse drags.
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

const char frame_set_page[] = R"html(<html window-width=520px window-height=320px>
<head><style>html, body { margin: 0; background: white } frameset { width: 480px; height: 240px }</style></head>
<body><div style="behavior: history"><frameset cols="150,*"><frame src="links.html"></frame><splitter></splitter>
<frame name=main src="one.html"></frame></frameset></div></body></html>)html";

const char frame_links[] = R"html(<html style="background: rgb(200,200,200); height: 100%"><body style="margin: 0">
<a href="two.html" target="main" style="display: block; height: 40px; background: rgb(0,0,255)">two</a></body></html>)html";

TEST_F(HalrunFrames, AFrameSetFollowsLinksGoesBackAndResizes) {
  std::ofstream(dir / "links.html") << frame_links;
  std::ofstream(dir / "one.html") << R"html(<html style="background: rgb(255,160,0); height: 100%"><body></body></html>)html";
  std::ofstream(dir / "two.html") << R"html(<html style="background: rgb(0,160,0); height: 100%"><body></body></html>)html";
  start(frame_set_page);
  if (IsSkipped()) return;
  constexpr uint32_t link_blue = 0x0000FF, list_grey = 0xC8C8C8;
  std::string w = std::to_string(window);
  ASSERT_EQ(wait_for(300, 120, frame_orange).at(300, 120), frame_orange) << "the first page did not show";
  ASSERT_EQ(wait_for(60, 20, link_blue).at(60, 20), link_blue) << "the link list did not show";
  xdotool("mousemove --window " + w + " 60 20 click 1");
  ASSERT_EQ(wait_for(300, 120, frame_green).at(300, 120), frame_green) << "the link did not load its target frame";
  xdotool("key --window " + w + " alt+Left");
  EXPECT_EQ(wait_for(300, 120, frame_orange).at(300, 120), frame_orange) << "Alt+Left did not go back";
  xdotool("mousemove --window " + w + " 152 120 mousedown 1");
  for (int x : {170, 200, 230, 252}) xdotool("mousemove --window " + w + " " + std::to_string(x) + " 120");
  xdotool("mouseup 1");
  EXPECT_EQ(wait_for(200, 120, list_grey).at(200, 120), list_grey) << "the splitter did not move";
}

}  // namespace
