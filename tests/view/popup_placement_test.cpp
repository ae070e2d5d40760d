// Where popup windows go: modes, reference points, points, the popup's attachment style, flipping
// to the other side of the anchor and keeping inside the work area.
#include <gtest/gtest.h>

#include <string>

#include "view/popup_placement.h"

namespace {

// Checks popup placement by feeding hand-computed inputs to place_popup_rect and comparing the
// rectangle, the position names, the attachment and the placement it reports. The first test runs
// a table of these rows, each starting from a fresh input over one 1000 by 800 work area. The
// later tests set up single inputs for margins, for style points that replace the placement word,
// and for a mode that places nothing. Attachment names are looked up on their own, without placing
// a popup.
struct row {
  const char* what;
  // Bit 16 allows the flip: on the low anchor, 2 slides the popup up to 750..800, while 18 (16 +
  // 2) moves it above to 720..770. The high half pairs a popup point with the anchor point in the
  // low half.
  uint32_t placement;
  gool::rect anchor;
  gool::size size;
  // Mode 3 leaves the popup where the placement puts it, even at 790..840, past the work area's
  // bottom of 800.
  int show_mode;
  bool rtl;
  // With 0 the placement word decides. With 9 the low anchor would put the bottom at 840, so the
  // popup goes above and attachment 1 is reported.
  int style_attachment;
  gool::rect expected;
  const char16_t* hpos;
  const char16_t* vpos;
  int attachment;
  // Differs from the request after a flip: 18 comes back as 8 and 22 as 20, but a floating popup
  // keeps 18.
  uint32_t placement_used;
};

// A string cannot be built from null, and comparing bare pointers would compare addresses, not
// text.
std::u16string text(const char16_t* s) { return s ? s : u"(none)"; }

TEST(PopupPlacement, ModesPointsAndFlips) {
  const gool::size menu{100, 50};
  // The low anchor leaves 10 pixels under it, too few for the 50 of the menu. The wide one is
  // twice the menu's width, so left and right alignment give different results: 100 or 200.
  const gool::rect high{100, 100, 200, 120}, low{100, 770, 200, 790}, wide{100, 100, 300, 120};
  const row rows[] = {
      {"below, aligned left", 2, high, menu, 2, false, 0, {100, 120, 200, 170}, u"at-left", u"at-bottom", 9, 2},
      {"below, right to left", 2, wide, menu, 2, true, 0, {200, 120, 300, 170}, u"at-right", u"at-bottom", 7, 2},
      {"below never flips", 2, low, menu, 2, false, 0, {100, 750, 200, 800}, u"at-left", u"at-bottom", 9, 2},
      {"below flips above", 18, low, menu, 2, false, 0, {100, 720, 200, 770}, u"at-left", u"at-top", 9, 8},
      {"too tall for both sides",
       18,
       {100, 300, 200, 320},
       {100, 500},
       2,
       false,
       0,
       {100, 0, 200, 500},
       u"at-left",
       u"at-top",
       9,
       8},
      {"floating: no fitting, no flip",
       18,
       low,
       menu,
       3,
       false,
       0,
       {100, 790, 200, 840},
       u"at-left",
       u"at-bottom",
       9,
       18},
      {"beside, flips left",
       22,
       {920, 100, 990, 120},
       menu,
       2,
       false,
       0,
       {820, 85, 920, 135},
       u"at-left",
       u"at-middle",
       5,
       20},
      {"centred on the anchor", 5, high, menu, 2, false, 0, {100, 85, 200, 135}, nullptr, nullptr, 0, 5},
      {"top-left at the point", 0xF0007, high, menu, 2, false, 0, {400, 300, 500, 350}, nullptr, nullptr, 0, 0xF0007},
      {"reference points",
       (7u << 16) | 1,
       high,
       menu,
       2,
       false,
       0,
       {100, 120, 200, 170},
       nullptr,
       nullptr,
       0,
       (7u << 16) | 1},
      {"bottom-left attachment tries top-left", 2, low, menu, 2, false, 9, {100, 720, 200, 770}, nullptr, nullptr, 1, 2},
      {"bottom-left attachment fits", 2, high, menu, 2, false, 9, {100, 120, 200, 170}, nullptr, nullptr, 9, 2},
  };
  for (const row& r : rows) {
    html::popup_placement_input in;
    in.anchor = r.anchor;
    in.size = r.size;
    in.work_area = {0, 0, 1000, 800};
    in.placement = r.placement;
    in.show_mode = r.show_mode;
    in.rtl = r.rtl;
    // Set for every row, but only placement 0xF0007 lands on it.
    in.point = {400, 300};
    in.style_attachment = r.style_attachment;
    html::popup_placement_result out = html::place_popup_rect(in);
    EXPECT_TRUE(out.placed) << r.what;
    EXPECT_EQ(out.rect.left, r.expected.left) << r.what;
    EXPECT_EQ(out.rect.top, r.expected.top) << r.what;
    EXPECT_EQ(out.rect.right, r.expected.right) << r.what;
    EXPECT_EQ(out.rect.bottom, r.expected.bottom) << r.what;
    EXPECT_EQ(text(out.hpos), text(r.hpos)) << r.what;
    EXPECT_EQ(text(out.vpos), text(r.vpos)) << r.what;
    EXPECT_EQ(out.attachment, r.attachment) << r.what;
    EXPECT_EQ(out.placement, r.placement_used) << r.what;
  }
}

TEST(PopupPlacement, MarginsFacingTheAnchorAreKept) {
  html::popup_placement_input in;
  in.anchor = {100, 100, 200, 120};
  in.size = {100, 50};
  in.margins = {5, 6, 7, 8};
  in.work_area = {0, 0, 1000, 800};
  in.placement = 2;  // below: only the top margin separates the popup from the anchor
  html::popup_placement_result out = html::place_popup_rect(in);
  EXPECT_EQ(out.rect.left, 100);
  // 120 + 6: the anchor's bottom plus the top margin. The left margin of 5 is not applied, so left
  // stays at 100.
  EXPECT_EQ(out.rect.top, 126);
  EXPECT_EQ(out.rect.bottom, 176);
  in.placement = 7;  // no attachment: the margin box goes on the anchor's corner
  out = html::place_popup_rect(in);
  EXPECT_EQ(out.rect.left, 105);
  EXPECT_EQ(out.rect.top, 106);
}

TEST(PopupPlacement, StylePositionReplacesTheWordAndUnknownModesPlaceNothing) {
  html::popup_placement_input in;
  in.anchor = {100, 100, 200, 120};
  in.size = {60, 50};
  in.work_area = {0, 0, 1000, 800};
  in.placement = 2;
  in.style_popup_point = 8;   // top-center
  in.style_anchor_point = 2;  // on bottom-center
  html::popup_placement_result out = html::place_popup_rect(in);
  // The anchor's centre is x = 150 and half the popup is 30, so left is 120. Plain placement 2
  // would give 100, which is how the two are told apart.
  EXPECT_EQ(out.rect.left, 120);
  EXPECT_EQ(out.rect.top, 120);
  EXPECT_EQ(out.placement, (8u << 16) | 2);

  in = {};
  in.anchor = {100, 100, 200, 120};
  in.size = {60, 50};
  in.work_area = {0, 0, 1000, 800};
  // The input was reset first, because style points left from above would replace this word.
  in.placement = 12;
  out = html::place_popup_rect(in);
  EXPECT_FALSE(out.placed);
  EXPECT_TRUE(out.rect.empty());
  EXPECT_EQ(out.rect.left, 0);
}

TEST(PopupPlacement, AttachmentNames) {
  EXPECT_EQ(std::u16string(html::popup_attachment_name(1)), u"top-left");
  EXPECT_EQ(std::u16string(html::popup_attachment_name(12)), u"left-top");
  EXPECT_EQ(std::u16string(html::popup_attachment_name(int(0x80000001u))), u"inherit");
  EXPECT_EQ(std::u16string(html::popup_attachment_name(13)), u"{unknown}");
}

}  // namespace
