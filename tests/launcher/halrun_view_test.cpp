// halrun on a real X server, used as a person would with xdotool: a window sized and titled by its
// root element, a tooltip shown after the pointer rests on an element with a title, an element
// dragged onto a drop zone by a page script (Window.performDrag) whose drop handler reads the data,
// the pointer carrying the element's picture meanwhile, and an image cursor over an element.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char view_page[] = R"(<html window-width=400px window-height=300px window-resizable=false>
<head><title>Sized by its root</title><style>
  html, body { margin: 0; background: white }
  #src { position: absolute; left: 20px; top: 20px; width: 100px; height: 40px; background: rgb(255,160,0) }
  #zone { position: absolute; left: 20px; top: 150px; width: 200px; height: 100px; background: rgb(0,0,255) }
  #zone.dropped { background: rgb(0,160,0) }
  #tip { position: absolute; left: 260px; top: 20px; width: 100px; height: 40px; background: rgb(200,200,200) }
  #cur { position: absolute; left: 260px; top: 150px; width: 100px; height: 40px; background: rgb(220,220,220);
         cursor: url(halvir:icon-copy-sign.png) 3 4 }
</style></head><body>
<div id=src>drag me</div><div id=zone>drop here</div><div id=tip title="A tip for you">rest here</div>
<div id=cur>image cursor</div>
<script>
  const src = document.getElementById('src'), zone = document.getElementById('zone');
  src.on('mousedown', function () { Window.this.performDrag({text: 'dropped text'}, 'copy', src) });
  zone.on('dragaccept', function () { return true });
  zone.on('drop', function (e) {
    if (e.data.text === 'dropped text') zone.classList.add('dropped');
    return true;
  });
</script></body></html>)";

constexpr uint32_t view_blue = 0x0000FF, view_green = 0x00A000;

// The picture the X server shows for the pointer: its size and hot spot.
struct pointer_picture {
  int width = 0, height = 0, x_hot = -1, y_hot = -1;
};
pointer_picture shown_pointer(const std::string& display) {
  pointer_picture out;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return out;
  if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
    out = {img->width, img->height, img->xhot, img->yhot};
    XFree(img);
  }
  XCloseDisplay(d);
  return out;
}

class HalrunView : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(view_page); }
  std::string w() { return std::to_string(window); }
  // The viewable top-level windows of the server.
  int viewable_windows() {
    std::istringstream lines(halrun_test::output_of("xwininfo -display " + server.display() + " -root -children"));
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      unsigned long id = 0;
      if (std::sscanf(line.c_str(), " 0x%lx", &id) != 1) continue;
      std::string info = halrun_test::output_of("xwininfo -display " + server.display() + " -id " + std::to_string(id));
      n += info.find("IsViewable") != std::string::npos;
    }
    return n;
  }
};

TEST_F(HalrunView, TheRootSizesAndTitlesItsWindow) {
  std::string info = halrun_test::output_of("xwininfo -display " + server.display() + " -id " + w());
  EXPECT_NE(info.find("\"Sized by its root\""), std::string::npos) << info;
  halrun_test::x_window top = halrun_test::find_top_window(server.display());
  // The root's 400 x 300 is the window's outer size: the client area is that less the frame.
  EXPECT_GT(top.width, 380);
  EXPECT_LE(top.width, 400);
  EXPECT_GT(top.height, 250);
  EXPECT_LE(top.height, 300);
}

TEST_F(HalrunView, AnElementIsDraggedOntoADropZone) {
  ASSERT_EQ(wait_for(100, 220, view_blue).at(100, 220), view_blue) << "the drop zone did not show";
  xdotool("mousemove --window " + w() + " 60 40 mousedown 1");
  usleep(300000);
  for (int y : {60, 100, 140, 180, 200}) {
    xdotool("mousemove --window " + w() + " 80 " + std::to_string(y));
    usleep(100000);
  }
  // Over the zone the pointer carries the dragged element's picture (100 x 40 px).
  pointer_picture carried = shown_pointer(server.display());
  EXPECT_EQ(carried.width, 100);
  EXPECT_EQ(carried.height, 40);
  xdotool("mouseup 1");
  shot s = wait_for(100, 220, view_green);
  EXPECT_EQ(s.at(100, 220), view_green) << "the drop handler did not get the dragged text";
}

TEST_F(HalrunView, ATooltipShowsAfterThePointerRests) {
  ASSERT_EQ(wait_for(100, 220, view_blue).at(100, 220), view_blue) << "the page did not show";
  int before = viewable_windows();
  xdotool("mousemove --window " + w() + " 300 30");
  usleep(100000);
  xdotool("mousemove --window " + w() + " 305 35");
  int after = before;
  for (int i = 0; i < 100 && after == before; ++i) {
    usleep(100000);
    after = viewable_windows();
  }
  EXPECT_EQ(after, before + 1) << "no tooltip window appeared";
}

TEST_F(HalrunView, AnImageCursorShowsOverItsElement) {
  ASSERT_EQ(wait_for(100, 220, view_blue).at(100, 220), view_blue) << "the page did not show";
  xdotool("mousemove --window " + w() + " 300 170");
  pointer_picture shown;
  for (int i = 0; i < 50 && shown.width != 13; ++i) {
    usleep(100000);
    xdotool("mousemove --window " + w() + " " + std::to_string(301 + i % 2) + " 170");
    shown = shown_pointer(server.display());
  }
  EXPECT_EQ(shown.width, 13);
  EXPECT_EQ(shown.height, 13);
  EXPECT_EQ(shown.x_hot, 3);
  EXPECT_EQ(shown.y_hot, 4);
}

}  // namespace
