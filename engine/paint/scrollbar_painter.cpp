#include "paint/scrollbar_painter.h"
#include <algorithm>
#include "dom/document.h"
#include "dom/element_state.h"
#include "graphics/resolution.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "style/sheets/master_style.h"
#include "style/sheets/style_bag.h"

namespace html {

namespace {

const char16_t* const part_names[SB_PART_COUNT] = {u"base",      u"next",      u"prev",  u"slider",
                                                   u"prev-page", u"next-page", u"corner"};

const style* style_at(const scrollbar* sb, int32_t part) {
  return static_cast<const style*>(sb->part_style(part));
}

int32_t px_or_unset(view* v, element* el, const length_triple& l, int32_t reference, bool horizontal) {
  if (l.is_undefined()) return SCROLLBAR_UNSET;
  return to_px(v, el, l, {reference, reference}, horizontal);
}

// A span [a, b) along the bar's axis, across its whole thickness.
gool::rect span(const scrollbar* sb, const gool::rect& r, int32_t a, int32_t b) {
  return sb->vertical ? gool::rect(r.left, r.top + a, r.right, r.top + b)
                      : gool::rect(r.left + a, r.top, r.left + b, r.bottom);
}

void paint_part(const scrollbar* sb, view* v, gool::graphics* g, element* el, int32_t part,
                const gool::rect& r) {
  if (r.empty()) return;
  if (const style* s = style_at(sb, part)) paint_styled_part(*s, v, g, r, el);
}

// Light or dark: the first background colour up the ancestors.
bool dark_background(view* v, element* el) {
  for (element* e = el; e; e = e->parent_element()) {
    if (!e->layout) continue;
    uint64_t c = style_of(v, e).background_color;
    if (!color_present(c)) continue;
    gool::argb a = gool::color_to_argb(tool::color(c));
    return (77 * a.red + 151 * a.green + 28 * a.blue) / 256 < 128;
  }
  return false;
}

}  // namespace

void scrollbar_part_styler::resolve_styles(view* v, element* el, scrollbar* sb) {
  const style& es = style_of(v, el);
  tool::string name = sb->vertical ? es.vertical_scrollbar : es.horizontal_scrollbar;
  if (name.is_empty()) name = tool::string(sb->vertical ? "std-v-scrollbar" : "std-h-scrollbar");
  element* doc = el->get_document();
  tool::handle<style_bag> set = get_style_set(tool::type_cast<document>(doc), name);
  if (!set) return;
  bool enabled = sb->enabled();
  if (name == sb->style_set_name && enabled == sb->styled_enabled && sb->pressed == sb->styled_pressed &&
      sb->hover_part == sb->styled_hover_part)
    return;
  sb->style_set_name = name;
  sb->styled_enabled = enabled;
  sb->styled_pressed = sb->pressed;
  sb->styled_hover_part = sb->hover_part;
  static const int32_t order[SB_PART_COUNT] = {SB_BASE,      SB_PREV, SB_PREV_PAGE, SB_SLIDER,
                                               SB_NEXT_PAGE, SB_NEXT, SB_CORNER};
  for (int32_t part : order) {
    tool::handle<style> s =
        set->style_for_class(tool::ustring(part_names[part]), sb->part_state_bits(part), el);
    if (s) sb->set_part_style(part, s.ptr());
  }
}

void scrollbar_part_styler::part_metrics(view* v, element* el, tool::resource* part_style, int32_t reference,
                                         scrollbar_part_metrics& out) {
  const style& s = *static_cast<const style*>(part_style);
  out.width = px_or_unset(v, el, s.width, reference, true);
  out.height = px_or_unset(v, el, s.height, reference, false);
  out.min_width = px_or_unset(v, el, s.min_width, reference, true);
  out.min_height = px_or_unset(v, el, s.min_height, reference, false);
  for (int side = 0; side < 4; ++side)
    out.margins[side] = s.margin[size_t(side)].is_undefined()
                            ? 0
                            : to_px(v, el, s.margin[size_t(side)], {reference, reference}, side % 2 == 0);
  out.hidden = s.display == DISPLAY_NONE || s.display == INHERIT_VALUE || s.visibility == VISIBILITY_NONE;
}

int32_t scrollbar_part_styler::system_metric(view*, int index) {
  return gool::default_resolution_provider().keyword_length(index);
}

void install_scrollbar_painting() {
  static scrollbar_part_styler styler;
  install_scrollbar_styler(&styler);
}

void draw_scrollbar(scrollbar* sb, view* v, gool::graphics* g, element* el, const gool::rect& r,
                    const gool::rect& corner) {
  int32_t len = sb->length();
  paint_part(sb, v, g, el, SB_PREV, span(sb, r, sb->prev_offset, sb->prev_offset + sb->prev_len));
  gool::rect track = span(sb, r, sb->prev_len, len - sb->next_len);
  if (sb->slider_length == 0 || !sb->enabled()) {
    paint_part(sb, v, g, el, SB_BASE, track);
  } else {
    int32_t s0 = sb->slider_offset, s1 = sb->slider_offset + sb->slider_length;
    paint_part(sb, v, g, el, SB_PREV_PAGE, span(sb, r, sb->prev_len, s0) & track);
    paint_part(sb, v, g, el, SB_SLIDER, span(sb, r, s0, s1) & track);
    paint_part(sb, v, g, el, SB_NEXT_PAGE, span(sb, r, s1, len - sb->next_len) & track);
  }
  paint_part(sb, v, g, el, SB_NEXT, span(sb, r, len - sb->next_len, len));
  if (!corner.empty()) paint_part(sb, v, g, el, SB_CORNER, corner);
}

void draw_scrollbar_indicator(scrollbar_indicator* sb, view* v, gool::graphics* g, element* el,
                              const gool::rect& r) {
  if (sb->slider_length == 0 || (sb->level == 0 && !(el->state & state_bits::HOVER))) return;
  int32_t dpi = v ? (sb->vertical ? v->resolution().x : v->resolution().y) : 96;
  int32_t w = scrollbar_indicator::default_thin_width(dpi);
  scrollbar_part_metrics m;
  if (sb->part_metrics(v, el, SB_BASE, m, sb->vertical ? el->layout->width : el->layout->height)) {
    int32_t set = sb->vertical ? m.min_width : m.min_height;
    if (set != SCROLLBAR_UNSET) w = set;
  }
  gool::rect s = span(sb, r, sb->slider_offset, sb->slider_offset + sb->slider_length);
  int64_t level = sb->level;
  if (sb->vertical) {
    int64_t grow = (int64_t(r.width()) - w + 1) * level / 10 + w;
    if (sb->at_start)
      s.right = int32_t(std::min<int64_t>(r.right, r.left + grow));
    else
      s.left = int32_t(std::max<int64_t>(r.left, r.right - grow));
  } else {
    int64_t grow = (int64_t(r.height()) - w + 1) * level / 10 + w;
    s.top = int32_t(std::max<int64_t>(r.top, r.bottom - grow));
  }
  s = s & r;
  if (s.empty()) return;
  if (const style* st = style_at(sb, SB_SLIDER)) {
    scrollbar_part_metrics sm;
    sb->part_metrics(v, el, SB_SLIDER, sm, 0);
    gool::rect in(s.left + sm.margins[0], s.top + sm.margins[1], s.right - sm.margins[2],
                  s.bottom - sm.margins[3]);
    if (!in.empty()) paint_styled_part(*st, v, g, in, el);
    return;
  }
  bool dark = dark_background(v, el);
  uint8_t c = dark ? 255 : 0;
  int32_t track_alpha = (dark ? 43 : 22) * sb->level / 10;
  if (track_alpha > 0) g->fill_rect_color(gool::argb(c, c, c, uint8_t(track_alpha)), r);
  bool hot = sb->hover_part == SB_SLIDER;
  uint8_t alpha = dark ? (hot ? 248 : 128) : (hot ? 128 : 64);
  gool::rect inner(s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  if (!inner.empty()) g->fill_rect_color(gool::argb(c, c, c, alpha), inner);
}

void draw_scrollbars(element* el, view* v, gool::graphics* g, gool::point at) {
  if (!el->layout) return;
  layout_data& d = *el->layout;
  tool::handle<scrollbar> vb = d.vertical_scrollbar, hb = d.horizontal_scrollbar;
  if (!vb && !hb) return;
  if (!d.scrollbars_laid_out) scrollbars_layout(v, el);
  auto placed = [&](const scrollbar* sb) { return sb->get_rect().offset(at); };
  gool::rect corner;
  if (vb && hb && !vb->is_overlay() && !hb->is_overlay()) {
    gool::rect a = placed(vb), b = placed(hb);
    corner = gool::rect(a.left, b.top, a.right, b.bottom);
  }
  auto draw = [&](scrollbar* sb, const gool::rect& c) {
    gool::rect r = placed(sb);
    // An element narrower (lower) than its bar shows only the bar's outer part.
    if (sb->vertical && d.width < r.width()) {
      if (sb->at_start)
        r.right = r.left + std::max(d.width, 0);
      else
        r.left = r.right - std::max(d.width, 0);
    } else if (!sb->vertical && d.height < r.height()) {
      r.top = r.bottom - std::max(d.height, 0);
    }
    if (r.empty()) return;
    if (auto* ind = tool::type_cast<scrollbar_indicator>(sb))
      draw_scrollbar_indicator(ind, v, g, el, r);
    else if (sb->is_plain())
      draw_scrollbar(sb, v, g, el, r, c);
  };
  if (vb) draw(vb, corner);
  if (hb) draw(hb, gool::rect());
}

}  // namespace html
