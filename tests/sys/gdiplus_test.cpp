// The layer's GDI+: start-up versions and tokens, calls while it is not started, drawing onto
// bitmaps and onto a device context's DIB, and pointers it never handed out.
#include <gtest/gtest.h>

#include <cstring>

#include "sys/fail.h"
#include "sys/gdi/gdi.h"
#include "sys/gdiplus/gdiplus.h"

namespace {

// Every test runs between a start-up in SetUp and a shutdown in TearDown. The closing started()
// check demands that nothing else still holds GDI+ up, so a test that takes extra tokens has to
// give them back itself.
struct GdiplusTest : ::testing::Test {
  ULONG_PTR token = 0;
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  }
  void TearDown() override {
    GdiplusShutdown(token);
    // Drops any failure still armed through fail_next, so it can't hit the next test's SetUp.
    sys::fail_clear();
    EXPECT_FALSE(sys::gdiplus::started());
  }
};

// The fixture's token stays live throughout, so each start-up here is an additional one.
TEST_F(GdiplusTest, StartupChecksItsInputAndTokensAreCounted) {
  struct row {
    UINT version;
    BOOL suppress_thread;
    bool with_output;
    Status result;
  } rows[] = {
      {1, FALSE, false, Ok},
      {3, FALSE, false, Ok},
      {0, FALSE, false, UnsupportedGdiplusVersion},
      {4, FALSE, false, UnsupportedGdiplusVersion},
      {1, TRUE, false, InvalidParameter},  // the caller would have no hooks to run
      {1, TRUE, true, Ok},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.version);
    GdiplusStartupInput input;
    input.GdiplusVersion = r.version;
    input.SuppressBackgroundThread = r.suppress_thread;
    GdiplusStartupOutput output{};
    ULONG_PTR t = 0;
    EXPECT_EQ(GdiplusStartup(&t, &input, r.with_output ? &output : nullptr), r.result);
    // A refused start-up must leave the token zero; callers can tell success by the token alone.
    EXPECT_EQ(t != 0, r.result == Ok);
    if (r.with_output && r.result == Ok) {
      EXPECT_NE(output.NotificationHook, nullptr);
    }
    // Refused rows pass token 0 here. That must not end the fixture's start-up, which the
    // started() check at the end would notice.
    GdiplusShutdown(t);
  }
  GdiplusStartupInput input;
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
  sys::fail_next("GdiplusStartup", 0);
  // Starts non-zero so that the check for 0 shows the failing call wrote the token.
  ULONG_PTR failed = 7;
  EXPECT_EQ(GdiplusStartup(&failed, &input, nullptr), GenericError);
  EXPECT_EQ(failed, 0u);
  // A second token keeps GDI+ running after the first is shut down; a foreign token changes nothing.
  ULONG_PTR second = 0;
  ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
  EXPECT_NE(second, token);
  // Two tokens are live and three shutdowns follow, so a bare counter would reach zero. GDI+ stays
  // up only if foreign and already spent tokens are left out of the count.
  GdiplusShutdown(0x1234567);
  GdiplusShutdown(second);
  GdiplusShutdown(second);
  EXPECT_TRUE(sys::gdiplus::started());
}

TEST_F(GdiplusTest, DrawsOnBitmapsAndReadsPixelsBack) {
  GpBitmap* bitmap = nullptr;
  // With no pixel memory passed in, the stride of 0 is accepted and the bitmap brings its own
  // storage.
  ASSERT_EQ(GdipCreateBitmapFromScan0(20, 10, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  UINT w = 0, h = 0;
  EXPECT_EQ(GdipGetImageWidth(bitmap, &w), Ok);
  EXPECT_EQ(GdipGetImageHeight(bitmap, &h), Ok);
  EXPECT_EQ(w, 20u);
  EXPECT_EQ(h, 10u);
  GpGraphics* g = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
  EXPECT_EQ(GdipGraphicsClear(g, 0xFFFFFFFF), Ok);
  GpSolidFill* red = nullptr;
  ASSERT_EQ(GdipCreateSolidFill(0xFFFF0000, &red), Ok);
  // Arguments are x, y, width, height, so this covers columns and rows 2 to 5: the probe at 5,5 is
  // red and the one at 6,6 still white.
  EXPECT_EQ(GdipFillRectangleI(g, red, 2, 2, 4, 4), Ok);
  // Clipped: only the part inside the clip is filled.
  EXPECT_EQ(GdipSetClipRectI(g, 10, 0, 2, 10, CombineModeReplace), Ok);
  // The fill spans columns 8 to 19 and the clip columns 10 and 11. Only those two turn red, hence
  // the white probes at 8 and 12.
  EXPECT_EQ(GdipFillRectangleI(g, red, 8, 0, 12, 10), Ok);
  EXPECT_EQ(GdipResetClip(g), Ok);
  struct probe {
    int x, y;
    ARGB expected;
  } probes[] = {{0, 0, 0xFFFFFFFF}, {2, 2, 0xFFFF0000},  {5, 5, 0xFFFF0000},  {6, 6, 0xFFFFFFFF},
                {8, 5, 0xFFFFFFFF}, {10, 5, 0xFFFF0000}, {11, 9, 0xFFFF0000}, {12, 5, 0xFFFFFFFF}};
  for (const probe& p : probes) {
    ARGB got = 0;
    EXPECT_EQ(GdipBitmapGetPixel(bitmap, p.x, p.y, &got), Ok);
    EXPECT_EQ(got, p.expected) << p.x << "," << p.y;
  }
  GpSolidFill* half = nullptr;
  // Half-transparent blue over a fully transparent surface. The blue byte must come back as 0xFF;
  // a premultiplied value would read about 0x80.
  ASSERT_EQ(GdipCreateSolidFill(0x800000FF, &half), Ok);
  EXPECT_EQ(GdipGraphicsClear(g, 0x00000000), Ok);
  EXPECT_EQ(GdipFillRectangleI(g, half, 0, 0, 1, 1), Ok);
  ARGB c = 0;
  EXPECT_EQ(GdipBitmapGetPixel(bitmap, 0, 0, &c), Ok);
  EXPECT_EQ(c >> 24, 0x80u);  // straight alpha read back
  EXPECT_EQ(c & 0xFF, 0xFFu);
  // Columns run from 0 to 19, so 20 is the first one outside.
  EXPECT_EQ(GdipBitmapGetPixel(bitmap, 20, 0, &c), InvalidParameter);
  EXPECT_EQ(GdipDeleteBrush(half), Ok);
  EXPECT_EQ(GdipDeleteBrush(red), Ok);
  EXPECT_EQ(GdipDeleteGraphics(g), Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
}

TEST_F(GdiplusTest, DrawsIntoTheDibOfADeviceContext) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 8;
  // A negative height stores the rows top-down, so pixel x, y is found at px[y * 8 + x].
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  GpGraphics* g = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
  GpBitmap* back = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromGraphics(4, 4, g, &back), Ok);
  GpGraphics* bg = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(back, &bg), Ok);
  EXPECT_EQ(GdipGraphicsClear(bg, 0xFF00FF00), Ok);
  // The 4 by 4 copy lands on columns 4 to 7 of rows 0 to 3, the right half of the DIB.
  EXPECT_EQ(GdipDrawImageI(g, back, 4, 0), Ok);
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(px[3], 0u);           // left of the copy: untouched
  EXPECT_EQ(px[4], 0xFF00FF00u);  // the back buffer's first pixel
  // Index 31 is row 3, column 7: the last pixel of both the copy and the DIB.
  EXPECT_EQ(px[3 * 8 + 7], 0xFF00FF00u);
  EXPECT_EQ(GdipDeleteGraphics(bg), Ok);
  EXPECT_EQ(GdipDisposeImage(back), Ok);
  EXPECT_EQ(GdipDeleteGraphics(g), Ok);
  // The DIB is deselected first, because GDI does not delete a bitmap that is still selected into
  // a context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  // A context without a DIB gives no graphics.
  HDC plain = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GdipCreateFromHDC(plain, &g), InvalidParameter);
  // g still held the graphics deleted above, so null here shows that the failing call cleared it.
  EXPECT_EQ(g, nullptr);
  DeleteDC(plain);
}

TEST_F(GdiplusTest, RefusesWhatItDidNotHandOutAndWorksOnlyWhileStarted) {
  alignas(16) unsigned char junk[64];
  // The buffer is readable and non-zero, so a null check would not catch it; the calls must
  // recognise that the pointer was never handed out.
  std::memset(junk, 0x5A, sizeof junk);
  auto* fake_graphics = reinterpret_cast<GpGraphics*>(junk);
  auto* fake_image = reinterpret_cast<GpImage*>(junk);
  EXPECT_EQ(GdipGraphicsClear(fake_graphics, 0), InvalidParameter);
  EXPECT_EQ(GdipDeleteGraphics(fake_graphics), InvalidParameter);
  EXPECT_EQ(GdipDisposeImage(fake_image), InvalidParameter);
  EXPECT_EQ(GdipDeleteBrush(reinterpret_cast<GpBrush*>(junk)), InvalidParameter);
  GpBitmap* b = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(0, 5, 0, PixelFormat32bppPARGB, nullptr, &b), InvalidParameter);
  // A pixel format the layer does not draw is told apart from a bad argument by its own status.
  EXPECT_EQ(GdipCreateBitmapFromScan0(5, 5, 0, 0x00021808, nullptr, &b), NotImplemented);  // 24 bits
  uint32_t memory[4] = {};
  EXPECT_EQ(GdipCreateBitmapFromScan0(2, 2, 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(memory), &b),
            InvalidParameter);  // stride shorter than a row
  // Two pixels of 4 bytes make exactly 8, the smallest stride accepted for this width. The pixels
  // live in the caller's array, which outlives the bitmap.
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(memory), &b), Ok);
  EXPECT_EQ(GdipDisposeImage(b), Ok);
  EXPECT_EQ(GdipDisposeImage(b), InvalidParameter);  // twice

  GdiplusShutdown(token);
  EXPECT_EQ(GdipCreateBitmapFromScan0(5, 5, 0, PixelFormat32bppPARGB, nullptr, &b), GdiplusNotInitialized);
  // b still held the disposed pointer, so the refused call must have reset it.
  EXPECT_EQ(b, nullptr);
  GdiplusStartupInput input;
  // Refills the fixture's token, so TearDown has a live start-up to end.
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
}

}  // namespace
