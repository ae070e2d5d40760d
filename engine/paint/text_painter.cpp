/*
 * Paints the glyph runs of a text flow and, in a separate call, the outlines of its inline
 * elements. Each call builds a short-lived run_painter, which measures the block and picks an
 * overflow mode; the ellipsis modes cut copies of the runs, so the flow itself stays as laid out.
 * Each run then goes through paint_run, which hands embedded boxes to element_draw and otherwise
 * takes the run's style, fills its background and draws shadows, glyphs and decorations in that
 * order. Only the wave pictures outlive a call.
 */
#include "paint/text_painter.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>
#include "dom/ports/builtin_resources.h"
#include "graphics/font.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/filter.h"
#include "graphics/image/image_reader.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "paint/ports/glyph_painter.h"
#include "paint/text_shadow_painter.h"

namespace html {

namespace {

using tflow::glyph_run;
using tflow::text_flow;

// The decoded wave pictures and the copy coloured last; shared by every view, so guarded.
struct wave_images {
  // Held by draw_wave from the first look at the pictures until the tiling is done, because
  // another thread could replace the coloured copy in between.
  std::mutex lock;
  // Index 0 is the picture for 96 to 191 dpi, index 1 the one for any other resolution.
  tool::handle<gool::image> source[2];
  // Set before the load is tried, so a picture that is missing or cannot be read is not looked up
  // again for every wavy line.
  bool loaded[2] = {false, false};
  tool::handle<gool::bitmap> coloured;
  // Only compared with the present source to tell whether the coloured copy still fits; it is not
  // dereferenced.
  gool::image* coloured_from = nullptr;
  gool::argb coloured_for = gool::argb(0, 0, 0);
};
wave_images& waves() {
  static wave_images w;
  return w;
}

int32_t dpi_of(view* v) { return v ? v->resolution().y : 96; }

// Holds what one paint call needs. The style members describe the run last given to take_style, so
// runs have to be painted one after another, and the object must not outlive the flow and block it
// refers to.
class run_painter {
 public:
  run_painter(view* v, element* block, text_flow& flow, gool::graphics* g, gool::point origin,
              const selection_marks* marks)
      : v_(v),
        block_(block),
        flow_(flow),
        g_(g),
        origin_(origin),
        marks_(marks),
        block_style_(style_of(v, block)) {
    rtl_block_ = block_style_.direction == 1 || block_style_.direction == 3;
    element_boxes b = boxes_of(block, gool::point(0, 0));
    // Has to be set before the overflow test below, which compares the runs with it. The box is
    // placed at (0, 0) since only its width matters here.
    content_width_ = b.content.width();
    if (overflows_x() && clips_overflow(block_style_))
      overflow_mode_ = is_set(block_style_.text_overflow) ? block_style_.text_overflow : 0;
  }

  // Outlines of the flow's inline elements, one around each line's part of an element, and of
  // its atomic inline boxes, over the painted text.
  void paint_outlines() {
    struct fragment {
      element* el;
      int32_t line;
      gool::rect box;
    };
    // One entry for each pair of element and line. A later run of the same element on the same
    // line widens the entry, so bold text inside a link does not split the link's outline.
    std::vector<fragment> parts;
    auto add = [&](element* e, int32_t line, const gool::rect& box) {
      for (fragment& f : parts)
        if (f.el == e && f.line == line) {
          f.box.unite(box);
          return;
        }
      parts.push_back({e, line, box});
    };
    for (const glyph_run& r : flow_.glyph_runs) {
      element* owner = r.element();
      if (!owner || owner == block_ || r.glyph_count <= 0) continue;
      gool::rect box;
      element* first = owner;
      if (r.node && r.node->is_element()) {
        // An atomic inline box: its own outline, and its border box inside its inline ancestors.
        if (position_of(style_of(v_, owner)) != POSITION_STATIC) continue;
        gool::point p = owner->box_position();
        box = boxes_of(owner, gool::point(origin_.x + p.x, origin_.y + p.y)).border;
        if (has_outline(style_of(v_, owner))) paint_outline(style_of(v_, owner), v_, g_, box, owner);
        first = owner->parent_element();
      } else {
        if (!r.font) continue;
        // A right-to-left run's x is its right end: with x 100 and a width of 40 it covers 60 to
        // 100, while a left-to-right run covers 100 to 140.
        auto [x0, x1] = r.is_rtl()
                            ? std::pair<float, float>(r.x - advance_sum(r.first_glyph, r.glyph_count), r.x)
                            : std::pair<float, float>(r.x, r.x + advance_sum(r.first_glyph, r.glyph_count));
        float baseline = baseline_of(r, flow_.line(r.line));
        // The sides are rounded outwards, so glyph parts on a fraction of a pixel stay inside the
        // outline.
        box = gool::rect(int32_t(std::floor(origin_.x + x0)), int32_t(baseline) - r.font->ascent,
                         int32_t(std::ceil(origin_.x + x1)), int32_t(baseline) + r.font->descent);
      }
      // An ancestor gets this box too if it has an outline. The walk ends at the block or at the
      // first element that is not inline.
      for (element* e = first; e && e != block_; e = e->parent_element()) {
        const style& es = style_of(v_, e);
        if (es.display != DISPLAY_INLINE) break;
        if (has_outline(es)) add(e, r.line, box);
      }
    }
    // Painted only after all runs were seen, when each box has reached its full width. Outlines of
    // atomic inline boxes were already painted in the loop and so lie below these.
    for (const fragment& f : parts) paint_outline(style_of(v_, f.el), v_, g_, f.box, f.el);
  }

  void paint_runs() {
    int n = flow_.glyph_runs.length();
    // With selection marks the runs are painted in full: the marks are glyph indices, and no
    // ellipsis hides a part of the text being edited.
    if (marks_ || overflow_mode_ == 0) {
      // A right-to-left block is painted from the last run to the first; with 3 runs the order is
      // 2, 1, 0.
      for (int i = 0; i < n; ++i) paint_run(flow_.glyph_runs[rtl_block_ ? n - 1 - i : i]);
      return;
    }
    tool::slice<glyph_run> runs(flow_.glyph_runs.head(), size_t(n));
    // A path without any separator falls through to the plain ellipsis.
    if (overflow_mode_ == 2 && paint_with_path_ellipsis(runs)) return;
    if (rtl_block_)
      paint_with_rtl_ellipsis(runs);
    else
      paint_with_end_ellipsis(runs, float(content_width_));
  }

 private:
  view* v_;
  element* block_;
  text_flow& flow_;
  gool::graphics* g_;
  gool::point origin_;
  const selection_marks* marks_;
  const style& block_style_;
  // The style the colour members were taken from, compared by address to save work when
  // neighbouring runs share it.
  const style* current_ = nullptr;
  gool::argb text_color_ = gool::argb(0, 0, 0);
  uint64_t run_background_ = COLOR_UNDEFINED;
  bool rtl_block_ = false;
  int32_t content_width_ = 0;
  // Stays 0, meaning no ellipsis, unless the text overflows and the block clips it. 2 tries the
  // path form first; other values go straight to the plain ellipsis.
  int32_t overflow_mode_ = 0;

  float advance(int g) const {
    // Advances adjusted for the line win over the flow's own ones when there are any, so every
    // width measured here agrees with the pen positions used for drawing.
    return flow_.line_advances.length() ? flow_.line_advance(g) : flow_.advance(g);
  }
  float advance_sum(int first, int count) const {
    float w = 0;
    for (int g = first; g < first + count; ++g) w += advance(g);
    return w;
  }

  bool overflows_x() const {
    for (const glyph_run& r : flow_.glyph_runs)
      if (r.x + advance_sum(r.first_glyph, r.glyph_count) > float(content_width_) + 0.5f) return true;
    return false;
  }

  // The text of an inline element that is not visible, or that sits in one, takes its room but is
  // not drawn.
  bool run_hidden(const glyph_run& r) const {
    for (element* e = r.element(); e && e != block_; e = e->parent_ptr()) {
      const style& es = style_of(v_, e);
      if (is_set(es.visibility) && es.visibility != 0) return true;
      // An element with another display ends the walk, so the visibility of anything above it is
      // not asked. An element whose display is unset does not end it.
      if (is_set(es.display) && es.display != DISPLAY_INLINE) break;
    }
    return false;
  }

  const style& run_style(const glyph_run& r) const {
    // A style set on the run itself comes before its element's, and the block stands in when the
    // run has no element.
    if (r.style) return *r.style;
    return style_of(v_, r.element() ? r.element() : block_);
  }

  // The nearest inline element's background between the run's node and the block. The walk goes
  // up the document's parents: the text flow makes its block the layout parent of every node in
  // its lines, nested inline elements included.
  uint64_t run_background_color(const glyph_run& r, const style& s) const {
    // Text directly in the block gets no fill of its own from the block's background colour.
    if (color_present(s.background_color) && r.element() != block_) return s.background_color;
    for (element* e = r.element(); e && e != block_; e = e->parent_ptr()) {
      const style& es = style_of(v_, e);
      if (es.display != DISPLAY_INLINE) break;
      if (color_present(es.background_color)) return es.background_color;
    }
    return COLOR_UNDEFINED;
  }

  // Sets the text colour and the run background that fill_run_background, draw_run_text and
  // draw_ellipsis read, so it must come before them for each run.
  void take_style(const glyph_run& r) {
    const style& s = run_style(r);
    if (&s == current_) return;
    current_ = &s;
    // A colour given to the whole flow (script text drawn in a colour) wins over the style's.
    text_color_ = flow_.default_color != COLOR_UNDEFINED && !(flow_.default_color >> 63)
                      ? gool::color_to_argb(tool::color(flow_.default_color))
                      : color_or_text(s, s.color);
    run_background_ = run_background_color(r, s);
  }

  float baseline_of(const glyph_run& r, const tflow::text_line& line) const {
    int32_t ascent = r.font ? r.font->ascent : 0, descent = r.font ? r.font->descent : 0;
    int32_t gofs = line.baseline;
    switch (r.vertical_align) {
      case 1:
      case 7:
        gofs = ascent;
        break;
      case 2:
        gofs = ascent + (line.height - descent - ascent) / 2;
        break;
      case 3:
      case 8:
        gofs = line.height - descent;
        break;
      case 0:
      case 4:
      case 5:
      case 6:
        gofs = line.baseline;
        break;
      default:
        gofs = 0;
        break;
    }
    return float(origin_.y + line.top + gofs);
  }

  void fill_run_background(const glyph_run& r, int first, int count, float x, float baseline) {
    if (!color_present(run_background_) || !r.font) return;
    float w = advance_sum(first, count);
    // The pen is at the right end of a right-to-left run, so the fill reaches leftwards from it.
    // Its height follows the font, not the line.
    float left = r.is_rtl() ? x - w : x, right = r.is_rtl() ? x : x + w;
    gool::rect rc(int32_t(left), int32_t(baseline) - r.font->ascent, int32_t(right),
                  int32_t(baseline) + r.font->descent);
    g_->fill_rect_color(gool::color_to_argb(tool::color(run_background_)), rc);
  }

  void draw_glyphs(const glyph_run& r, int first, int count, float x, float baseline, gool::argb c) {
    // A range that leaves the glyph array is dropped as a whole, because the span below hands out
    // raw pointers into it.
    if (count <= 0 || first < 0 || first + count > flow_.glyph_ids.length()) return;
    glyph_painter* gp = installed_glyph_painter();
    if (!gp || !r.font) return;
    // The glyph arrays keep logical order; a right-to-left run's pen starts at its right end.
    std::vector<float> adv(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) adv[size_t(i)] = advance(first + i);
    glyph_span span;
    span.font = r.font;
    span.glyphs = flow_.glyph_ids.head() + first;
    span.advances = adv.data();
    // Offsets come in pairs, two numbers for each glyph. For first 3 and count 2 the array needs
    // at least 10 entries and the span starts at entry 6; a shorter array means no offsets.
    span.offsets =
        flow_.glyph_offsets.length() >= 2 * (first + count) ? flow_.glyph_offsets.head() + 2 * first : nullptr;
    span.count = uint32_t(count);
    span.bidi_level = r.bidi_level;
    gp->draw_glyphs(g_, span, gool::pointf(x, baseline), c);
  }

  void draw_run_text(const glyph_run& r, int first, int count, float x, float baseline, gool::argb c) {
    // Shadows are drawn before the text so that they lie under it. The callback draws glyphs only,
    // so decorations cast no shadow.
    if (current_ && has_text_shadow(*current_) && r.font) {
      float w = advance_sum(first, count);
      gool::rectf box(r.is_rtl() ? x - w : x, baseline - float(r.font->ascent), r.is_rtl() ? x : x + w,
                      baseline + float(r.font->descent));
      paint_text_shadows(
          *current_, v_, r.element() ? r.element() : block_, g_, box,
          [&](gool::pointf d, gool::argb sc) { draw_glyphs(r, first, count, x + d.x, baseline + d.y, sc); });
    }
    draw_glyphs(r, first, count, x, baseline, c);
    if (current_ && is_set(current_->text_decoration_line) && current_->text_decoration_line != 0)
      draw_run_decorations(r, first, count, x, baseline, c);
  }

  // Draws the lines of the run's style, then those of its element and ancestors, since a
  // decoration set on an outer element also runs through the text inside it.
  void draw_run_decorations(const glyph_run& r, int first, int count, float x, float baseline, gool::argb c) {
    float w = advance_sum(first, count);
    int32_t left = int32_t(r.is_rtl() ? x - w : x), right = int32_t(r.is_rtl() ? x : x + w);
    int32_t ascent = r.font ? r.font->ascent : 0;
    float size = r.font ? r.font->size : 16;
    const style* s = current_;
    element* e = r.element() ? r.element() : block_;
    int guard = 0;
    // Ends at the first style without a decoration; the counter bounds the walk at 64 rounds.
    while (s && is_set(s->text_decoration_line) && s->text_decoration_line != 0 && guard++ < 64) {
      const length_triple& tl = s->text_decoration_thickness;
      // An unset thickness, or one in these units, is taken from the font size: 16 gives ceil(16 /
      // 15) = 2 pixels. Other units are converted for the element whose line is being drawn.
      bool relative = tl.is_undefined() || tl.unit() == tool::keyword || tl.unit() == tool::flex ||
                      tl.unit() == tool::percent || tl.unit() == tool::vw || tl.unit() == tool::vh ||
                      tl.unit() == tool::vmin || tl.unit() == tool::vmax;
      int32_t t = relative ? int32_t(std::ceil(size / 15)) : to_px(v_, e, tl, {}, false);
      t = std::clamp(t, 1, 1 << 12);
      // With the baseline at 100, an ascent of 12 and a thickness of 2, the underline covers 102
      // to 104, the line-through 96 to 98 and the overline 88 to 90.
      int32_t b = int32_t(baseline);
      if (s->text_decoration_line & 1)
        draw_decoration_line(*s, gool::rect(left, b + t, right, b + 2 * t), t, c);
      if (s->text_decoration_line & 4) {
        int32_t top = b - ascent / 3;
        draw_decoration_line(*s, gool::rect(left, top, right, top + t), t, c);
      }
      if (s->text_decoration_line & 2) {
        int32_t top = b - ascent;
        draw_decoration_line(*s, gool::rect(left, top, right, top + t), t, c);
      }
      // Then the ancestors' decorations, up to the first style without any.
      const style* used = &style_of(v_, e);
      // The run's style can differ from its element's. In that case the element's own style comes
      // next, with e unchanged; once s is the style of e, the walk moves on to the parent.
      if (used == s) {
        e = e->parent_element();
        if (!e) break;
        s = &style_of(v_, e);
      } else {
        s = used;
      }
    }
  }

  void draw_decoration_line(const style& s, gool::rect rc, int32_t t, gool::argb text) {
    // A marker in place of a real colour means the line takes the colour of the text.
    gool::argb c = color_is_marker(s.text_decoration_color)
                       ? text
                       : gool::color_to_argb(tool::color(s.text_decoration_color));
    if (c.alpha == 0 || rc.empty()) return;
    int32_t kind = is_set(s.text_decoration_style) ? s.text_decoration_style : 0;
    int32_t dash = 0, period = 0;
    if (kind == 0 || kind == 1) {
      g_->fill_rect_color(c, rc);
    } else if (decoration_dash(kind, t, dash, period)) {
      g_->draw_styled_hline(rc, c, dash, period, 0);
    } else if (kind == 4) {
      draw_wave(rc, c);
    }
  }

  void draw_wave(gool::rect rc, gool::argb c) {
    wave_images& w = waves();
    std::lock_guard<std::mutex> hold(w.lock);
    // Integer division makes 96 to 191 dpi give 1, so 144 dpi still uses the first picture, while
    // 72 and 192 use the second.
    int k = dpi_of(v_) / 96 == 1 ? 0 : 1;
    if (!w.loaded[k]) {
      w.loaded[k] = true;
      tool::bytes data = builtin_resource(tool::wchars(wave_image_name(k == 0 ? 96 : 192)));
      if (data.length) w.source[k] = gool::load_image_from_bytes(data, tool::string("wave.png"), nullptr);
    }
    gool::image* src = w.source[k];
    if (!src || !src->is_bitmap()) return;
    // One coloured copy is kept. It is made again when the picture or the colour changes, so wavy
    // lines in alternating colours recolour it each time.
    if (w.coloured_from != src || !(w.coloured_for == c) || !w.coloured) {
      // The filter works on a copy, which leaves the decoded source uncoloured for the next
      // colour.
      w.coloured = new gool::bitmap(*static_cast<gool::bitmap*>(src));
      gool::image_filter_colorize(c).apply(w.coloured);
      w.coloured_from = src;
      w.coloured_for = c;
    }
    gool::size sz = w.coloured->size();
    if (sz.x <= 0 || sz.y <= 0) return;
    // The band takes the height of the picture, whatever thickness the decoration has.
    rc.bottom = rc.top + sz.y;
    // The phase depends on the surface x alone, so the waves of adjoining runs follow one grid.
    // The second modulo keeps it from being negative: with a picture 8 wide, left 21 gives 5 and
    // left -5 gives 3.
    int32_t m = ((rc.left % sz.x) + sz.x) % sz.x;
    g_->tile_image(w.coloured, rc, gool::point(sz.x - m, 0));
  }

  bool selection_overlaps(uint32_t start, uint32_t end, const glyph_run& r) const {
    // A selection that ends exactly where the run starts also counts. For a run starting at glyph
    // 10 and marks 5 to 10, the selected part is then empty and the whole run is drawn as its
    // unselected rest.
    return start < end && start < uint32_t(r.first_glyph + r.glyph_count) && end >= uint32_t(r.first_glyph);
  }

  // Draws up to three pieces from one moving pen: before, inside and after the selection. A run of
  // glyphs 10 to 19 with marks 13 to 16 splits into 3, 3 and 4 glyphs.
  void paint_run_selected_part(const glyph_run& r, float x, float baseline, int32_t top, int32_t bottom) {
    int first = r.first_glyph, end = r.first_glyph + r.glyph_count;
    int s0 = std::max(int(marks_->start), first), s1 = std::min(int(marks_->end), end);
    float pen = x;
    // Moves the pen past a drawn piece, to the left in a right-to-left run.
    auto advance_pen = [&](float w) { pen += r.is_rtl() ? -w : w; };
    if (s0 > first) {
      draw_run_text(r, first, s0 - first, pen, baseline, text_color_);
      advance_pen(advance_sum(first, s0 - first));
    }
    if (s1 > s0) {
      float w = advance_sum(s0, s1 - s0);
      float l = r.is_rtl() ? pen - w : pen, rr = r.is_rtl() ? pen : pen + w;
      // The selection fills the full height of the line, unlike a run background, and goes under
      // the selected glyphs.
      g_->fill_rect_color(marks_->background, gool::rect(int32_t(l), top, int32_t(rr), bottom));
      draw_run_text(r, s0, s1 - s0, pen, baseline, marks_->text.alpha ? marks_->text : text_color_);
      advance_pen(w);
    }
    if (end > s1 && s1 >= first) draw_run_text(r, s1, end - s1, pen, baseline, text_color_);
  }

  void paint_run(const glyph_run& r) {
    if (r.glyph_count <= 0) return;
    const tflow::text_line& line = flow_.line(r.line);
    float x = float(origin_.x) + r.x;
    // An embedded box paints itself at its place relative to the flow's origin. Positioned ones
    // are not drawn with the lines.
    if (element* e = r.inline_element(v_)) {
      if (position_of(style_of(v_, e)) != POSITION_STATIC) return;
      gool::point p = e->box_position();
      element_draw(e, v_, g_, gool::point(origin_.x + p.x, origin_.y + p.y), true);
      return;
    }
    // The index is tested before the glyph is read. A run without a node, or one starting with
    // glyph 0, draws nothing.
    if (!r.node || r.first_glyph >= flow_.glyph_ids.length() || flow_.glyph_ids[r.first_glyph] == 0) return;
    if (run_hidden(r)) return;
    take_style(r);
    float baseline = baseline_of(r, line);
    int32_t top = origin_.y + line.top, bottom = origin_.y + line.top + line.height;
    // A print view drawing one page's band leaves out the lines that are not wholly on it.
    if (v_ && !v_->draws_text_line(line.page, float(top), float(bottom))) return;
    if (marks_ && selection_overlaps(marks_->start, marks_->end, r)) {
      fill_run_background(r, r.first_glyph, r.glyph_count, x, baseline);
      paint_run_selected_part(r, x, baseline, top, bottom);
      return;
    }
    fill_run_background(r, r.first_glyph, r.glyph_count, x, baseline);
    draw_run_text(r, r.first_glyph, r.glyph_count, x, baseline, text_color_);
  }

  static gool::font* first_font(tool::slice<glyph_run> runs) {
    for (const glyph_run& r : runs)
      if (r.font) return r.font;
    return nullptr;
  }
  static float ellipsis_reserve(tool::slice<glyph_run> runs) {
    gool::font* f = first_font(runs);
    // Room kept for the ellipsis, estimated from the font size: 17 for a size of 20, and 13.6 when
    // no run has a font.
    return 0.85f * (f ? f->size : 16.f);
  }

  // Left-to-right lines without a line limit: the runs that fit in `avail` (from the content's
  // left), the crossing run cut at a glyph, then the ellipsis character in the run's font.
  void paint_with_end_ellipsis(tool::slice<glyph_run> runs, float avail) {
    float reserve = ellipsis_reserve(runs), limit = avail - reserve;
    int cut = -1, whole = int(runs.length);
    // Goes back from the last run to find the first one that does not end before the limit. With
    // avail 200, a reserve of 17 and runs ending at 80, 150 and 230, the limit is 183, so runs 0
    // and 1 stay whole and run 2 is cut.
    for (int i = int(runs.length); i-- > 0;) {
      if (limit > runs[i].extent(flow_).second) break;
      cut = i;
      whole = i;
    }
    for (int i = 0; i < whole; ++i) paint_run(runs[i]);
    if (cut < 0) return;
    // A copy is cut, because the flow's runs are needed unchanged for the next paint.
    glyph_run c = runs[cut];
    float end_x = c.truncate_at(flow_, limit, whole == 0);
    paint_run(c);
    draw_ellipsis(c, float(origin_.x) + end_x, false);
  }

  // Right-to-left blocks: the runs at the right that keep clear of the reserve at the left edge, the
  // crossing run cut at a glyph, the ellipsis left of the cut.
  void paint_with_rtl_ellipsis(tool::slice<glyph_run> runs) {
    float reserve = ellipsis_reserve(runs);
    int cut = -1, first_whole = int(runs.length);
    // Goes from the last run towards the first while their left edges keep clear of the reserve.
    // With a reserve of 17 and left edges at -50, 40 and 120, runs 1 and 2 stay whole and run 0 is
    // cut.
    for (int i = int(runs.length); i-- > 0;) {
      if (runs[i].extent(flow_).first < reserve) {
        cut = i;
        break;
      }
      first_whole = i;
    }
    for (int i = first_whole; i < int(runs.length); ++i) paint_run(runs[i]);
    if (cut < 0) return;
    glyph_run c = runs[cut];
    bool keep_one = first_whole == int(runs.length);
    if (c.is_rtl()) {
      float end_x = c.truncate_at(flow_, reserve, keep_one);
      paint_run(c);
      draw_ellipsis(c, float(origin_.x) + end_x, true);
      return;
    }
    // A left-to-right run keeps its start and moves right by what was cut from its end.
    float right = c.extent(flow_).second;
    // For a run from 10 to 90 and a reserve of 17 the limit is 73. If the cut ends at 70, the run
    // moves right by 20 and covers 30 to 90, with the ellipsis to the left of 30.
    float end_x = c.truncate_at(flow_, right - reserve, keep_one);
    c.x += right - end_x;
    paint_run(c);
    draw_ellipsis(c, float(origin_.x) + c.x, true);
  }

  // A path keeps its last part (from the last slash, else the last backslash) at the right edge; the
  // ellipsis goes into the part before it. False when no run holds a separator.
  bool paint_with_path_ellipsis(tool::slice<glyph_run> runs) {
    gool::font* f = first_font(runs);
    if (!f) return false;
    uint16_t separators[2] = {f->glyph_index(u'/'), f->glyph_index(u'\\')};
    int run = -1, at = -1;
    // Runs are searched from the last one back, and the first that holds either separator decides.
    // Inside a run a slash is preferred, even if a backslash comes after it.
    for (int i = int(runs.length); i-- > 0 && run < 0;) {
      const glyph_run& r = runs[i];
      for (uint16_t sep : separators) {
        // Index 0 means the font has no glyph for this separator.
        if (!sep) continue;
        for (int g = r.glyph_count; g-- > 0;)
          if (r.first_glyph + g < flow_.glyph_ids.length() && flow_.glyph_ids[r.first_glyph + g] == sep) {
            run = i, at = g;
            break;
          }
        if (run >= 0) break;
      }
    }
    if (run < 0) return false;
    // The run with the separator goes into both lists and is then divided. With 12 glyphs from
    // index 30 and the separator at 7, the head keeps glyphs 30 to 36 and the tail takes 37 to 41,
    // separator included.
    std::vector<glyph_run> head(runs.start, runs.start + run + 1),
        tail(runs.start + run, runs.start + runs.length);
    head.back().glyph_count = at;
    tail.front().first_glyph += at;
    tail.front().glyph_count -= at;
    float s = 0;
    for (const glyph_run& r : tail) s += advance_sum(r.first_glyph, r.glyph_count);
    s = std::floor(s + 0.5f);
    // The head gets what the tail leaves: with a content width of 200 and a tail of 60, it has to
    // end, ellipsis included, within 140, where the tail then starts.
    paint_with_end_ellipsis(tool::slice<glyph_run>(head.data(), head.size()), float(content_width_) - s);
    float x = float(content_width_) - s;
    for (glyph_run& r : tail) {
      r.x = x;
      paint_run(r);
      x += advance_sum(r.first_glyph, r.glyph_count);
    }
    return true;
  }

  // The ellipsis character at x on the run's baseline; `before` puts it left of x.
  void draw_ellipsis(const glyph_run& c, float x, bool before) {
    if (!c.font) return;
    uint16_t id = c.font->glyph_index(0x2026);
    float adv = 0, adv_h = 0;
    // A font without the ellipsis character, or without metrics for it, draws none.
    if (!id || !c.font->glyph_metrics(id, c.font->size, adv, adv_h)) return;
    glyph_painter* gp = installed_glyph_painter();
    if (!gp) return;
    // Needed although the cut run was just passed to paint_run, which returns before taking the
    // style if no glyphs were left in it.
    take_style(c);
    glyph_span span;
    span.font = c.font;
    span.glyphs = &id;
    span.advances = &adv;
    span.count = 1;
    gp->draw_glyphs(g_, span, gool::pointf(before ? x - adv : x, baseline_of(c, flow_.line(c.line))),
                    text_color_);
  }
};

}  // namespace

// Uses the same painter without selection marks; call it after paint_text_lines so that the
// outlines lie over the text.
void paint_inline_outlines(view* v, element* block, tflow::text_flow& flow, gool::graphics* g,
                           gool::point origin) {
  if (!block || !g) return;
  run_painter p(v, block, flow, g, origin, nullptr);
  p.paint_outlines();
}

const char16_t* wave_image_name(int32_t dpi_y) {
  return dpi_y / 96 == 1 ? u"red-wave.png" : u"red-wave-2x.png";
}

// For n 3, style 2 gives 3 and 6, style 3 gives 6 and 12. On false both outputs are left as they
// were, and the caller must not use them.
bool decoration_dash(int32_t decoration_style, int32_t n, int32_t& dash, int32_t& period) {
  if (n <= 0) return false;
  if (decoration_style == 2) {
    dash = n, period = 2 * n;
    return true;
  }
  if (decoration_style == 3) {
    dash = 2 * n, period = 4 * n;
    return true;
  }
  return false;
}

void paint_text_lines(view* v, element* block, tflow::text_flow& flow, gool::graphics* g, gool::point origin,
                      const selection_marks* marks) {
  if (!block || !g) return;
  run_painter p(v, block, flow, g, origin, marks);
  p.paint_runs();
}

}  // namespace html
