/*
 * Turns a computed style into a font request, fetches the font from the analysis service and
 * caches it in the style record, so later calls with that record skip the service.
 */
#include "layout/text/text_fonts.h"
#include <cmath>
#include "layout/layout_style.h"

namespace html::tflow {

font_request font_request_of(view* v, element* el, const style& s) {
  font_request r;
  r.family = s.font_family.is_empty() ? tool::ustring(u"sans-serif") : s.font_family;
  if (!s.font_size.is_undefined()) {
    int32_t px = to_px(v, el, s.font_size, {}, false);
    // A negative size keeps the request's default, and 5000 pixels becomes 4096.
    if (px >= 0) r.size = float(std::min(px, 4096));
  }
  if (is_set(s.font_weight) && s.font_weight >= 100 && s.font_weight <= 1000) r.weight = s.font_weight;
  r.italic = is_set(s.font_style) && s.font_style != 0;
  return r;
}

gool::font* font_of(view* v, element* el, const style& s) {
  if (auto* f = dynamic_cast<gool::font*>(s.font.ptr())) return f;
  text_analysis* a = installed_text_analysis();
  if (!a) return nullptr;
  tool::handle<gool::font> f = a->get_font(v, font_request_of(v, el, s));
  // The record caches the font even when shared: the font follows from the record's own fields.
  const_cast<style&>(s).font = f.ptr();
  // The raw pointer outlives the local handle because the style record now holds the font.
  return f.ptr();
}

float zero_digit_width(gool::font* f) {
  if (!f) return 0;
  float w = 0, h = 0;
  uint16_t g = f->glyph_index(u'0');
  // Failed, non-finite and negative widths all become 0, so the result is a finite number.
  if (!f->glyph_metrics(g, f->size, w, h) || !std::isfinite(w) || w < 0) return 0;
  return w;
}

}  // namespace html::tflow
