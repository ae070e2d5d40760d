// gool::font: the font of a piece of text, made from a request (family, size in pixels, weight,
// italic flag, metrics mode) by the application of the rendering backend, which realizes it into
// platform font objects and fills its vertical metrics.
#pragma once

#include <cstdint>

#include "base/resource.h"
#include "base/string.h"

struct IDWriteFontFace;

namespace gool {

class font : public tool::resource {
 public:
  tool::ustring family;
  int32_t weight = 400;
  bool italic = false;
  float size = 0;  // em size in device pixels
  // 1: glyph metrics and placements from the font design (fractional); 0: GDI-compatible, snapped.
  int32_t design_metrics = 1;
  int32_t ascent = 0;  // pixels; 0 until the font is realized
  int32_t descent = 0;
  int32_t x_height = 0;

  font() = default;
  font(const tool::ustring& family_, float size_, int32_t weight_, bool italic_, int32_t design_metrics_)
      : family(family_), weight(weight_), italic(italic_), size(size_), design_metrics(design_metrics_) {}
  // A pooled copy of a request: the key fields, not the platform objects or metrics.
  font(const font& request)
      : tool::resource(),
        family(request.family),
        weight(request.weight),
        italic(request.italic),
        size(request.size),
        design_metrics(request.design_metrics) {}
  font& operator=(const font&) = delete;

  virtual tool::ustring family_name() const { return family; }
  virtual uint32_t hash() const = 0;
  // The pools' hash of the key fields: MurmurHash3 (seed 37) of the family's UTF-16 bytes mixed with
  // the weight, the italic flag, the bits of the size and the metrics mode.
  uint32_t pool_hash() const;
  virtual bool has_glyph(uint32_t code_point) = 0;
  virtual uint16_t glyph_index(uint32_t code_point) = 0;
  virtual bool glyph_metrics(uint16_t /*glyph*/, float /*size*/, float& /*advance_width*/,
                             float& /*advance_height*/) {
    return false;
  }
  // The realized DirectWrite face, borrowed; null when the backend's fonts have none. The GDI+
  // surfaces draw glyphs of the fonts made through DirectWrite with it.
  virtual IDWriteFontFace* dwrite_face() { return nullptr; }
  // Ascent, descent and x-height in pixels at `size` (the font's own size when 0).
  virtual void metrics(int32_t& ascent_, int32_t& descent_, int32_t& x_height_, float /*size*/ = 0) {
    ascent_ = ascent;
    descent_ = descent;
    x_height_ = x_height;
  }

  // Pool key: family (case-sensitive), weight, italic flag, size and metrics mode.
  bool same_key(const font& other) const {
    return family == other.family && weight == other.weight && italic == other.italic && size == other.size &&
           design_metrics == other.design_metrics;
  }
};

}  // namespace gool
