// The surface as DirectWrite's text renderer: what it answers, lines under and through text,
// outlined glyph runs and the glow of text shadows.
#include <gtest/gtest.h>

#include "backends/direct2d/application.h"
#include "backends/direct2d/graphics.h"

namespace {

// Draws decoration lines, glyph runs and glows straight into a memory bitmap, then checks single
// pixels or counts inked ones. The surface begins its draw on construction, so a test draws first,
// calls end() and only then reads with px(). The fixture supplies one bold 48 px O, whose open
// middle tells a filled glyph from an outlined one. The client effect passed with a run is either
// a plain brush or an outline_effect carrying two brushes.
class renderer_surface : public d2d::graphics {
 public:
  renderer_surface(int w, int h) : graphics(false) {
    sys::d2d::create_memory_render_target(UINT(w), UINT(h), rt_.put());
    set_render_target(rt_.get());
    rt_->BeginDraw();
  }
  HRESULT end() { return rt_->EndDraw(nullptr, nullptr); }
  uint32_t px(int x, int y) {
    UINT stride = 0;
    const uint8_t* p = sys::d2d::memory_target_pixels(rt_.get(), &stride);
    // Rows are stride bytes apart and pixels four. Read as one little-endian word, a pixel is
    // 0xAARRGGBB, so opaque red is 0xFFFF0000 and an untouched pixel is 0.
    return *reinterpret_cast<const uint32_t*>(p + y * stride + x * 4);
  }
  sys::com_ptr<ID2D1SolidColorBrush> brush(D2D1_COLOR_F c) {
    sys::com_ptr<ID2D1SolidColorBrush> b;
    rt_->CreateSolidColorBrush(&c, nullptr, b.put());
    return b;
  }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

// An effect that outlines glyphs in one brush and fills them with another (or not at all).
class outline_effect final : public d2d::text_outline_effect {
 public:
  outline_effect(ID2D1Brush* fill, ID2D1Brush* outline) : fill_(fill), outline_(outline) {}
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    // A request for any other interface, a brush for example, is refused with a null result, so
    // this effect cannot be mistaken for a plain brush.
    if (iid == d2d::IID_text_outline_effect || iid == IID_IUnknown) {
      *out = static_cast<d2d::text_outline_effect*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constant because the effect lives on the test's stack: a Release must not
  // delete it, and it has to outlive the draw call it is passed to.
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }
  ID2D1Brush* WINAPI fill_brush(D2D1_POINT_2F, const DWRITE_GLYPH_RUN*) override { return fill_; }
  ID2D1Brush* WINAPI outline_brush() override { return outline_; }
  // Direct2D centres a stroke on the outline, so a width of 2 puts one pixel on each side of the
  // glyph's edge.
  FLOAT WINAPI outline_width() override { return 2; }
  ID2D1StrokeStyle* WINAPI outline_stroke_style() override { return nullptr; }

 private:
  ID2D1Brush* fill_;
  ID2D1Brush* outline_;
};

struct renderer_fixture : ::testing::Test {
  d2d::application app;
  // Built by app, so it must stay declared after it: members are initialised in declaration order.
  tool::handle<gool::font> font = app.create_font(tool::ustring(u"DejaVu Sans"), 48, 700, false, 1);
  UINT16 glyph = 0;
  FLOAT advance = 0;
  // The returned run points at this fixture's glyph and advance and borrows the font's face
  // without a reference, so it is valid only while the fixture lives.
  DWRITE_GLYPH_RUN run() {
    auto* f = dynamic_cast<d2d::font*>(font.ptr());
    glyph = f->glyph_index('O');
    advance = 40;
    return DWRITE_GLYPH_RUN{f->face(), 48, 1, &glyph, &advance, nullptr, FALSE, 0};
  }
};

TEST_F(renderer_fixture, AnswersOnlyItsOwnInterface) {
  tool::handle<renderer_surface> s(new renderer_surface(4, 4));
  IDWriteTextRenderer* r = s->renderer();
  void* out = nullptr;
  EXPECT_EQ(r->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(r->QueryInterface(IID_IDWriteTextRenderer, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(r));
  EXPECT_EQ(s->get_ref_count(), 2);  // the renderer counts with the surface
  // Gives back the reference that the successful QueryInterface added; without it the surface
  // would outlive its handle.
  r->Release();
  // Both outputs start at values the renderer should not answer, so the checks below prove that it
  // wrote them.
  BOOL disabled = TRUE;
  FLOAT ppd = 0;
  r->IsPixelSnappingDisabled(nullptr, &disabled);
  r->GetPixelsPerDip(nullptr, &ppd);
  EXPECT_FALSE(disabled);
  EXPECT_EQ(ppd, 1.0f);
  EXPECT_EQ(r->DrawInlineObject(nullptr, 0, 0, nullptr, FALSE, FALSE, nullptr), E_NOINTERFACE);
  s->end();
}

TEST_F(renderer_fixture, UnderlineFillsItsRectangleToTheRight) {
  tool::handle<renderer_surface> s(new renderer_surface(80, 40));
  auto red = s->brush({1, 0, 0, 1});
  // Width 50, thickness 1, offset 2: from the origin (10, 20) the line covers x 10 to 60 and y 20
  // + 2 = 22 to 23. The right-to-left reading direction must not move it to the left of the
  // origin.
  DWRITE_UNDERLINE u{50,
                     1,
                     2,
                     10,
                     DWRITE_READING_DIRECTION_RIGHT_TO_LEFT,
                     DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                     u"en-us",
                     DWRITE_MEASURING_MODE_NATURAL};
  EXPECT_EQ(s->renderer()->DrawUnderline(nullptr, 10, 20, &u, red.get()), S_OK);
  DWRITE_STRIKETHROUGH st{5,
                          2,
                          -10,
                          DWRITE_READING_DIRECTION_LEFT_TO_RIGHT,
                          DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                          u"en-us",
                          DWRITE_MEASURING_MODE_NATURAL};
  EXPECT_EQ(s->renderer()->DrawStrikethrough(nullptr, 10, 20, &st, nullptr), S_OK);  // no effect: nothing
  EXPECT_EQ(s->end(), S_OK);
  // {10, 22, 60, 23}
  EXPECT_EQ(s->px(10, 22), 0xFFFF0000u);
  EXPECT_EQ(s->px(59, 22), 0xFFFF0000u);
  EXPECT_EQ(s->px(60, 22), 0u);
  EXPECT_EQ(s->px(9, 22), 0u);
  EXPECT_EQ(s->px(10, 21), 0u);
  EXPECT_EQ(s->px(10, 23), 0u);
  // With a brush the strikethrough would have covered rows 20 - 10 = 10 up to 12, so this pixel
  // would be inked.
  EXPECT_EQ(s->px(12, 11), 0u);
}

TEST_F(renderer_fixture, GlyphRunsDrawWithTheirBrushOrOutline) {
  tool::handle<renderer_surface> s(new renderer_surface(120, 60));
  DWRITE_GLYPH_RUN r = run();
  auto blue = s->brush({0, 0, 1, 1});
  auto red = s->brush({1, 0, 0, 1});
  IDWriteTextRenderer* tr = s->renderer();
  EXPECT_EQ(tr->DrawGlyphRun(nullptr, 4, 50, DWRITE_MEASURING_MODE_NATURAL, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(tr->DrawGlyphRun(nullptr, 4, 50, DWRITE_MEASURING_MODE_NATURAL, &r, nullptr, blue.get()), S_OK);
  // A null fill brush leaves only the red outline to draw.
  outline_effect hollow(nullptr, red.get());
  EXPECT_EQ(tr->DrawGlyphRun(nullptr, 64, 50, DWRITE_MEASURING_MODE_NATURAL, &r, nullptr, &hollow), S_OK);
  EXPECT_EQ(s->end(), S_OK);
  int blue_ink = 0, red_ink = 0, red_inside_hole = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t p = s->px(x, y);
      // The runs start at x 4 and x 64, so column 60 separates them. The low byte is blue and bits
      // 16 to 23 are red; values above 128 leave out faint antialiased edges.
      blue_ink += (p & 0xFF) > 128 && x < 60;
      red_ink += ((p >> 16) & 0xFF) > 128 && x >= 60;
    }
  // The centre of the outlined O stays empty: only its edges are stroked.
  red_inside_hole = s->px(64 + 18, 32) != 0;
  EXPECT_GT(blue_ink, 200);
  EXPECT_GT(red_ink, 100);
  EXPECT_EQ(red_inside_hole, 0);
}

TEST_F(renderer_fixture, GlowAlphaFollowsTheRadius) {
  DWRITE_GLYPH_RUN r = run();
  struct row {
    float radius;
    int min_alpha, max_alpha;  // in the middle of the O's stroke
  };
  // 0.4: the run itself in the full colour. 0.6: two fills at (128 x 255) >> 8 = 127 (1 - (128/255)^2
  // gives 191 inside the glyph) and a stroke of width 1 over the edge. 4: five fills at
  // (32 x 255) >> 8 = 31 (122 inside) and four widening strokes that add to it near the edge.
  for (const row& w : {row{0.4f, 255, 255}, row{0.6f, 189, 235}, row{4, 120, 200}}) {
    // Each radius gets a new surface, since alpha left from an earlier glow would add to the next.
    tool::handle<renderer_surface> s(new renderer_surface(60, 60));
    EXPECT_TRUE(s->draw_glyph_run_glow(&r, DWRITE_MEASURING_MODE_NATURAL, {4, 50}, {0xFF000000u, 0, w.radius}));
    EXPECT_EQ(s->end(), S_OK);
    int alpha = 0;
    // Row 32 is 18 pixels above the baseline at 50 and crosses the left side of the O; the maximum
    // picks its densest point without needing the exact column.
    for (int x = 0; x < 30; ++x) alpha = std::max(alpha, int(s->px(x, 32) >> 24));
    // The lower bounds lie just under what the fills alone give, 191 and 122; the upper ones leave
    // room for the strokes but still fail a glow that turns opaque.
    EXPECT_GE(alpha, w.min_alpha) << w.radius;
    EXPECT_LE(alpha, w.max_alpha) << w.radius;
  }
}

}  // namespace
