/*
 * Draws the marker of a list item beside or inside its box. paint_list_marker finds the item's
 * first line, possibly deep in nested children, and the gap next to the item, and then takes one
 * of two paths. Discs, circles and squares are drawn as shapes sized from a length, while numbers,
 * letters and single characters become text in the first line's font. The text path needs that
 * font and an installed glyph painter, and draws nothing without them.
 */
#include "paint/list_marker_painter.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "base/number_text.h"
#include "dom/attribute_names.h"
#include "graphics/font.h"
#include "layout/block_layout.h"
#include "layout/layout_style.h"
#include "layout/text/text_flow.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "paint/ports/glyph_painter.h"

namespace html {

namespace {

// The values 5 to 8 have no name here, but list_marker_text turns them into Roman numerals and
// letters. A value above TREE_LINE is itself the code of the character to show.
enum marker_type : int32_t {
  NONE = 0,
  DISC = 1,
  CIRCLE = 2,
  SQUARE = 3,
  DECIMAL = 4,
  INDEX = 9,
  TREE_LINE = 11
};

// The item's first line: its top inside the content box, height, baseline from its top, and the
// font of its first run.
struct first_line {
  int32_t top = 0, height = 0, baseline = 0;
  gool::font* font = nullptr;
};

// Descends through first children, adding each child's y on the way back: a line at 4 in a child
// at 10 gives a top of 14. With no line found the font stays null, and the depth limit bounds the
// recursion.
first_line first_line_of(element* el, int depth = 0) {
  first_line out;
  if (!el || !el->layout || depth > 8) return out;
  if (auto* flow = tool::type_cast<tflow::text_flow>(el->layout.ptr())) {
    if (flow->lines.length() == 0) return out;
    const tflow::text_line& l = flow->lines[0];
    out.top = l.top, out.height = l.height, out.baseline = l.baseline;
    for (const tflow::glyph_run& r : flow->glyph_runs)
      if (r.font) {
        out.font = r.font;
        break;
      }
    return out;
  }
  tool::array<tool::handle<element>>* kids = layout_children_of(el);
  if (!kids || kids->length() == 0) return out;
  element* c = (*kids)[0];
  if (!c->layout) return out;
  out = first_line_of(c, depth + 1);
  out.top += c->layout->y;
  return out;
}

int32_t attribute_number(const element* e, uint32_t name, int32_t fallback) {
  tool::ustring text;
  if (!e || !e->attributes.get(name, text)) return fallback;
  tool::slice<char16_t> s = text();
  size_t i = 0;
  while (i < s.length && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = i < s.length && s[i] == u'-';
  if (i < s.length && (s[i] == u'-' || s[i] == u'+')) ++i;
  if (i >= s.length || s[i] < u'0' || s[i] > u'9') return fallback;
  int64_t n = 0;
  // Capping at each digit keeps the product far from overflow and the result within int32_t. Text
  // after the digits is ignored, so "12abc" reads as 12.
  for (; i < s.length && s[i] >= u'0' && s[i] <= u'9'; ++i)
    n = std::min<int64_t>(n * 10 + (s[i] - u'0'), 1000000000);
  return int32_t(negative ? -n : n);
}

// The room beside the item an outside marker is centred in, and whether it is the item's own
// padding (then the marker is placed against the content box rather than the border box).
int32_t marker_gap(element* el, bool rtl, bool& own_padding) {
  const layout_data& d = *el->layout;
  int side = rtl ? 2 : 0;
  own_padding = false;
  // The first positive space wins: the item's margin, the parent's margin, the parent's padding,
  // then the item's own padding even if it is 0.
  if (d.margins[side] > 0) return d.margins[side];
  element* p = el->parent_element();
  if (p && p->layout) {
    if (p->layout->margins[side] > 0) return p->layout->margins[side];
    if (p->layout->paddings[side] > 0) return p->layout->paddings[side];
  }
  own_padding = true;
  return d.paddings[side];
}

}  // namespace

bool has_list_marker(const style& s) {
  return s.display == DISPLAY_LIST_ITEM && is_set(s.list_style_type) && s.list_style_type != NONE;
}

int32_t list_item_number(const element* item, int32_t type, view* v) {
  // Counted back from the item through the run of list items of its marker type: an item of
  // another kind ends the run, and a value attribute is added in place of the items before it.
  const element* parent = item->parent_element();
  if (!parent) return 0;
  // Begins one below the start value because the item counts itself: with start 5 the third item
  // gets 4 + 1 + 1 + 1 = 7.
  int64_t n = int64_t(attribute_number(parent, ATTR_START, 1)) - 1;
  for (const element* e = item; e; e = e->previous_element_sibling()) {
    const style& s = style_of(v, const_cast<element*>(e));
    if (s.display != DISPLAY_LIST_ITEM || s.list_style_type != type) break;
    int32_t value = attribute_number(e, ATTR_VALUE, 0);
    if (value != 0) {
      n += value;
      break;
    }
    n += 1;
  }
  return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

std::u16string list_marker_text(int32_t type, int32_t n) {
  std::string narrow;
  switch (type) {
    case DECIMAL:
      narrow = std::to_string(n) + ".";
      break;
    case 5:
    case 6:
      narrow = std::string(tool::to_roman(n > 0 ? unsigned(n) : 0u, type == 6).c_str()) + ".";
      break;
    case 7:
    case 8:
      narrow = std::string(tool::to_alpha(n, type == 8).c_str()) + ".";
      break;
    case INDEX:
      narrow = std::to_string(n);
      break;
    default:
      if (type > TREE_LINE && type <= 0x10FFFF) {
        if (type < 0x10000) return std::u16string(1, char16_t(type));
        // Characters beyond 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which splits into
        // 0xD83D and 0xDE00.
        char32_t c = char32_t(type) - 0x10000;
        return {char16_t(0xD800 + (c >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
      }
      return {};
  }
  return std::u16string(narrow.begin(), narrow.end());
}

void paint_list_marker(element* el, view* v, gool::graphics* g, gool::point at) {
  if (!el || !el->layout || !g) return;
  const style& s = style_of(v, el);
  int32_t type = s.list_style_type;
  // A tree line passes has_list_marker but has no picture here, so it is ruled out separately.
  if (!has_list_marker(s) || type == TREE_LINE) return;
  bool rtl = s.direction == 1;
  bool inside = s.list_style_position == 1;
  gool::argb colour = color_or_text(s, color_present(s.list_marker_color) ? s.list_marker_color : s.color);
  first_line line = first_line_of(el);
  bool own_padding = false;
  int32_t gap = std::max(marker_gap(el, rtl, own_padding), 10);
  element_boxes boxes = boxes_of(el, at);
  gool::rect box = own_padding ? boxes.content : boxes.border;
  int32_t line_top = boxes.content.top + line.top;
  if (type >= DISC && type <= SQUARE) {
    length_triple size = s.list_marker_size.is_undefined() ? s.font_size : s.list_marker_size;
    int32_t px = to_px(v, el, size, {0, 16}, false);
    if (px <= 0) return;
    int32_t r = px / 4;
    // An outside marker is centred in the gap but shifted left by half of r: with the box at 100,
    // a gap of 40 and r 4, the centre is 100 - 44 / 2 = 78.
    float cx = inside ? float(rtl ? box.right : box.left)
               : rtl  ? float(box.right) + float(gap - r) / 2
                      : float(box.left) - float(r + gap) / 2;
    // The baseline cancels out, leaving the middle of the line plus half a pixel: height 20 and
    // baseline 15 give 15 - 5 + 0.5 = 10.5 below the line's top.
    float cy = float(line_top + line.baseline) + float(line.height - 2 * line.baseline) / 2 + 0.5f;
    gool::state_scope keep(g);
    if (type == DISC) {
      g->set_fill_color(colour);
      g->ellipse(gool::pointf(cx, cy), gool::sizef(float(r), float(r)), false, true);
    } else if (type == CIRCLE) {
      g->set_stroke_color(colour);
      g->set_stroke_width(1);
      g->ellipse(gool::pointf(cx, cy), gool::sizef(float(r) - 0.5f, float(r) - 0.5f), true, false);
    } else {
      float u = std::max(1.f, float(r) / 1.5f);
      g->set_fill_color(colour);
      g->rectangle(gool::pointf(cx - u, cy - u), gool::sizef(2 * u, 2 * u), false, true);
    }
    return;
  }
  // Text markers in the font of the item's first line, baselines aligned.
  if (!line.font) return;
  // The index type counts the element's place among its siblings, whereas the other types count
  // through the run of matching list items.
  int32_t n = type == INDEX ? el->element_index() + 1 : list_item_number(el, type, v);
  std::u16string text = list_marker_text(type, n);
  glyph_painter* gp = installed_glyph_painter();
  if (text.empty() || !gp) return;
  std::vector<uint16_t> ids;
  std::vector<float> advances;
  float width = 0;
  for (char16_t c : text) {
    uint16_t id = line.font->glyph_index(c);
    float adv = 0, adv_h = 0;
    if (!line.font->glyph_metrics(id, line.font->size, adv, adv_h)) adv = 0;
    ids.push_back(id);
    advances.push_back(adv);
    width += adv;
  }
  float x = float(rtl ? box.right : box.left);
  // Half the baseline height separates the text from the box: left edge 100, width 20 and baseline
  // 16 put the start at 100 - 20 - 8 = 72.
  if (!inside) x = rtl ? x + float(line.baseline) / 2 : x - width - float(line.baseline) / 2;
  glyph_span span;
  span.font = line.font;
  // The span only points into the two vectors, so they must not grow or go away before the glyphs
  // are drawn.
  span.glyphs = ids.data();
  span.advances = advances.data();
  span.count = uint32_t(ids.size());
  gp->draw_glyphs(g, span, gool::pointf(x, float(line_top + line.baseline)), colour);
}

}  // namespace html
