// Pixel metrics of GDI+ fonts, from given GDI+ values and from a font of the shipped configuration.
#include <gtest/gtest.h>

#include "backends/gdiplus/font_metrics.h"
#include "sys/dwrite/dwrite.h"

namespace {

// Checks how fractional line spacing and cell ascent turn into whole pixels, first with given
// numbers and then with values scaled from a real font's design units. The expected ascent is the
// cell ascent rounded down, and the descent is the rest of the line spacing rounded up: 18.4 and
// 14.7 give 14 and 19 - 14 = 5.
TEST(gdi_font_metrics, line_spacing_and_cell_ascent_become_whole_pixels) {
  struct row {
    float line, cell;
    int32_t ascent, descent, x_height;
  } rows[] = {
      {18.4f, 14.7f, 14, 5, 9}, {19.0f, 15.0f, 15, 4, 9}, {0.0f, 0.0f, 0, 0, 0}, {12.01f, 9.99f, 9, 4, 6}};
  for (const row& r : rows) {
    gdi::font_metrics m = gdi::cell_metrics(r.line, r.cell);
    EXPECT_EQ(m.ascent, r.ascent) << r.line;
    EXPECT_EQ(m.descent, r.descent) << r.line;
    EXPECT_EQ(m.x_height, r.x_height) << r.line;
  }
}

// Arial of the shipped configuration (Liberation Sans) at 16 px: a line spacing of 18.4 pixels.
TEST(gdi_font_metrics, shipped_arial_at_16_pixels) {
  sys::com_ptr<IUnknown> unknown;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, unknown.put()), S_OK);
  // Borrows the pointer without a reference of its own; unknown keeps the factory alive.
  auto* factory = static_cast<IDWriteFactory*>(unknown.get());
  sys::com_ptr<IDWriteFontCollection> fonts;
  ASSERT_EQ(factory->GetSystemFontCollection(fonts.put(), FALSE), S_OK);
  UINT32 index = 0;
  BOOL exists = FALSE;
  ASSERT_EQ(fonts->FindFamilyName(u"Arial", &index, &exists), S_OK);
  // FindFamilyName also succeeds for a missing family, so only this flag shows that index is
  // usable.
  ASSERT_TRUE(exists);
  sys::com_ptr<IDWriteFontFamily> family;
  sys::com_ptr<IDWriteFont> font;
  ASSERT_EQ(fonts->GetFontFamily(index, family.put()), S_OK);
  ASSERT_EQ(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                         DWRITE_FONT_STYLE_NORMAL, font.put()),
            S_OK);
  DWRITE_FONT_METRICS m{};
  font->GetMetrics(&m);
  // Font metrics come in design units; dividing by the units per em makes them pixels at size 16.
  float scale = 16.0f / m.designUnitsPerEm;
  float line = (m.ascent + m.descent + m.lineGap) * scale;
  EXPECT_NEAR(line, 18.4f, 0.01f);
  // The ascent of about 14.5 rounds down to 14 and the line goes up to 19, which leaves 5 for the
  // descent.
  gdi::font_metrics px = gdi::cell_metrics(line, m.ascent * scale);
  EXPECT_EQ(px.ascent, 14);
  EXPECT_EQ(px.descent, 5);
  EXPECT_EQ(px.x_height, 9);
}

}  // namespace
