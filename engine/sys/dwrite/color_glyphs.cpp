// Colour-glyph translation (see color_glyphs.h).
#include "sys/dwrite/color_glyphs.h"

#include <hb-ot.h>
#include <hb.h>

#include <vector>

#include "sys/dwrite/font_store.h"
#include "sys/ole/unknown.h"

namespace sys::dwrite {

namespace {

// Marks a run that takes the text's own brush instead of a palette entry.
constexpr UINT16 text_brush = 0xFFFF;

// Owns the glyph arrays and the finished runs that point into them. Nothing is appended to a
// vector after construction, so a run handed out by GetCurrentRun stays valid for the enumerator's
// lifetime, even across MoveNext.
class color_runs final : public com_object<IDWriteColorGlyphRunEnumerator1> {
 public:
  // Holds indices and not pointers, because the glyph vectors still grow, and may move, while the
  // pieces are gathered.
  struct piece {
    DWRITE_GLYPH_IMAGE_FORMATS format;
    UINT16 palette_index;
    DWRITE_COLOR_F color;
    FLOAT x, y;
    size_t first, count;  // into the glyph arrays below
  };

  color_runs(const DWRITE_GLYPH_RUN& run, DWRITE_MEASURING_MODE mode, std::vector<piece> pieces,
             std::vector<UINT16> glyphs, std::vector<FLOAT> advances, std::vector<DWRITE_GLYPH_OFFSET> offsets)
      : glyphs_(std::move(glyphs)), advances_(std::move(advances)), offsets_(std::move(offsets)) {
    runs_.reserve(pieces.size());
    for (const piece& p : pieces) {
      DWRITE_COLOR_GLYPH_RUN1 r{};
      // Starts from the source run to inherit the face, em size, sideways flag and bidi level; the
      // count and the three array pointers are then replaced by this piece's slice.
      r.glyphRun = run;
      r.glyphRun.glyphCount = UINT32(p.count);
      r.glyphRun.glyphIndices = glyphs_.data() + p.first;
      r.glyphRun.glyphAdvances = advances_.data() + p.first;
      r.glyphRun.glyphOffsets = offsets_.data() + p.first;
      r.glyphRunDescription = nullptr;
      r.baselineOriginX = p.x;
      r.baselineOriginY = p.y;
      r.runColor = p.color;
      r.paletteIndex = p.palette_index;
      r.glyphImageFormat = p.format;
      r.measuringMode = mode;
      runs_.push_back(r);
    }
  }
  bool answers(REFIID iid) const override {
    return iid == IID_IDWriteColorGlyphRunEnumerator || iid == IID_IDWriteColorGlyphRunEnumerator1;
  }
  HRESULT WINAPI MoveNext(BOOL* has) override {
    if (!has) return E_INVALIDARG;
    // Stops one past the end: with two runs next_ goes 1, 2, 3 and then stays at 3, so further
    // calls keep answering FALSE and cannot wrap round.
    next_ = next_ < runs_.size() ? next_ + 1 : runs_.size() + 1;
    *has = current_valid() ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT WINAPI GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN** run) override {
    const DWRITE_COLOR_GLYPH_RUN1* r1 = nullptr;
    HRESULT hr = GetCurrentRun(&r1);
    if (run) *run = r1;
    return hr;
  }
  HRESULT WINAPI GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN1** run) override {
    if (!run) return E_INVALIDARG;
    *run = nullptr;
    if (!current_valid()) return E_NOT_VALID_STATE;
    *run = &runs_[next_ - 1];
    return S_OK;
  }

 private:
  // The Win32 error 5023 (0x139F, invalid state) in HRESULT form.
  static constexpr HRESULT E_NOT_VALID_STATE = static_cast<HRESULT>(0x8007139F);
  bool current_valid() const { return next_ >= 1 && next_ <= runs_.size(); }

  std::vector<UINT16> glyphs_;
  std::vector<FLOAT> advances_;
  std::vector<DWRITE_GLYPH_OFFSET> offsets_;
  std::vector<DWRITE_COLOR_GLYPH_RUN1> runs_;
  size_t next_ = 0;  // 1-based index of the current run; 0 before the first MoveNext
};

DWRITE_COLOR_F to_color(hb_color_t c) {
  return DWRITE_COLOR_F{hb_color_get_red(c) / 255.0f, hb_color_get_green(c) / 255.0f,
                        hb_color_get_blue(c) / 255.0f, hb_color_get_alpha(c) / 255.0f};
}

bool has_bitmap(hb_font_t* font, hb_codepoint_t glyph) {
  hb_blob_t* png = hb_ot_color_glyph_reference_png(font, glyph);
  // HarfBuzz returns an empty blob, not null, for a glyph without an image, so the length decides.
  bool has = hb_blob_get_length(png) > 0;
  hb_blob_destroy(png);
  return has;
}

}  // namespace

HRESULT translate_color_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                  DWRITE_GLYPH_IMAGE_FORMATS desired, DWRITE_MEASURING_MODE mode,
                                  UINT32 palette, IDWriteColorGlyphRunEnumerator1** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // A run of zero glyphs may leave its index array null; it passes here and ends as
  // DWRITE_E_NOCOLOR.
  if (!run || !run->fontFace || (run->glyphCount && !run->glyphIndices)) return E_INVALIDARG;
  face_data* face = face_of(run->fontFace);
  if (!face || !face->hb) return DWRITE_E_NOCOLOR;
  hb_face_t* hface = hb_font_get_face(face->hb);
  bool layers = (desired & DWRITE_GLYPH_IMAGE_FORMATS_COLR) && hb_ot_color_has_layers(hface) &&
                hb_ot_color_has_palettes(hface);
  bool bitmaps = (desired & DWRITE_GLYPH_IMAGE_FORMATS_PNG) && hb_ot_color_has_png(hface);
  if (!layers && !bitmaps) return DWRITE_E_NOCOLOR;

  std::vector<hb_color_t> colors;
  if (layers) {
    // The palette index is checked only when layers are in use; a request served by bitmaps alone
    // ignores it.
    if (palette >= hb_ot_color_palette_get_count(hface)) return E_INVALIDARG;
    // With no output array the call just returns the number of colours; the second call fills the
    // vector.
    unsigned n = hb_ot_color_palette_get_colors(hface, palette, 0, nullptr, nullptr);
    colors.resize(n);
    hb_ot_color_palette_get_colors(hface, palette, 0, &n, colors.data());
    colors.resize(n);
  }
  // A missing table comes back as an empty blob, so a non-zero length means CFF outlines. The tag
  // is four characters, hence the trailing space.
  hb_blob_t* cff = hb_face_reference_table(hface, HB_TAG('C', 'F', 'F', ' '));
  DWRITE_GLYPH_IMAGE_FORMATS outline =
      hb_blob_get_length(cff) ? DWRITE_GLYPH_IMAGE_FORMATS_CFF : DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE;
  hb_blob_destroy(cff);

  std::vector<color_runs::piece> pieces;
  std::vector<UINT16> glyphs;
  std::vector<FLOAT> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
  bool any_color = false;
  bool rtl = run->bidiLevel & 1;
  FLOAT pen = origin.x;
  // A new piece records glyphs.size() before its glyph is pushed, which makes it that glyph's
  // index. Two plain glyphs, a glyph of two layers and a plain one give pieces (first, count) of
  // (0, 2), (2, 1), (3, 1), (4, 1). A joined piece keeps the x of its first glyph.
  auto add = [&](DWRITE_GLYPH_IMAGE_FORMATS format, UINT16 index, DWRITE_COLOR_F color, UINT16 glyph,
                 FLOAT advance, DWRITE_GLYPH_OFFSET offset, FLOAT x, bool joins) {
    // Plain and bitmap glyphs that follow each other share a run; every layer is a run of its own.
    if (joins && !pieces.empty() && pieces.back().format == format && pieces.back().palette_index == index)
      ++pieces.back().count;
    else
      pieces.push_back({format, index, color, x, origin.y, glyphs.size(), 1});
    glyphs.push_back(glyph);
    advances.push_back(advance);
    offsets.push_back(offset);
  };
  const DWRITE_COLOR_F black{0, 0, 0, 1};
  for (UINT32 i = 0; i < run->glyphCount; ++i) {
    UINT16 glyph = run->glyphIndices[i];
    // Missing advances and offsets are stored as zeros, which keeps the three arrays the same
    // length and indexable by one position.
    FLOAT advance = run->glyphAdvances ? run->glyphAdvances[i] : 0;
    DWRITE_GLYPH_OFFSET offset = run->glyphOffsets ? run->glyphOffsets[i] : DWRITE_GLYPH_OFFSET{0, 0};
    unsigned count = layers ? hb_ot_color_glyph_get_layers(hface, glyph, 0, nullptr, nullptr) : 0;
    if (count > 0) {
      std::vector<hb_ot_color_layer_t> list(count);
      hb_ot_color_glyph_get_layers(hface, glyph, 0, &count, list.data());
      // Every layer gets the same pen, advance and offset, since the layers are stacked on one
      // spot; their order is the drawing order and must be kept.
      for (unsigned l = 0; l < count; ++l) {
        unsigned c = list[l].color_index;
        // An index outside the palette falls back to the text brush, as does 0xFFFF, the font's
        // own mark for the foreground colour.
        bool own = c != text_brush && c < colors.size();
        add(DWRITE_GLYPH_IMAGE_FORMATS_COLR, own ? UINT16(c) : text_brush, own ? to_color(colors[c]) : black,
            UINT16(list[l].glyph), advance, offset, pen, false);
      }
      any_color = true;
    } else if (bitmaps && has_bitmap(face->hb, glyph)) {
      add(DWRITE_GLYPH_IMAGE_FORMATS_PNG, text_brush, black, glyph, advance, offset, pen, true);
      any_color = true;
    } else {
      add(outline, text_brush, black, glyph, advance, offset, pen, true);
    }
    // Moves once per source glyph, not per layer. From x = 100 with advances 10 and 5, a
    // right-to-left run places its glyphs at 100 and 90 and leaves the pen at 85.
    pen += rtl ? -advance : advance;
  }
  // Plain pieces alone are no translation: the caller gets a null enumerator and draws the
  // original run.
  if (!any_color) return DWRITE_E_NOCOLOR;
  *out = new color_runs(*run, mode, std::move(pieces), std::move(glyphs), std::move(advances),
                        std::move(offsets));
  return S_OK;
}

}  // namespace sys::dwrite
