// Pages as a host program shows them, through the host table and the services the engine installs
// at start-up: images in the formats the imaging component reads, calc() lengths, lengths measured
// against the window, digit widths, the fonts common family names stand for, lines broken inside
// Thai and between emoji, and text scaled beyond what the drawing library takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "host_document.h"

namespace {

using test_api::HostDocument;

// An 8 x 8 blue JPEG (quality 95).
const char blue_jpeg[] =
    "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDAAIBAQEBAQIBAQECAgICAgQDAgICAgUEBAMEBgUGBgYFBgYGBwkIBg"
    "cJBwYGCAsICQoKCgoKBggLDAsKDAkKCgr/"
    "2wBDAQICAgICAgUDAwUKBwYHCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCg"
    "oKCgoKCgoKCgoKCgr/wAARCAAIAAgDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/"
    "xAAVAQ"
    "EBAAAAAAAAAAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ABzX8Fb/2Q==";

bool near_colour(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

TEST_F(HostDocument, JpegImagesAreDecodedAndDrawn) {
  load(std::string("<html><body style='margin:0; background:#fff'><img id=i src='") + blue_jpeg +
       "' style='display:block; width:40px; height:40px'><img id=n src='" + blue_jpeg + "'></body></html>");
  ASSERT_TRUE(draw());
  ASSERT_GT(width, 60);
  EXPECT_TRUE(near_colour(pixel(20, 20), 0x0000FF, 8)) << std::hex << pixel(20, 20);
  // Without sizes of its own the image takes its natural size.
  EXPECT_EQ(box_of(u"n").width(), 8);
  EXPECT_EQ(box_of(u"n").height(), 8);
}

// calc() runs for the element it sizes, percentages against its container; one that cannot run
// leaves its declaration out.
TEST_F(HostDocument, CalcLengthsAreEvaluated) {
  load(
      "<html><body style='margin:0'><div style='width:400px'>"
      "<div id=half style='width: calc(50% - 10px); height: calc(10px)'></div>"
      "<div id=sum style='width: calc(2 * 15px + 1em); font-size: 10px; height: 4px'></div>"
      "<div id=bad style='width: 33px; width: calc(no_such_function(1)); height: 4px'></div>"
      "</div></body></html>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(box_of(u"half").width(), 190);
  EXPECT_EQ(box_of(u"half").height(), 10);
  EXPECT_EQ(box_of(u"sum").width(), 40);
  EXPECT_EQ(box_of(u"bad").width(), 33);
}

// Viewport lengths measure the window's client area, and measure it again when the window is
// resized.
TEST_F(HostDocument, ViewportLengthsFollowTheWindow) {
  load(
      "<html><body style='margin:0'><div id=v style='width:50vw; height:25vh'></div>"
      "<div id=m style='width:10vmin; height:10vmax'></div></body></html>");
  for (auto [cw, ch] : {std::pair{800, 600}, std::pair{600, 400}}) {
    RECT r{0, 0, cw, ch};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE)));
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(draw());
    ASSERT_EQ(width, cw);
    ASSERT_EQ(height, ch);
    EXPECT_EQ(box_of(u"v").width(), cw / 2);
    EXPECT_EQ(box_of(u"v").height(), ch / 4);
    EXPECT_EQ(box_of(u"m").width(), std::min(cw, ch) / 10);
    EXPECT_EQ(box_of(u"m").height(), std::max(cw, ch) / 10);
  }
}

// ch is the advance of the digit zero in the element's font; Times and Courier are the serif and
// monospace fonts that keep their metrics, not the sans fallback.
TEST_F(HostDocument, DigitWidthsAndCommonFamilyNames) {
  load(
      "<html><body style='margin:0; font-size:16px'>"
      "<div id=ch style='font-family: monospace; width: 10ch; height: 2px'></div>"
      "<div id=zeros style='font-family: monospace; display: inline-block'>0000000000</div><br>"
      "<span id=times style='display:inline-block; font-family: Times'>Hamburgefonstiv</span><br>"
      "<span id=tnr style='display:inline-block; font-family: Times New Roman'>Hamburgefonstiv</span><br>"
      "<span id=courier style='display:inline-block; font-family: Courier'>Hamburgefonstiv</span><br>"
      "<span id=cnew style='display:inline-block; font-family: Courier New'>Hamburgefonstiv</span><br>"
      "<span id=sans style='display:inline-block; font-family: sans-serif'>Hamburgefonstiv</span>"
      "</body></html>");
  ASSERT_TRUE(draw());
  EXPECT_GT(box_of(u"ch").width(), 80);
  EXPECT_NEAR(box_of(u"ch").width(), box_of(u"zeros").width(), 1);
  EXPECT_EQ(box_of(u"times").width(), box_of(u"tnr").width());
  EXPECT_EQ(box_of(u"courier").width(), box_of(u"cnew").width());
  EXPECT_NE(box_of(u"times").width(), box_of(u"sans").width());
}

// Thai has no spaces: its lines end between words, as the dictionary finds them. Flags and joined
// emoji are whole pictures that lines end between, never inside (and they end no process).
TEST_F(HostDocument, ThaiAndEmojiWrap) {
  load(
      "<html><body style='margin:0; font-size:16px'>"
      "<p id=one style='width:160px; margin:0'>ภาษาไทย</p>"
      "<p id=thai style='width:160px; "
      "margin:0'>ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำแน่นอนหรือวรรณยุกต์เช่นเดียวกับภาษาจีน</p>"
      "<p id=flag style='width:160px; margin:0'>🇫🇷</p>"
      "<p id=flags style='width:60px; "
      "margin:0'>🇫🇷🇩🇪🇯🇵👩\u200D💻👍🏽❤️🇮🇹🇪🇸</p>"
      "</body></html>");
  ASSERT_TRUE(draw());
  int32_t line = box_of(u"one").height();
  ASSERT_GT(line, 10);
  EXPECT_GE(box_of(u"thai").height(), 3 * line);
  EXPECT_LE(box_of(u"thai").width(), 160);
  int32_t flag_line = box_of(u"flag").height();
  ASSERT_GT(flag_line, 10);
  EXPECT_GE(box_of(u"flags").height(), 2 * flag_line);
}

// Text scaled far beyond the window is more than the drawing library draws: that text is left out,
// the rest of the page is drawn and the frame is shown.
TEST_F(HostDocument, HugelyScaledTextLosesNoFrame) {
  load(
      "<html><body style='margin:0; background:#fff'>"
      "<div style='transform: scale(7000); width:20px; height:20px'>x</div>"
      "<div style='position:relative; width:50px; height:50px; background:#0f0'></div></body></html>");
  ASSERT_TRUE(draw());
  EXPECT_TRUE(near_colour(pixel(25, 45), 0x00FF00, 0)) << std::hex << pixel(25, 45);
}

}  // namespace
