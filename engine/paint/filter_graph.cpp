/*
 * Reads a style's filter list for two purposes: build_filter_graph replays it as calls on a graph
 * builder, and filter_reach adds up how far the result spreads past what was painted. Both parse
 * arguments through the same helpers, so the drawn effect and its measured spread start from the
 * same pixel lengths and reject the same drop shadows. filter_callback wraps the first one as a
 * function that can be run later.
 */
#include "paint/filter_graph.h"
#include <algorithm>
#include <cmath>
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/shadow_painter.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"

namespace html {

namespace {

bool is_named(const tool::value& v, const char16_t* name) {
  return v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(name);
}
bool is_length_term(const tool::value& v) { return v.is_length() || is_named(v, u"length"); }
bool is_number(const tool::value& v) { return v.is_int() || v.is_float() || v.is_big_int(); }
bool is_colour_term(const tool::value& v) { return v.is_color() || is_color_function(v); }

// Anything that is not a length, or does not come out finite, counts as 0. The clamp to the shadow
// reach limit keeps the later sums and the integer conversion in filter_reach within range.
float length_px(view* v, element* el, const tool::value& a) {
  length_triple l;
  if (!length_from_value(l, a, as_dips)) return 0;
  float px = paint_pixels(v, el).pixels(l, true, 0);
  return std::isfinite(px) ? std::clamp(px, -float(shadow_reach_limit), float(shadow_reach_limit)) : 0;
}

// A percentage as its hundredth, a plain number as itself; other lengths give 0.
float amount_of(const tool::value& a) {
  if (is_number(a)) return float(a.get_double());
  length_triple l;
  // Length numbers are held in thousandths: 50% is stored as 50000, which gives 50 and then 0.5.
  if (is_length_term(a) && length_from_value(l, a, as_dips) && l.unit() == tool::percent)
    return float(l.number()) / 1000.0f / 100.0f;
  return 0;
}

// An angle as is; a plain number in degrees.
float angle_of(const tool::value& a) {
  if (a.is_angle()) return float(a.get_double());
  if (is_number(a)) return float(a.get_double() * 0.0174533);
  return 0;
}

// One drop shadow: x, y, blur and spread in pixels, and the colour (the text colour by default).
struct drop_shadow_args {
  float len[4] = {0, 0, 0, 0};
  gool::argb colour;
};

// Lengths fill the four slots in the order they come, with the colour allowed before, between or
// after them; omitted ones stay 0. A fifth length or an argument of another kind returns false and
// leaves out partly filled.
bool read_drop_shadow(view* v, element* el, const style& s, const tool::value& f, drop_shadow_args& out) {
  out.colour = color_or_text(s, s.color);
  int lengths = 0;
  for (const tool::value& a : function_arguments(f)) {
    // An integer 0 passes as a length without a unit; other plain numbers make the shadow
    // malformed.
    if ((is_length_term(a) || (a.is_int() && a.get_int() == 0)) && lengths < 4) {
      out.len[lengths++] = length_px(v, el, a);
    } else if (is_colour_term(a)) {
      gool::color c;
      // A colour that cannot be resolved is not an error: the one set so far stays.
      if (try_color_from_value(c, a)) out.colour = gool::color_to_argb(c);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool has_filters(const filter_v::list_t* list) { return list && list->items.length() > 0; }

bool build_filter_graph(view* v, element* el, const filter_v::list_t& list, gool::filter_graph_builder* b) {
  if (!b) return false;
  const style& s = style_of(v, el);
  for (const tool::value& item : list.items) {
    if (!item.is_function() || !item.get_function()) continue;
    const tool::function_value& f = *item.get_function();
    tool::wchars name = f.name();
    // Without arguments this is an empty value, which amount_of and angle_of turn into 0; invert
    // checks the argument count itself and then applies in full.
    tool::value a = f.args.size() > 0 ? f.args.value(0) : tool::value();
    if (name == tool::wchars(u"blur"))
      b->blur(std::max(length_px(v, el, a), 0.0f));
    else if (name == tool::wchars(u"brightness"))
      b->brightness(amount_of(a));
    else if (name == tool::wchars(u"contrast"))
      b->contrast(amount_of(a));
    else if (name == tool::wchars(u"grayscale"))
      b->grayscale(amount_of(a));
    else if (name == tool::wchars(u"opacity"))
      b->opacity(amount_of(a));
    else if (name == tool::wchars(u"saturate"))
      b->saturate(amount_of(a));
    else if (name == tool::wchars(u"sepia"))
      b->sepia(amount_of(a));
    else if (name == tool::wchars(u"hue-rotate"))
      b->hue_rotate(angle_of(a));
    else if (name == tool::wchars(u"invert"))
      b->invert(f.args.size() > 0 ? amount_of(a) : 1.0f);
    else if (name == tool::wchars(u"drop-shadow")) {
      drop_shadow_args d;
      if (!read_drop_shadow(v, el, s, item, d)) return false;
      b->drop_shadow(d.len[0], d.len[1], std::max(d.len[2], 0.0f), d.len[3], d.colour);
    }
  }
  return true;
}

gool::layer_filter_fn filter_callback(view* v, element* el, const filter_v::list_t* list) {
  // The handle captured by the closure keeps the list alive, and the cast is there because the
  // handle takes a non-const pointer. The view and the element are captured as plain pointers, so
  // the function must not run after either is gone.
  tool::handle<filter_v::list_t> keep(const_cast<filter_v::list_t*>(list));
  return [v, el, keep](gool::filter_graph_builder* b) { return keep && build_filter_graph(v, el, *keep, b); };
}

void filter_reach(view* v, element* el, const filter_v::list_t& list, int32_t out[4]) {
  float r[4] = {0, 0, 0, 0};
  const style& s = style_of(v, el);
  // Spreads add up because each filter works on the picture the previous ones produced.
  for (const tool::value& item : list.items) {
    if (!item.is_function() || !item.get_function()) continue;
    const tool::function_value& f = *item.get_function();
    if (f.name() == tool::wchars(u"blur") && f.args.size() > 0) {
      // A blur spreads by three times its length on each side: 10 pixels add 30.
      float reach = 3 * std::max(length_px(v, el, f.args.value(0)), 0.0f);
      for (float& side : r) side += reach;
    } else if (f.name() == tool::wchars(u"drop-shadow")) {
      drop_shadow_args d;
      // The graph building stops at the same malformed shadow, so later filters add nothing; the
      // reach gathered so far is still returned.
      if (!read_drop_shadow(v, el, s, item, d)) break;
      float blur = 1.5f * std::max(d.len[2], 0.0f);
      // The offset moves the shadow towards one side and away from the other. With x = 10 and blur
      // = 20 the blur reaches 30, so the left grows by 20 and the right by 40. The floor at 0 is
      // needed because the unshifted picture is still drawn.
      r[0] += std::max(blur - d.len[0], 0.0f), r[2] += std::max(blur + d.len[0], 0.0f);
      r[1] += std::max(blur - d.len[1], 0.0f), r[3] += std::max(blur + d.len[1], 0.0f);
    }
  }
  // Capped before the conversion so that a long list cannot overflow the integer, and rounded up
  // so that a partly covered pixel counts.
  for (int i = 0; i < 4; ++i) out[i] = int32_t(std::ceil(std::min(r[i], float(4 * shadow_reach_limit))));
}

}  // namespace html
