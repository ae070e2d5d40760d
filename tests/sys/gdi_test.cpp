/*
 * Checks the GDI layer: bitmaps and their pixel rows, icons, screen capabilities, and fonts from
 * creation through selection into a device context to glyph lookup. Objects are handles the caller
 * must delete, and several tests compare the live object count before and after to catch a leak.
 * System dpi and the monitor list are process-wide, so the tests that change them set them again
 * before ending. The last tests build a font with an invented family name, so that only the copy
 * installed from memory can match it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "sys/dwrite/dwrite.h"
#include "sys/fail.h"
#include "sys/gdi/gdi.h"
#include "sys/user/dpi.h"
#include "sys/user/headless.h"

namespace {

// Describes a 32-bit uncompressed bitmap, which needs no colour table. A positive height means the
// bottom row is stored first, a negative one the top row. The fields not set stay zero, as BI_RGB
// allows for the image size.
BITMAPINFO header32(LONG w, LONG h) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// These structures are exchanged as raw bytes, so padding must not shift a field. The V5 header
// begins with the same 40 bytes as the short one; its four 4-byte masks follow, which puts
// bV5CSType at 40 + 16 = 56.
TEST(Gdi, HeaderLayoutsAreWindows) {
  EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
  EXPECT_EQ(sizeof(BITMAPV5HEADER), 124u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
  EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5RedMask), 40u);
  EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5CSType), 56u);
}

TEST(Gdi, DibSectionHasZeroedBitsAndReportsItself) {
  int before = sys::gdi_object_count();
  BITMAPINFO info = header32(3, -2);
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(bits, nullptr);
  // Three pixels of 4 bytes make a 12-byte row, and two rows make 24 bytes.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(static_cast<uint8_t*>(bits)[i], 0);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  // The height was given as -2 for top-down order but is reported without its sign.
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, bits);
  // A buffer too small for a BITMAP gets nothing, not a partial copy.
  EXPECT_EQ(GetObjectW(h, 4, &bm), 0);
  EXPECT_TRUE(DeleteObject(h));
  EXPECT_FALSE(DeleteObject(h));  // a stale handle is refused, not freed twice
  EXPECT_EQ(sys::gdi_object_count(), before);
}

TEST(Gdi, BadAndHugeRequestsFail) {
  // A non-null marker, so the check below proves that a failed call clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  BITMAPINFO zero = header32(0, 5);
  EXPECT_EQ(CreateDIBSection(nullptr, &zero, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  // 2^20 by 2^20 pixels at 4 bytes each is 2^42 bytes, more than a 32-bit size can hold.
  BITMAPINFO huge = header32(1 << 20, 1 << 20);
  EXPECT_EQ(CreateDIBSection(nullptr, &huge, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  BITMAPINFO odd = header32(2, 2);
  odd.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(nullptr, &odd, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // INT32_MIN has no positive counterpart in 32 bits, so its height cannot be found by changing
  // the sign.
  BITMAPINFO minimum = header32(2, INT32_MIN);
  EXPECT_EQ(CreateDIBSection(nullptr, &minimum, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 5, 1, 1, nullptr), nullptr);
}

TEST(Gdi, InjectedFailure) {
  sys::fail_next("CreateDIBSection", 8);
  BITMAPINFO info = header32(1, 1);
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // The injected failure covered one call, so the same request now succeeds.
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(h, nullptr);
  DeleteObject(h);
  sys::fail_clear();
}

TEST(Gdi, GetDIBitsReadsRowsInEitherOrder) {
  BITMAPINFO info = header32(1, -2);  // top-down: row 0 first
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  uint32_t* px = static_cast<uint32_t*>(bits);
  px[0] = 0x11111111u;
  px[1] = 0x22222222u;
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t out[2] = {};
  BITMAPINFO top_down = header32(1, -2);
  EXPECT_EQ(GetDIBits(dc, h, 0, 2, out, &top_down, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 0x11111111u);
  // The positive height asks for the bottom row first, so out[0] now holds px[1]. The source
  // bitmap itself is unchanged.
  BITMAPINFO bottom_up = header32(1, 2);
  EXPECT_EQ(GetDIBits(dc, h, 0, 2, out, &bottom_up, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 0x22222222u);
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, out, &bottom_up, DIB_RGB_COLORS), 0);
  DeleteDC(dc);
  DeleteObject(h);
}

TEST(Gdi, ScreenResolutionComesFromTheSystemDpi) {
  HDC dc = GetDC(nullptr);
  // The context is obtained once, before the loop, so each query must follow the current dpi and
  // not a value kept from GetDC.
  for (UINT dpi : {96u, 120u, 144u, 192u}) {
    sys::set_system_dpi(dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), int(dpi));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), int(dpi));
  }
  sys::set_system_dpi(96);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST(Gdi, IconsKeepCopiesOfTheirBitmaps) {
  int before = sys::gdi_object_count();
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  HBITMAP color = CreateBitmap(2, 2, 1, 32, nullptr);
  ICONINFO info{0, 1, 1, mask, color};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // The originals are deleted before the icon is queried, so what GetIconInfo returns can only
  // come from the icon's own copies.
  DeleteObject(mask);
  DeleteObject(color);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_EQ(back.xHotspot, 1u);
  BITMAP bm{};
  EXPECT_TRUE(GetObjectW(back.hbmMask, sizeof bm, &bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // GetIconInfo hands out new bitmaps that the caller owns; without these two deletes the object
  // count would not return to its start.
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(sys::gdi_object_count(), before);
  ICONINFO no_mask{0, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&no_mask), nullptr);
}

}  // namespace

namespace {

TEST(Gdi, ScreenCapabilities) {
  // The work area is 40 rows shorter than the monitor, which shows that VERTRES reports the full
  // 1080.
  sys::headless::set_monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, u"one"}});
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  struct row {
    int index;
    int expected;
  };
  // Sizes are in millimetres, from pixels / dpi * 25.4: 1920 / 96 * 25.4 = 508, and 1080 / 96 *
  // 25.4 = 285.75, rounded to 286. An index the layer does not know answers 0.
  const row rows[] = {{HORZRES, 1920}, {VERTRES, 1080}, {HORZSIZE, 508},  {VERTSIZE, 286},
                      {BITSPIXEL, 32}, {COLORRES, 24},  {LOGPIXELSX, 96}, {12345, 0}};
  for (const row& r : rows) EXPECT_EQ(GetDeviceCaps(dc, r.index), r.expected) << r.index;
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  sys::set_system_dpi(192);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 254);  // the same pixels, twice as dense
  sys::set_system_dpi(0);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);  // a released context answers nothing
  sys::headless::set_monitors({});
}

}  // namespace

namespace {

TEST(GdiFonts, LogicalFontsMatchTheShippedFamilies) {
  int before = sys::gdi_object_count();
  // A negative height gives the em size itself, here 16, while a positive one gives the cell
  // height. The 1 after the weight asks for italic, which is read back as lfItalic.
  HFONT f = CreateFontW(-16, 0, 0, 0, 700, 1, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, u"Arial");
  ASSERT_NE(f, nullptr);
  LOGFONTW w{};
  ASSERT_EQ(GetObjectW(f, sizeof w, &w), int(sizeof(LOGFONTW)));
  EXPECT_EQ(w.lfHeight, -16);
  EXPECT_EQ(w.lfWeight, 700);
  EXPECT_EQ(std::u16string(w.lfFaceName), u"Arial");
  LOGFONTA a{};
  EXPECT_EQ(GetObjectA(f, 4, &a), 0);
  ASSERT_EQ(GetObjectA(f, sizeof a, &a), int(sizeof(LOGFONTA)));
  EXPECT_STREQ(a.lfFaceName, "Arial");
  EXPECT_EQ(a.lfItalic, 1);

  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetFontUnicodeRanges(dc, nullptr), 0u);  // no font yet
  // With no font selected before, SelectObject hands back the new font itself.
  EXPECT_EQ(SelectObject(dc, f), f);
  float em = 0;
  EXPECT_NE(sys::dc_font_face(dc, &em), nullptr);
  EXPECT_EQ(em, 16);
  // Called twice: with null it only tells the number of bytes, then it fills a buffer of that
  // size. GLYPHSET ends in a variable run of ranges, hence the raw byte vector.
  DWORD size = GetFontUnicodeRanges(dc, nullptr);
  ASSERT_GT(size, sizeof(GLYPHSET));
  std::vector<uint8_t> bytes(size);
  auto* set = reinterpret_cast<GLYPHSET*>(bytes.data());
  ASSERT_EQ(GetFontUnicodeRanges(dc, set), size);
  // A range covers cGlyphs characters starting at wcLow, so its end is exclusive: wcLow 0x20 with
  // 0x5F glyphs reaches 0x7E.
  auto covers = [&](WCHAR c) {
    for (DWORD i = 0; i < set->cRanges; ++i)
      if (c >= set->ranges[i].wcLow && c < set->ranges[i].wcLow + set->ranges[i].cGlyphs) return true;
    return false;
  };
  EXPECT_TRUE(covers(u'A'));
  EXPECT_TRUE(covers(0x05D0));   // Liberation Sans has Hebrew
  EXPECT_FALSE(covers(0x6F22));  // and no ideographs
  WORD glyphs[3];
  const WCHAR text[] = {u'A', 0x6F22, u' '};
  // With this flag a character the font lacks gets 0xFFFF instead of the font's default glyph, and
  // the call still counts all three.
  ASSERT_EQ(GetGlyphIndicesW(dc, text, 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 3u);
  EXPECT_NE(glyphs[0], 0);
  EXPECT_EQ(glyphs[1], 0xFFFF);
  EXPECT_EQ(GetGlyphIndicesW(nullptr, text, 3, glyphs, 0), GDI_ERROR);
  // The context goes first, so the font is no longer selected anywhere when it is deleted.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_EQ(sys::gdi_object_count(), before);
}

TEST(GdiFonts, UnknownFacesMapToTheDefaultAndFamiliesAreListed) {
  HFONT f = CreateFontW(12, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"No Such Family 123");
  ASSERT_NE(f, nullptr);  // the mapper always finds something
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, f);
  float em = 0;
  EXPECT_NE(sys::dc_font_face(dc, &em), nullptr);
  EXPECT_GT(em, 8);  // a cell height of 12 is a smaller em
  EXPECT_LE(em, 12);
  DeleteDC(dc);
  DeleteObject(f);

  struct found {
    bool dejavu = false;
    int count = 0;
  } seen;
  // The lambda captures nothing, so it converts to the plain function pointer GDI takes; its state
  // travels through the LONG_PTR argument.
  auto callback = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LONG_PTR p) -> int {
    auto* s = reinterpret_cast<found*>(p);
    // Kept with |= because later families would otherwise overwrite a match already found.
    s->dejavu |= std::u16string(lf->lfFaceName) == u"DejaVu Sans" && (type & TRUETYPE_FONTTYPE);
    // Non-zero continues the listing. The limit ends one that would never finish, and the answer
    // would then be 0 instead of the 1 expected below.
    return ++s->count < 100000;
  };
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExW(nullptr, &all, callback, reinterpret_cast<LONG_PTR>(&seen), 0), 1);
  EXPECT_TRUE(seen.dejavu);
  // A callback that answers 0 stops the listing.
  int calls = 0;
  auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LONG_PTR p) -> int {
    ++*reinterpret_cast<int*>(p);
    return 0;
  };
  EXPECT_EQ(EnumFontFamiliesExW(nullptr, &all, stop, reinterpret_cast<LONG_PTR>(&calls), 0), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

// A font file given a family name no installed font has: every spelling of the old name in its
// name table (UTF-16 big-endian and single-byte) is overwritten with the new one of equal length.
std::vector<uint8_t> renamed_font(const char* path, const std::string& from, const std::string& to) {
  // Binary mode and stream-buffer iterators keep each byte as it is. A file that cannot be opened
  // gives an empty vector, which the caller's size check catches.
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto replace_all = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // std::copy returns the position just past the replaced name, so the search resumes there.
    // Equal lengths keep the bytes in place, and with them the offsets stored in the font's
    // tables.
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), a.begin(), a.end())) != bytes.end();)
      it = std::copy(b.begin(), b.end(), it);
  };
  auto wide = [](const std::string& s) {
    std::vector<uint8_t> out;
    // A zero byte before each ASCII character gives its UTF-16 big-endian form: 'D' becomes 00 44.
    for (char c : s) out.push_back(0), out.push_back(uint8_t(c));
    return out;
  };
  replace_all(wide(from), wide(to));
  replace_all(std::vector<uint8_t>(from.begin(), from.end()), std::vector<uint8_t>(to.begin(), to.end()));
  return bytes;
}

// Whether the face a logical font of the name matches sets 'i' as wide as 'M'.
bool matches_monospaced(const char16_t* name) {
  sys::com_ptr<IDWriteFontFace> face;
  *face.put() = sys::match_logical_font(name, -16, 400, false, nullptr);
  if (!face) return false;
  const UINT32 chars[] = {u'i', u'M'};
  UINT16 glyphs[2] = {};
  DWRITE_GLYPH_METRICS m[2] = {};
  // The widths are compared only after both calls succeed; otherwise the zeroed metrics would be
  // equal and look monospaced.
  return SUCCEEDED(face->GetGlyphIndices(chars, 2, glyphs)) &&
         SUCCEEDED(face->GetDesignGlyphMetrics(glyphs, 2, m, FALSE)) && m[0].advanceWidth == m[1].advanceWidth;
}

TEST(GdiFonts, FontsInstalledFromMemoryAreMatchedByTheirOwnNames) {
  std::vector<uint8_t> mono = renamed_font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono",
                                           "Zyxwvu Sans Mono");
  ASSERT_GT(mono.size(), 10000u);
  // The default family is proportional, so the width test tells the fallback from the installed
  // font.
  EXPECT_FALSE(matches_monospaced(u"Zyxwvu Sans Mono"));  // the default family until installed
  DWORD installed = 0;
  HANDLE resource = AddFontMemResourceEx(mono.data(), DWORD(mono.size()), nullptr, &installed);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(installed, 1u);
  std::fill(mono.begin(), mono.end(), 0);  // the layer keeps its own copy
  EXPECT_EQ(sys::memory_font_families(resource), std::vector<std::u16string>{u"Zyxwvu Sans Mono"});
  EXPECT_TRUE(matches_monospaced(u"Zyxwvu Sans Mono"));
  EXPECT_TRUE(matches_monospaced(u"zyxwvu sans mono"));  // names match as GDI's do, in any case
  // A logical font selected into a device context answers from the installed face.
  HFONT f = CreateFontW(-20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Zyxwvu Sans Mono");
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, f);
  float em = 0;
  EXPECT_NE(sys::dc_font_face(dc, &em), nullptr);
  EXPECT_EQ(em, 20);
  WORD glyph = 0;
  const WCHAR z = u'z';
  EXPECT_EQ(GetGlyphIndicesW(dc, &z, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
  // The installed face has a glyph for 'z'; 0xFFFF would mean it has none.
  EXPECT_NE(glyph, 0xFFFF);
  DeleteDC(dc);
  DeleteObject(f);
  // Private fonts are not listed with the installed families.
  bool listed = false;
  auto seen = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LONG_PTR p) -> int {
    *reinterpret_cast<bool*>(p) |= std::u16string(lf->lfFaceName) == u"Zyxwvu Sans Mono";
    return 1;
  };
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  // The outcome travels through listed alone; the callback answers 1 throughout, so the first
  // family does not end the listing.
  EnumFontFamiliesExW(nullptr, &all, seen, reinterpret_cast<LONG_PTR>(&listed), 0);
  EXPECT_FALSE(listed);

  EXPECT_TRUE(RemoveFontMemResourceEx(resource));
  // Once the resource is removed the name falls back to the default family, and the same handle is
  // refused a second time.
  EXPECT_FALSE(matches_monospaced(u"Zyxwvu Sans Mono"));
  EXPECT_FALSE(RemoveFontMemResourceEx(resource));
  EXPECT_TRUE(sys::memory_font_families(resource).empty());
}

TEST(GdiFonts, MemoryFontsRefuseWhatHoldsNoFont) {
  std::vector<uint8_t> junk(4096, 0x5A);
  uint8_t one = 0;
  // Each row is refused for its data, its size or its reserved pointer: no data, a size of 0,
  // bytes that are no font, a single byte, and a reserved argument that is not null.
  struct row {
    void* data;
    DWORD size;
    void* reserved;
  } rows[] = {{nullptr, 100, nullptr}, {junk.data(), 0, nullptr}, {junk.data(), DWORD(junk.size()), nullptr},
              {&one, 1, nullptr}, {junk.data(), DWORD(junk.size()), &one}};
  for (const row& r : rows) {
    // Starts non-zero, so the check proves that a refused call still resets the count.
    DWORD installed = 7;
    EXPECT_EQ(AddFontMemResourceEx(r.data, r.size, r.reserved, &installed), nullptr) << r.size;
    EXPECT_EQ(installed, 0u);
  }
  EXPECT_FALSE(RemoveFontMemResourceEx(nullptr));
  // The address of the font data is not the handle AddFontMemResourceEx returns, so it is refused
  // like null.
  EXPECT_FALSE(RemoveFontMemResourceEx(junk.data()));
}

}  // namespace
