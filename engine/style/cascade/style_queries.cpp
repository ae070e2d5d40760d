/*
 * Compares computed styles and derives drawing values from them, in free functions that keep no
 * state. The comparisons stop at the first difference. For corners, used_border_radii turns
 * lengths into whole pixels and then has scale_corner_radii shrink them to fit, while
 * ink_reach_differs rests on style_draws_anywhere.
 */
#include "style/cascade/style_queries.h"
#include <cmath>
#include "style/cascade/shadow_def.h"

namespace html {

bool value_lists_differ(const symbol_value_list& a, const symbol_value_list& b) {
  // A hash of 0 means not known. Equal hashes prove nothing, so the entries are still compared.
  if (a.cached_hash() && b.cached_hash() && a.cached_hash() != b.cached_hash()) return true;
  if (a.length() != b.length()) return true;
  for (int i = 0; i < a.length(); ++i)
    if (fold_symbol(a[i].symbol) != fold_symbol(b[i].symbol) || !(a[i].value == b[i].value)) return true;
  return false;
}

bool flow_differs(const tool::function_value* pa, int32_t ka, const tool::function_value* pb, int32_t kb) {
  if (fold_keyword(ka) != fold_keyword(kb)) return true;
  if (pa == pb) return false;
  if (pa && pb) return !(*pa == *pb);
  return true;
}

bool style_needs_redraw(const style& a, const style& b) {
  if (!a.char_style::equal(b) || !a.para_style::equal(b) || !a.rect_style::equal(b)) return true;
  if (!effects_equal(a.animated_effect, b.animated_effect)) return true;
  if (!transforms_equal(a.transforms, b.transforms)) return true;
  if (a.flags != b.flags) return true;
  if (!aspects_equal(a.aspects, b.aspects)) return true;
  return value_lists_differ(a.custom_properties, b.custom_properties) ||
         value_lists_differ(a.variables, b.variables);
}

void scale_corner_radii(int32_t width, int32_t height, corner c[4]) {
  // Starting at 1 means radii are never enlarged. For a width of 100 and two top radii of 80, the
  // factor is 100 / 160 = 0.625 and both become 50; all corners share the smallest factor.
  float f = 1;
  auto fit = [&f](int32_t side, int32_t sum) {
    if (sum == 0) return;
    float ratio = float(side) / float(sum);
    if (ratio < f) f = ratio;
  };
  fit(width, c[0].x + c[1].x);
  fit(width, c[2].x + c[3].x);
  fit(height, c[3].y + c[0].y);
  fit(height, c[1].y + c[2].y);
  if (f >= 1) return;
  for (int i = 0; i < 4; ++i) {
    c[i].x = int32_t(float(c[i].x) * f);
    c[i].y = int32_t(float(c[i].y) * f);
  }
}

bool used_border_radii(const style& s, const pixel_resolver& px, int32_t width, int32_t height, corner c[4]) {
  bool rounded = false;
  for (int i = 0; i < 4; ++i) {
    const length_triple &rx = s.border_radius[2 * i], &ry = s.border_radius[2 * i + 1];
    // Skipped corners keep what the caller passed in, so the array should start zeroed.
    if (!rx.unit()) continue;
    c[i].x = int32_t(std::lround(px.pixels(rx, true, float(width))));
    if (c[i].x == 0 || !ry.unit()) continue;
    c[i].y = int32_t(std::lround(px.pixels(ry, false, float(height))));
    if (c[i].y != 0) rounded = true;
  }
  if (rounded) scale_corner_radii(width, height, c);
  return rounded;
}

tool::string active_style_set(const style& s) {
  return s.para_style::appearance == 1 ? s.style_set_base : s.style_set;
}

int32_t content_horizontal_alignment(const style& s) {
  int32_t dir = fold_keyword(s.direction);
  // Bits 27 to 29 are the last group filled by inherit_mapping. A 3 there swaps results 1 and 3
  // for explicit sides; the other cases follow direction alone.
  bool mirrored = ((s.mapping >> 27) & 7) == 3;
  switch (fold_keyword(s.horizontal_align)) {
    case 1:
      return mirrored ? 3 : 1;
    case 2:
      return 2;
    case 3:
      return mirrored ? 1 : 3;
    case 5:
      return dir != 0 ? 3 : 1;
    case 6:
      return dir == 1 ? 1 : 3;
    default:
      return dir == 1 ? 3 : 1;
  }
}

int32_t content_vertical_alignment(const style& s) {
  int32_t c = s.content_vertical_align;
  if (c == UNDEFINED_VALUE) {
    int32_t d = fold_keyword(s.rect_style::display);
    if (d == DISPLAY_INLINE || d == DISPLAY_INLINE_BLOCK) return 1;
    int32_t v = s.vertical_align;
    // Codes above 3 pass through here unchanged, whereas a declared content alignment outside 1 to
    // 3 becomes 1.
    return v == 0 || v == UNDEFINED_VALUE ? 1 : v;
  }
  return c >= 1 && c <= 3 ? c : 1;
}

bool style_draws_anywhere(const style& s) {
  if (s.transforms && s.transforms->items.length()) return true;
  int32_t position = s.get_position();
  if (is_set(position) && position > POSITION_STATIC) return true;
  if (s.filter && s.filter->items.length()) return true;
  return s.text_shadow && s.text_shadow.ptr() != no_shadow();
}

bool ink_reach_differs(const style& a, const style& b) {
  // Only whether each record can draw anywhere is compared, so two different transforms count as
  // equal here; style_needs_redraw does tell them apart.
  return style_draws_anywhere(a) != style_draws_anywhere(b) || !shadows_equal(a.box_shadow, b.box_shadow) ||
         a.get_display() != b.get_display() || a.get_visibility() != b.get_visibility() ||
         a.clip_box != b.clip_box || a.overflow_x != b.overflow_x || a.overflow_y != b.overflow_y;
}

}  // namespace html
