/*
 * Turns an element's inline content into an analysed text flow once, then measures that flow for
 * intrinsic widths and breaks it into lines at a given width. Both width methods go through
 * ensure_flow first and give up while the flow is still being built, so a nested call cannot
 * measure half-filled arrays. Sizes and insets are read from and written to the element's layout
 * data, where a later pass finds them and can skip its work.
 */
#include "layout/text/text_block.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "layout/ports/text_analysis.h"
#include "layout/text/line_breaking.h"

namespace html {

using tflow::text_flow;

const text_block* text_block::instance() {
  static const text_block c;
  return &c;
}

text_flow* text_block::ensure_flow(element* el, view* v) {
  text_flow* f = tool::type_cast<text_flow>(el->layout.ptr());
  // A flow with `building` set is returned as it is, so callers have to test that flag before they
  // use the arrays.
  if (!f || f->valid || f->building) return f;
  tool::handle<layout_data> hold(f);
  f->building = 1;
  f->text.clear();
  f->runs.clear();
  f->break_flags.clear();
  if (tflow::text_analysis* a = tflow::installed_text_analysis()) {
    if (!a->analyse_text_flow(v, el, *f)) {
      f->building = 0;
      f->reset();
      f->building = 1;
    }
  }
  // Characters with marks (spelling and other highlights) take their element's style for them.
  for (auto& r : f->runs)
    if (r.marks && !r.style)
      if (element* owner = r.element()) {
        tool::handle<style_port> ms = owner->style_for_marks(v, uint16_t(r.marks));
        r.style = tool::type_cast<style>(ms.ptr());
      }
  // Spacing only where some style asks for it.
  bool spacing = false;
  for (const auto& r : f->runs)
    if (!tflow::run_style(v, r).letter_spacing.is_undefined()) spacing = true;
  if (spacing) tflow::apply_letter_spacing(*f, v, el);
  // Set even when the analysis failed and the flow was reset, so the failure is not retried on
  // each call.
  f->valid = 1;
  f->building = 0;
  return f;
}

void text_block::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  text_flow* f = ensure_flow(el, v);
  layout_data& d = *el->layout;
  if (!f || f->building) return;
  const style& st = style_of(v, el);
  if (box_sizing(st, true) >= 1 || box_sizing(st, false) >= 1) {
    element* lp = el->layout_parent_ptr();
    layout_size base = lp ? layout_size{lp->layout->width, lp->layout->height} : layout_size{d.width, d.height};
    el->resolve_horizontal_insets(v, base);
    el->resolve_vertical_insets(v, base);
  }
  tflow::intrinsic_pair p = tflow::intrinsic_widths(*f, v, el);
  // Summed in 64 bits and brought back through sat, so large insets cannot wrap the 32-bit widths.
  int64_t in = int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2];
  d.min_width = sat(p.min_content + in);
  d.max_width = sat(p.max_content + in);
}

int32_t text_block::layout_width(view* v, element* el, int32_t w) const {
  tool::handle<element> hold(el);
  text_flow* f = ensure_flow(el, v);
  layout_data& d = *el->layout;
  if (!f || f->building) return 0;
  w = std::max(w, 0);
  d.width = w;
  gool::rect in = inner_box(v, el);
  int32_t iw = std::max(in.width(), 0);
  // Lines depend on the inner width alone: if it still equals the last pass's and lines exist, the
  // stored height stands.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == iw && !f->lines.is_empty())
    return d.min_height;
  d.box_width = iw;
  if (!defined(d.min_width)) el->calc_intrinsic_widths(v);
  if (is_floats_root(v, el))
    if (auto* c = static_cast<floats_context*>(d.floats.ptr())) c->reset();
  int32_t h = tflow::layout_lines(*f, v, el);
  // A float may reach below the text. With its bottom at 99 and lower insets of 6 and 4, the
  // height is at least 99 + 1 + 10 = 110.
  if (is_floats_root(v, el))
    if (auto* c = static_cast<floats_context*>(d.floats.ptr()))
      h = std::max(h, sat(int64_t(c->bottom(v)) + 1 + d.insets_a[3] + d.insets_b[3]));
  float right = 0;
  for (const auto& g : f->glyph_runs) right = std::max(right, g.extent(*f).second);
  d.min_height = d.max_height = h;
  d.scroll_height = h;
  // The scroll extent is the content's: the intrinsic width counts the inner insets, the scroll
  // metrics add them again.
  int64_t inner = int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2];
  d.scroll_width = std::max(sat(int64_t(val(d.min_width)) - inner), tflow::whole_px(right));
  return h;
}

int32_t text_block::layout_height(view* v, element* el, int32_t height) const {
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  int32_t ch = el->client_box(v).height();
  // Content is realigned only when the client height differs from the one last aligned for.
  if (ch != d.box_height) {
    d.box_height = ch;
    el->align_content_vertically(v);
  }
  return d.width;
}

}  // namespace html
