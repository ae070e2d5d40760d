// Cursors: the shared system cursors by index, and cursors made from image bytes (a cursor file
// with its own hot spot, or an image with the hot spot at the top-left corner) or from an image.
#include <gtest/gtest.h>

#include <cstring>

#include "base/utf.h"
#include "graphics/cursor.h"
#include "graphics/image/png_writer.h"
#include "image_fixtures.h"
#include "support/recording_graphics.h"

using namespace gool;
using namespace image_test;

namespace {

// Installs the recording application for the length of each test. TearDown clears the global
// pointer before the app member is destroyed, so nothing is left pointing at it.
class Cursors : public ::testing::Test {
 protected:
  test_support::recording_application app;
  void SetUp() override { install_application(&app); }
  void TearDown() override { install_application(nullptr); }

  static byte_vector png_of(int w, int h) {
    tool::handle<bitmap> b = solid(w, h, argb(255, 0, 0, 255));
    tool::array<uint8_t> out;
    EXPECT_TRUE(encode_png(b->view(), true, out));
    return byte_vector(out.head(), out.head() + out.length());
  }
  // A cursor file of one entry holding the PNG, with its hot spot.
  static byte_vector cursor_file(const byte_vector& png, int hot_x, int hot_y) {
    // The file header: a reserved zero, type 2 for a cursor, and one entry, each a 16-bit
    // little-endian number.
    byte_vector out = {0, 0, 2, 0, 1, 0};
    byte_vector entry = {8, 8, 0, 0};
    put16(entry, unsigned(hot_x));
    put16(entry, unsigned(hot_y));
    // The entry ends with the picture's byte count and its offset, 22, which is the 6-byte header
    // plus this 16-byte entry.
    for (uint32_t v : {uint32_t(png.size()), uint32_t(22)})
      for (int i = 0; i < 4; ++i) entry.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), entry.begin(), entry.end());
    out.insert(out.end(), png.begin(), png.end());
    return out;
  }
  // GetIconInfo creates new copies of both bitmaps for the caller, so they are deleted here or
  // each call would leak GDI objects. A null or unreadable cursor gives (-1, -1), which matches no
  // expected hot spot.
  static point hot_spot(const cursor* c) {
    ICONINFO info{};
    if (!c || !GetIconInfo(c->handle(), &info)) return point{-1, -1};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return point{int32_t(info.xHotspot), int32_t(info.yHotspot)};
  }
};

TEST_F(Cursors, SystemCursors) {
  EXPECT_EQ(cursor::system_cursor(17), nullptr);
  EXPECT_EQ(cursor::system_cursor(-1), nullptr);
  ASSERT_NE(cursor::system_cursor(16), nullptr);
  // Index 16 gives an object without a system handle, unlike 17 and -1, which give no object at
  // all.
  EXPECT_EQ(cursor::system_cursor(16)->handle(), nullptr);
  // A second request for an index returns the same object, so callers share it.
  EXPECT_EQ(cursor::system_cursor(1).ptr(), cursor::system_cursor(1).ptr());
  for (int i = 0; i < 14; ++i) EXPECT_NE(cursor::system_cursor(i)->handle(), nullptr) << i;
  EXPECT_NE(cursor::system_cursor(0)->handle(), cursor::system_cursor(1)->handle());
  EXPECT_EQ(cursor::system_cursor(0)->tag, -1);
}

TEST_F(Cursors, FromBytes) {
  byte_vector png = png_of(8, 8);
  struct row {
    const char* what;
    byte_vector bytes;
    int32_t hot_x, hot_y;  // -1: no cursor
  };
  byte_vector cut = cursor_file(png, 3, 5);
  // The entry still states the full length, so the picture now runs ten bytes past the end of the
  // file.
  cut.resize(cut.size() - 10);
  byte_vector bad_offset = cursor_file(png, 1, 1);
  // Byte 18 is the low byte of the picture offset (6 + 12 bytes in), so 22 becomes 255.
  bad_offset[18] = 0xFF;
  const row rows[] = {
      {"a PNG: hot spot at the top left", png, 0, 0},
      {"a cursor file", cursor_file(png, 3, 5), 3, 5},
      {"text", byte_vector{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, -1, -1},
      {"a cut cursor file", cut, -1, -1},
      {"a cursor file pointing outside itself", bad_offset, -1, -1},
      {"nothing", byte_vector{}, -1, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tool::handle<cursor> c = cursor::from_bytes(as_bytes(r.bytes), tool::string("file:///c.cur"));
    if (r.hot_x < 0) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->handle(), nullptr);
    EXPECT_STREQ(tool::ustring_to_utf8(c->name()).c_str(), "file:///c.cur");
    point p = hot_spot(c.ptr());
    EXPECT_EQ(p.x, r.hot_x);
    EXPECT_EQ(p.y, r.hot_y);
  }
}

TEST_F(Cursors, FromImage) {
  tool::handle<bitmap> b = solid(16, 16, argb(0, 0, 255, 255));
  // A plain image carries no hot spot of its own, so the point given here must come back from the
  // system unchanged.
  tool::handle<cursor> c = cursor::from_image(b.ptr(), point(7, 9), tool::ustring(u"hand"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(hot_spot(c.ptr()).x, 7);
  EXPECT_EQ(hot_spot(c.ptr()).y, 9);
  EXPECT_EQ(cursor::from_image(nullptr, point(0, 0), tool::ustring()), nullptr);
}

}  // namespace
