// GDI+ glyph drawing over cairo: fonts over the layer's DirectWrite faces (see gdiplus.h).
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "sys/dwrite/font_store.h"
#include "sys/gdiplus/gdiplus.h"
#include "sys/gdiplus/gdiplus_objects.h"
#include "sys/nls/utf.h"

// face is a bare pointer that is good only while owner holds its font face, so the two must be set
// together.
struct GpFont {
  sys::dwrite::face_data* face = nullptr;
  sys::com_ptr<IDWriteFontFace> owner;  // keeps the face alive
  float em = 0;
};

using sys::gdiplus::live;
using sys::gdiplus::st;

namespace sys::gdiplus {

GpFont* font_over_face(IDWriteFontFace* face, float em_pixels) {
  sys::dwrite::face_data* data = face ? sys::dwrite::face_of(face) : nullptr;
  // Written as !(em > 0) so that NaN fails as well; the finite test then stops infinity.
  if (!data || !data->cairo || !(em_pixels > 0) || !std::isfinite(em_pixels)) return nullptr;
  std::lock_guard<std::mutex> held(st().lock);
  // With no startup token GDI+ isn't running, and no font may be registered.
  if (st().tokens.empty()) return nullptr;
  auto* f = new GpFont();
  f->face = data;
  f->owner = sys::com_ptr<IDWriteFontFace>(face);
  f->em = em_pixels;
  st().fonts.insert(f);
  return f;
}

}  // namespace sys::gdiplus

GpStatus WINAPI GdipDeleteFont(GpFont* font) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!live(st().fonts, font)) return InvalidParameter;
  // Families made from this font hold the face themselves, so they go on working after it is
  // deleted.
  st().fonts.erase(font);
  delete font;
  return Ok;
}

// Filters the glyphs into a list, then draws them in one call between cairo_save and
// cairo_restore, so the matrix, source and font set here don't reach later drawing.
GpStatus WINAPI GdipDrawDriverString(GpGraphics* g, const uint16_t* text, INT length, const GpFont* font,
                                     const GpBrush* brush, const GpPointF* positions, INT flags, const GpMatrix*) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = sys::gdiplus::body_of(brush);
  if (!live(st().graphics, g) || !live(st().fonts, font) || !b || !text || !positions || length < 0)
    return InvalidParameter;
  // Only glyph indices at explicit positions are drawn.
  if (flags & DriverStringOptionsCmapLookup) return NotImplemented;
  // FreeType refuses glyphs of 65535 pixels to the em and more (cairo with it): nothing is drawn.
  double scale = std::max(std::hypot(g->world.xx, g->world.yx), std::hypot(g->world.xy, g->world.yy));
  // Scale is the longer of the two transformed unit axes: an em of 40000 under a scale of 2 counts
  // as 80000 and is skipped, still with Ok.
  if (font->em * scale >= 65535) return Ok;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(size_t(length));
  // Glyph indices the face does not have are left out.
  long glyph_limit = font->face->ft ? font->face->ft->num_glyphs : 0;
  for (INT i = 0; i < length; ++i) {
    // A bad position drops only its own glyph. A face without FreeType data has a limit of 0, so
    // all its glyphs are dropped.
    if (!std::isfinite(positions[i].X) || !std::isfinite(positions[i].Y) || text[i] >= glyph_limit) continue;
    glyphs.push_back({text[i], positions[i].X, positions[i].Y});
  }
  cairo_t* cr = g->cr;
  cairo_save(cr);
  sys::gdiplus::use_world(g, false);
  cairo_pattern_t* p = sys::gdiplus::pattern_of(*b);
  // A singular world transform has put the context in error by now. Drawing is skipped, but the
  // cleanup below still runs.
  if (p && cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    cairo_set_source(cr, p);
    // Fonts can share one face, and a FreeType face must not be used by two threads at once, so
    // the lock spans all of cairo's use of it.
    std::lock_guard<std::mutex> face_lock(font->face->lock);
    cairo_set_font_face(cr, font->face->cairo);
    cairo_set_font_size(cr, font->em);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    // Let go of the face before its lock is released.
    cairo_set_font_face(cr, nullptr);
  }
  // Cairo took its own reference with the source, so this one can be dropped.
  if (p) cairo_pattern_destroy(p);
  cairo_restore(cr);
  // Completes pending drawing so that code reading the surface's memory directly sees the glyphs.
  cairo_surface_flush(cairo_get_target(cr));
  return Ok;
}

// A family is the face a font was made over: its design metrics answer the family questions.
struct GpFontFamily {
  sys::com_ptr<IDWriteFontFace> owner;
};

namespace {

// Does the work of font_over_face for the exports, with a status instead of null. It takes no lock
// itself and must run after GDIPLUS_ENTER.
GpStatus enlist_font_over(IDWriteFontFace* face, float em, GpFont** out) {
  sys::dwrite::face_data* data = face ? sys::dwrite::face_of(face) : nullptr;
  if (!data || !data->cairo || !(em > 0) || !std::isfinite(em)) return FontFamilyNotFound;
  auto* f = new GpFont();
  f->face = data;
  f->owner = sys::com_ptr<IDWriteFontFace>(face);
  f->em = em;
  st().fonts.insert(f);
  *out = f;
  return Ok;
}

// Shared body of the four metric queries; pick chooses the field and must not capture, being a
// plain function pointer. Values are in design units: an ascent of 1854 with 2048 units to the em
// is about 14.5 pixels at an em of 16.
GpStatus family_metric(const GpFontFamily* family, WORD* out, WORD (*pick)(const DWRITE_FONT_METRICS&)) {
  GDIPLUS_ENTER;
  if (!live(st().families, family) || !out) return InvalidParameter;
  DWRITE_FONT_METRICS m{};
  family->owner->GetMetrics(&m);
  *out = pick(m);
  return Ok;
}

}  // namespace

GpStatus WINAPI GdipCreateFontFromLogfontA(HDC, const LOGFONTA* logical, GpFont** font) {
  if (font) *font = nullptr;
  if (!logical || !font) return InvalidParameter;
  // A name that fills the whole array has no terminator, so the length is counted up to
  // LF_FACESIZE at most.
  size_t n = 0;
  while (n < size_t(LF_FACESIZE) && logical->lfFaceName[n]) ++n;
  std::u16string name = sys::to_utf16(std::string_view(logical->lfFaceName, n));
  float em = 0;
  sys::com_ptr<IDWriteFontFace> face;
  *face.put() = sys::match_logical_font(name.c_str(), logical->lfHeight, logical->lfWeight,
                                        logical->lfItalic != 0, &em);
  GDIPLUS_ENTER;
  // If matching gave no face, this answers FontFamilyNotFound and the caller's pointer stays null.
  return enlist_font_over(face.get(), em, font);
}

GpStatus WINAPI GdipCreateFontFromDC(HDC dc, GpFont** font) {
  if (font) *font = nullptr;
  if (!font) return InvalidParameter;
  float em = 0;
  IDWriteFontFace* face = sys::dc_font_face(dc, &em);
  GDIPLUS_ENTER;
  // A device context without a font face counts as a bad argument here, not as a missing family.
  if (!face) return InvalidParameter;
  return enlist_font_over(face, em, font);
}

GpStatus WINAPI GdipGetFamily(GpFont* font, GpFontFamily** family) {
  GDIPLUS_ENTER;
  if (!live(st().fonts, font) || !family) return InvalidParameter;
  // Each call makes a separate family, even for the same font, and each needs its own
  // GdipDeleteFontFamily.
  auto* f = new GpFontFamily();
  f->owner = font->owner;
  st().families.insert(f);
  *family = f;
  return Ok;
}

GpStatus WINAPI GdipDeleteFontFamily(GpFontFamily* family) {
  GDIPLUS_ENTER;
  if (!live(st().families, family)) return InvalidParameter;
  st().families.erase(family);
  delete family;
  return Ok;
}

// Gives the em the font was made with; the world transform of a graphics doesn't enter into it.
GpStatus WINAPI GdipGetFontSize(GpFont* font, REAL* size) {
  GDIPLUS_ENTER;
  if (!live(st().fonts, font) || !size) return InvalidParameter;
  *size = font->em;
  return Ok;
}

GpStatus WINAPI GdipGetEmHeight(const GpFontFamily* family, INT, WORD* out) {
  return family_metric(family, out, [](const DWRITE_FONT_METRICS& m) { return m.designUnitsPerEm; });
}
GpStatus WINAPI GdipGetLineSpacing(const GpFontFamily* family, INT, WORD* out) {
  return family_metric(family, out, [](const DWRITE_FONT_METRICS& m) {
    // Summed as unsigned so that it can't wrap in 16 bits, then capped at 65535. A negative gap
    // counts as zero: 1900 + 500 with a gap of -50 gives 2400.
    return WORD(std::min<unsigned>(unsigned(m.ascent) + m.descent + (m.lineGap > 0 ? unsigned(m.lineGap) : 0u), 65535u));
  });
}
GpStatus WINAPI GdipGetCellAscent(const GpFontFamily* family, INT, WORD* out) {
  return family_metric(family, out, [](const DWRITE_FONT_METRICS& m) { return m.ascent; });
}
GpStatus WINAPI GdipGetCellDescent(const GpFontFamily* family, INT, WORD* out) {
  return family_metric(family, out, [](const DWRITE_FONT_METRICS& m) { return m.descent; });
}
