// The DirectWrite font objects over the collection data: collections, families, fonts, faces and
// localized names.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <cmath>

#include "sys/dwrite/font_store.h"
#include "sys/nls/utf.h"

namespace sys::dwrite {

namespace {

class localized_strings final : public com_object<IDWriteLocalizedStrings> {
  std::u16string name_;

 public:
  explicit localized_strings(std::u16string name) : name_(std::move(name)) {}
  bool answers(REFIID) const override { return false; }
  UINT32 WINAPI GetCount() override { return 1; }
  // Family names are kept in one language; it answers for "en-us".
  HRESULT WINAPI FindLocaleName(const WCHAR* locale, UINT32* index, BOOL* exists) override {
    if (!locale || !index || !exists) return E_INVALIDARG;
    std::string l = to_utf8(std::u16string_view(locale));
    *index = 0;
    *exists = FcStrCmpIgnoreCase((const FcChar8*)l.c_str(), (const FcChar8*)"en-us") == 0;
    return S_OK;
  }
  HRESULT WINAPI GetStringLength(UINT32 index, UINT32* length) override {
    if (index != 0 || !length) return E_INVALIDARG;
    *length = UINT32(name_.size());
    return S_OK;
  }
  HRESULT WINAPI GetString(UINT32 index, WCHAR* buffer, UINT32 size) override {
    if (index != 0 || !buffer || size == 0) return E_INVALIDARG;
    if (name_.size() + 1 > size) {
      buffer[0] = 0;
      return E_NOT_SUFFICIENT_BUFFER;
    }
    std::copy(name_.begin(), name_.end(), buffer);
    buffer[name_.size()] = 0;
    return S_OK;
  }
};

class font_face final : public com_object<IDWriteFontFace> {
 public:
  face_ptr face;
  DWRITE_FONT_SIMULATIONS simulations;
  font_face(face_ptr f, DWRITE_FONT_SIMULATIONS s) : face(std::move(f)), simulations(s) {}
  bool answers(REFIID) const override { return false; }
  DWRITE_FONT_SIMULATIONS WINAPI GetSimulations() override { return simulations; }

  void WINAPI GetMetrics(DWRITE_FONT_METRICS* m) override {
    if (m) *m = face->metrics;
  }
  UINT16 WINAPI GetGlyphCount() override { return UINT16(std::min<long>(face->ft->num_glyphs, 65535)); }

  HRESULT WINAPI GetGlyphIndices(const UINT32* cps, UINT32 count, UINT16* indices) override {
    if (count && (!cps || !indices)) return E_INVALIDARG;
    for (UINT32 i = 0; i < count; ++i) {
      hb_codepoint_t g = 0;
      indices[i] = hb_font_get_nominal_glyph(face->hb, cps[i], &g) && g < 65536 ? UINT16(g) : 0;
    }
    return S_OK;
  }

  HRESULT WINAPI GetDesignGlyphMetrics(const UINT16* indices, UINT32 count, DWRITE_GLYPH_METRICS* out,
                                       BOOL) override {
    if (count && (!indices || !out)) return E_INVALIDARG;
    const DWRITE_FONT_METRICS& fm = face->metrics;
    for (UINT32 i = 0; i < count; ++i) {
      hb_glyph_extents_t e{};
      hb_font_get_glyph_extents(face->hb, indices[i], &e);
      int adv = hb_font_get_glyph_h_advance(face->hb, indices[i]);
      DWRITE_GLYPH_METRICS& m = out[i];
      m.advanceWidth = UINT32(std::max(adv, 0));
      m.leftSideBearing = e.x_bearing;
      m.rightSideBearing = adv - (e.x_bearing + e.width);
      m.advanceHeight = UINT32(fm.ascent + fm.descent);
      m.verticalOriginY = fm.ascent;
      m.topSideBearing = fm.ascent - e.y_bearing;
      m.bottomSideBearing = int(m.advanceHeight) - m.topSideBearing + e.height;
    }
    return S_OK;
  }

  // Hinted advances at the pixel size, given back in design units that scale to whole pixels.
  HRESULT WINAPI GetGdiCompatibleGlyphMetrics(FLOAT emSize, FLOAT ppd, const DWRITE_MATRIX*, BOOL,
                                              const UINT16* indices, UINT32 count, DWRITE_GLYPH_METRICS* out,
                                              BOOL sideways) override {
    HRESULT hr = GetDesignGlyphMetrics(indices, count, out, sideways);
    if (FAILED(hr)) return hr;
    float px = emSize * ppd;
    if (!(px > 0) || !FT_IS_SCALABLE(face->ft)) return hr;
    std::lock_guard<std::mutex> g(face->lock);
    if (FT_Set_Pixel_Sizes(face->ft, 0, FT_UInt(std::lround(px))) != 0) return hr;
    for (UINT32 i = 0; i < count; ++i) {
      if (FT_Load_Glyph(face->ft, indices[i], FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
      long pixels = (face->ft->glyph->advance.x + 32) >> 6;
      out[i].advanceWidth = UINT32(std::lround(pixels * double(face->upem) / px));
    }
    return S_OK;
  }

  HRESULT WINAPI GetGlyphRunOutline(FLOAT emSize, const UINT16* indices, const FLOAT* advances,
                                    const DWRITE_GLYPH_OFFSET* offsets, UINT32 count, BOOL, BOOL rtl,
                                    IDWriteGeometrySink* sink) override {
    if (!sink || (count && !indices)) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(face->lock);
    struct walk {
      IDWriteGeometrySink* sink;
      double scale, ox, oy;
      bool open = false;
      FT_Vector last{};
      D2D1_POINT_2F pt(const FT_Vector* v) const {
        return {float(ox + v->x * scale), float(oy - v->y * scale)};
      }
    } w{sink, double(emSize) / face->upem, 0, 0};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) -> int {
      auto* w = static_cast<walk*>(u);
      if (w->open) w->sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      w->sink->BeginFigure(w->pt(to), D2D1_FIGURE_BEGIN_FILLED);
      w->open = true;
      w->last = *to;
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) -> int {
      auto* w = static_cast<walk*>(u);
      D2D1_POINT_2F p = w->pt(to);
      w->sink->AddLines(&p, 1);
      w->last = *to;
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) -> int {
      auto* w = static_cast<walk*>(u);
      // A quadratic as the cubic with control points two thirds of the way to the control point.
      FT_Vector c1{w->last.x + 2 * (c->x - w->last.x) / 3, w->last.y + 2 * (c->y - w->last.y) / 3};
      FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
      D2D1_BEZIER_SEGMENT b{w->pt(&c1), w->pt(&c2), w->pt(to)};
      w->sink->AddBeziers(&b, 1);
      w->last = *to;
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) -> int {
      auto* w = static_cast<walk*>(u);
      D2D1_BEZIER_SEGMENT b{w->pt(c1), w->pt(c2), w->pt(to)};
      w->sink->AddBeziers(&b, 1);
      w->last = *to;
      return 0;
    };
    double pen = 0;
    for (UINT32 i = 0; i < count; ++i) {
      double adv = advances ? advances[i] : 0;
      double dx = offsets ? offsets[i].advanceOffset : 0, dy = offsets ? offsets[i].ascenderOffset : 0;
      if (rtl) pen -= adv;
      w.ox = rtl ? pen - dx : pen + dx;
      w.oy = -dy;
      if (!rtl) pen += adv;
      if (FT_Load_Glyph(face->ft, indices[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) continue;
      if (face->ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
      w.open = false;
      FT_Outline_Decompose(&face->ft->glyph->outline, &funcs, &w);
      if (w.open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    return S_OK;
  }
};

class font_collection;

class font_family final : public com_object<IDWriteFontFamily> {
 public:
  collection_ptr data;
  int index;
  font_family(collection_ptr d, int i) : data(std::move(d)), index(i) {}
  bool answers(REFIID) const override { return false; }
  HRESULT WINAPI GetFontCollection(IDWriteFontCollection** out) override {
    if (!out) return E_INVALIDARG;
    *out = make_collection(data);
    return S_OK;
  }
  UINT32 WINAPI GetFontCount() override { return UINT32(data->families[index].fonts.size()); }
  HRESULT WINAPI GetFont(UINT32 i, IDWriteFont** out) override;
  HRESULT WINAPI GetFamilyNames(IDWriteLocalizedStrings** out) override {
    if (!out) return E_INVALIDARG;
    *out = new localized_strings(to_utf16(data->families[index].name));
    return S_OK;
  }
  HRESULT WINAPI GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                      DWRITE_FONT_STYLE style, IDWriteFont** out) override;
};

class font final : public com_object<IDWriteFont1> {
 public:
  collection_ptr data;
  int family;
  int index;
  face_ptr face;  // opened on first need
  DWRITE_FONT_SIMULATIONS simulations = DWRITE_FONT_SIMULATIONS_NONE;
  font(collection_ptr d, int fam, int i) : data(std::move(d)), family(fam), index(i) {}
  DWRITE_FONT_SIMULATIONS WINAPI GetSimulations() override { return simulations; }
  const font_entry& entry() const { return data->fonts[index]; }
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFont1; }

  HRESULT WINAPI GetFontFamily(IDWriteFontFamily** out) override {
    if (!out) return E_INVALIDARG;
    *out = new font_family(data, family);
    return S_OK;
  }
  DWRITE_FONT_WEIGHT WINAPI GetWeight() override { return entry().weight; }
  DWRITE_FONT_STRETCH WINAPI GetStretch() override { return entry().stretch; }
  // A slanted upright face reports the oblique style it is drawn in.
  DWRITE_FONT_STYLE WINAPI GetStyle() override {
    return (simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) ? DWRITE_FONT_STYLE_OBLIQUE : entry().style;
  }
  void WINAPI GetMetrics(DWRITE_FONT_METRICS* m) override {
    if (!m) return;
    if (!face) face = open_face(entry().source);
    *m = face ? face->metrics : DWRITE_FONT_METRICS{};
  }
  HRESULT WINAPI HasCharacter(UINT32 cp, BOOL* exists) override {
    if (!exists) return E_INVALIDARG;
    *exists = entry().charset && FcCharSetHasChar(entry().charset, cp);
    return S_OK;
  }
  HRESULT WINAPI CreateFontFace(IDWriteFontFace** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!face) face = open_face(entry().source);
    if (!face) return DWRITE_E_FILEFORMAT;
    *out = make_face(face, simulations);
    return S_OK;
  }
  HRESULT WINAPI GetUnicodeRanges(UINT32 max, DWRITE_UNICODE_RANGE* ranges, UINT32* actual) override {
    if (!actual || (max && !ranges)) return E_INVALIDARG;
    UINT32 n = 0;
    FcCharSet* cs = entry().charset;
    if (cs) {
      FcChar32 map[FC_CHARSET_MAP_SIZE], next;
      bool open = false;
      DWRITE_UNICODE_RANGE cur{};
      for (FcChar32 base = FcCharSetFirstPage(cs, map, &next); base != FC_CHARSET_DONE;
           base = FcCharSetNextPage(cs, map, &next)) {
        for (int w = 0; w < FC_CHARSET_MAP_SIZE; ++w)
          for (int b = 0; b < 32; ++b) {
            FcChar32 cp = base + FcChar32(w * 32 + b);
            if (map[w] & (1u << b)) {
              if (open && cur.last + 1 == cp) {
                cur.last = cp;
              } else {
                if (open && n++ < max) ranges[n - 1] = cur;
                cur = {cp, cp};
                open = true;
              }
            }
          }
      }
      if (open && n++ < max) ranges[n - 1] = cur;
    }
    *actual = n;
    return n > max ? E_NOT_SUFFICIENT_BUFFER : S_OK;
  }
};

HRESULT font_family::GetFont(UINT32 i, IDWriteFont** out) {
  if (!out) return E_INVALIDARG;
  const auto& fonts = data->families[index].fonts;
  if (i >= fonts.size()) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = new font(data, index, fonts[i]);
  return S_OK;
}

// Stretch first, then style, then weight, as DirectWrite's font matching does.
HRESULT font_family::GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                          DWRITE_FONT_STYLE style, IDWriteFont** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const auto& fonts = data->families[index].fonts;
  if (fonts.empty()) return DWRITE_E_FILEFORMAT;
  auto style_distance = [](DWRITE_FONT_STYLE want, DWRITE_FONT_STYLE have) {
    if (want == have) return 0;
    if (want != DWRITE_FONT_STYLE_NORMAL && have != DWRITE_FONT_STYLE_NORMAL) return 1;
    return 2;
  };
  auto weight_distance = [](int want, int have) {
    // Lighter faces are preferred for light requests, heavier ones for bold requests.
    int d = std::abs(want - have);
    bool wrong_side = want <= 500 ? have > want && have > 500 : have < want;
    return d + (wrong_side ? 1000 : 0);
  };
  long best_score = -1;
  int best = fonts.front();
  for (int f : fonts) {
    const font_entry& e = data->fonts[f];
    long score = long(std::abs(int(stretch ? int(stretch) : 5) - int(e.stretch))) * 1000000 +
                 long(style_distance(style, e.style)) * 10000 + weight_distance(int(weight), int(e.weight));
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = f;
    }
  }
  font* matched = new font(data, index, best);
  // An italic or oblique request that only an upright face serves gets that face slanted.
  if (style != DWRITE_FONT_STYLE_NORMAL && data->fonts[best].style == DWRITE_FONT_STYLE_NORMAL)
    matched->simulations = DWRITE_FONT_SIMULATIONS_OBLIQUE;
  *out = matched;
  return S_OK;
}

class font_collection final : public com_object<IDWriteFontCollection> {
 public:
  collection_ptr data;
  explicit font_collection(collection_ptr d) : data(std::move(d)) {}
  bool answers(REFIID) const override { return false; }
  UINT32 WINAPI GetFontFamilyCount() override { return UINT32(data->families.size()); }
  HRESULT WINAPI GetFontFamily(UINT32 i, IDWriteFontFamily** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (i >= data->families.size()) return E_INVALIDARG;
    *out = new font_family(data, int(i));
    return S_OK;
  }
  HRESULT WINAPI FindFamilyName(const WCHAR* name, UINT32* index, BOOL* exists) override {
    if (!name || !index || !exists) return E_INVALIDARG;
    int i = data->find_family(to_utf8(std::u16string_view(name)));
    *exists = i >= 0;
    *index = i >= 0 ? UINT32(i) : UINT32(-1);
    return S_OK;
  }
};

}  // namespace

IDWriteFontCollection* make_collection(collection_ptr data) { return new font_collection(std::move(data)); }
IDWriteFontFace* make_face(face_ptr face, DWRITE_FONT_SIMULATIONS simulations) {
  return new font_face(std::move(face), simulations);
}

face_data* face_of(IDWriteFontFace* face) {
  auto* f = dynamic_cast<font_face*>(face);
  return f ? f->face.get() : nullptr;
}

}  // namespace sys::dwrite
