/*
 * Computes the in-between values of animated style properties and writes them into a style. The
 * two setup functions fill a context through read_ends, which picks one form for the ends:
 * transform lists, shadow lists, a pair of pictures or plain values. advance then turns a time
 * into eased progress and updates the running member of that form, and apply_animated_value puts
 * the result into the target style. A context has to be set up before it is advanced. Ends that
 * leave nothing to animate mark it done already at setup.
 */
#include "paint/value_interpolation.h"

#include <algorithm>
#include <cmath>

#include "dom/css_property.h"
#include "style/sheets/element_cascade.h"
#include "dom/element.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"
#include "style/cascade/transition_def.h"
#include "style/values/converters.h"
#include "style/values/element_context.h"
#include "style/values/layer_values.h"
#include "style/values/pixels.h"
#include "dom/ports/document_resources.h"

namespace html {

using namespace css_property;

namespace {

// Transition timings of 0xFFFFFFFE and above mean "none given".
int32_t timing_ms(int32_t v) { return uint32_t(v) >= 0xFFFFFFFEu ? 0 : v; }

// Either case makes read_animated_property fall back from a min or max size to the plain width or
// height.
bool is_auto_or_unset(const tool::value& v) {
  return v.is_undefined() || (v.is_length() && (v.units() == tool::undefined ||
                                                (v.units() == tool::keyword && v.thousandths() == 11)));
}

// An unset enumeration reads as 0, so interpolate_values can compare both ends as integers.
int32_t enum_as_int(int32_t v) { return v == UNDEFINED_VALUE ? 0 : v; }

// A function value named "length" counts too; side_of then reads its number with get_double and
// gives it unit 0.
bool is_length_like(const tool::value& v) {
  if (v.is_length()) return true;
  tool::function_value* f = v.get_function();
  return v.is_function() && f && f->name == tool::ustring(u"length");
}

// Colours written as functions are resolved to a packed value here. `out` is written only when the
// answer is true, so test the answer before using it.
bool is_color_like(const tool::value& v, uint64_t& out) {
  if (v.is_color()) {
    out = v.color();
    return true;
  }
  if (!v.is_function()) return false;
  gool::color c;
  if (!try_color_from_value(c, v)) return false;
  out = c.v;
  return true;
}

// Units whose numbers interpolate linearly.
bool interpolable_unit(uint32_t u) {
  switch (u) {
    case tool::em: case tool::percent: case tool::flex: case tool::px: case tool::in: case tool::cm:
    case tool::mm: case tool::pt: case tool::pc: case tool::dip: case tool::vw: case tool::vh:
    case tool::vmin: case tool::vmax: case tool::rem: case tool::ppx:
      return true;
    default:
      return false;
  }
}

// A side of a length interpolation: its unit and number (a plain number reads as itself).
struct length_side {
  uint32_t unit = 0;
  double number = 0;
};

// Lengths are held in thousandths of their unit: 1500 thousandths of an em give {em, 1.5}.
length_side side_of(const tool::value& v) {
  if (v.is_length()) return {v.units(), v.thousandths() / 1000.0};
  return {0, v.get_double()};
}

bool frame_property(uint32_t p) { return p == PROP_BACKGROUND_IMAGE_FRAME || p == PROP_FOREGROUND_IMAGE_FRAME; }

int32_t frame_number(const tool::value& v) {
  if (v.is_float()) return int32_t(v.get_double());
  return v.get_int();
}

}  // namespace

// The order follows read_ends: shadow and picture contexts leave `from` and `to` undefined, so
// they must be recognised before the plain values are tested.
bool property_ctx::has_ends() const {
  if (property == PROP_TRANSFORM) return transforms.start && transforms.end;
  if (from_shadows) return bool(to_shadows);
  if (morph) return morph->old_image && morph->new_image;
  return !from.is_undefined() && !to.is_undefined();
}

tool::value read_animated_property(const style& s, uint32_t property) {
  switch (property) {
    case PROP_DISPLAY:
      return tool::value::make_int(enum_as_int(s.get_display()));
    case PROP_VISIBILITY:
      return tool::value::make_int(enum_as_int(s.get_visibility()));
    case PROP_POSITION:
      return tool::value::make_int(enum_as_int(s.get_position()));
    case PROP_MIN_HEIGHT:
    case PROP_MAX_HEIGHT: {
      // Without the fallback an unset limit would give the interpolation no number to start from
      // or run to.
      tool::value v = get_style_property(s, int(property));
      return is_auto_or_unset(v) ? get_style_property(s, PROP_HEIGHT) : v;
    }
    case PROP_MIN_WIDTH:
    case PROP_MAX_WIDTH: {
      tool::value v = get_style_property(s, int(property));
      return is_auto_or_unset(v) ? get_style_property(s, PROP_WIDTH) : v;
    }
    default:
      return get_style_property(s, int(property));
  }
}

namespace {

// Reads both ends; "transform" takes its lists. Marks the context done when nothing animates.
const shadow_def* shadow_list(const style& s, uint32_t property) {
  // The no_shadow() record becomes null, so the callers need only one test for "no shadow".
  const shadow_def* l = property == PROP_BOX_SHADOW ? s.box_shadow.ptr() : s.text_shadow.ptr();
  return l == no_shadow() ? nullptr : l;
}

// The same count of shadows with the same inset mode.
bool comparable_shadows(const shadow_def* a, const shadow_def* b) {
  // Both lists are walked in step; running out together is what proves the counts equal.
  for (; a && b; a = a->next.ptr(), b = b->next.ptr())
    if ((a->inset == 1) != (b->inset == 1)) return false;
  return !a && !b;
}

gool::image* layer_picture(const style& s, uint32_t property) {
  const image_layer& l = property == PROP_BACKGROUND_IMAGE ? s.background : s.foreground;
  image_rec* rec = l.image.image;
  return rec && rec != none_image_record() ? rec->image.ptr() : nullptr;
}

// Everything from an earlier use of the context is cleared first, because later code tells the
// kind of animation by which members are set. Note the order of the parameters: the end style
// comes before the start style.
void read_ends(property_ctx& c, const style* to_style, const style* from_style, bool images) {
  c.transforms = {};
  c.from_shadows = c.to_shadows = c.current_shadows = nullptr;
  c.morph = nullptr;
  c.from.clear();
  c.to.clear();
  c.current.clear();
  if (!to_style || !from_style) {
    c.done = true;
    return;
  }
  if (c.property == PROP_TRANSFORM) {
    if (!c.transforms.begin(from_style->transforms.ptr(), to_style->transforms.ptr())) {
      c.transforms = {};
      c.done = true;
    }
    return;
  }
  if (c.property == PROP_BOX_SHADOW || c.property == PROP_TEXT_SHADOW) {
    const shadow_def* a = shadow_list(*from_style, c.property);
    const shadow_def* b = shadow_list(*to_style, c.property);
    bool box = c.property == PROP_BOX_SHADOW;
    // A box shadow that appears or vanishes is paired with a transparent copy of itself, so it
    // fades in place with its offsets, blur and spread unchanged. A text shadow needs a list at
    // both ends. Equal lists, or lists of different shape, leave from_shadows null and end the
    // context below.
    if (box && a && !b) c.to_shadows = transparent_shadows(a), c.from_shadows = clone_shadows(a);
    else if (box && b && !a) c.from_shadows = transparent_shadows(b), c.to_shadows = clone_shadows(b);
    else if (a && b && comparable_shadows(a, b) && !shadows_equal(a, b))
      c.from_shadows = clone_shadows(a), c.to_shadows = clone_shadows(b);
    if (!c.from_shadows) {
      c.done = true;
      return;
    }
    // The running list must be a copy of its own, since interpolate_shadows overwrites it in place
    // at each step.
    c.current_shadows = clone_shadows(c.from_shadows);
    return;
  }
  // Only transitions ask for the cross-fade; for keyframes `images` is false and the image
  // property is read as a plain value further down.
  if (images && (c.property == PROP_BACKGROUND_IMAGE || c.property == PROP_FOREGROUND_IMAGE)) {
    gool::image* a = layer_picture(*from_style, c.property);
    gool::image* b = layer_picture(*to_style, c.property);
    // A cross-fade needs two different pictures. A missing one, or the same one on both sides,
    // leaves nothing to blend.
    if (!a || !b || a == b) {
      c.done = true;
      return;
    }
    c.morph = new gool::morphing_image(a, b, 0);
    return;
  }
  c.from = read_animated_property(*from_style, c.property);
  c.to = read_animated_property(*to_style, c.property);
  // With equal ends `current` stays undefined, which apply_animated_value takes as nothing to
  // write.
  if (c.from == c.to)
    c.done = true;
  else
    c.current = c.from;
}

}  // namespace

// The saved timing and `elapsed` are not touched here, so a context that is set up again keeps
// them.
void setup_property(const transition_item& item, property_ctx& c, const style* now, const style* before) {
  c.property = item.property;
  c.duration = timing_ms(item.duration);
  c.delay = timing_ms(item.delay);
  c.easing = item.easing;
  c.done = false;
  read_ends(c, now, before, true);
}

void setup_keyframe_property(uint32_t segment_ms, uint32_t property, bool forward, const ease::easing& e,
                             property_ctx& c, const style* b, const style* a) {
  c.property = property;
  c.duration = int32_t(segment_ms);
  c.delay = 0;
  c.easing = e;
  // Must follow the copy of the easing, which would otherwise overwrite the flag.
  c.easing.mirror = forward ? 0 : 1;
  c.done = false;
  read_ends(c, b, a, false);
}

tool::value blend_colors(uint64_t from, uint64_t to, float f) {
  tool::color a(from), b(to);
  // Special colours are not mixed by channel: the start colour holds until f reaches 1, then the
  // end colour takes over.
  if (a.is_special() || b.is_special()) return f >= 1 ? tool::value::make_color(to) : tool::value::make_color(from);
  auto mix = [f](int x, int y) { return int(x + (y - x) * f); };
  int ar = a.red(), ag = a.green(), ab = a.blue(), aa = a.alpha();
  int br = b.red(), bg = b.green(), bb = b.blue(), ba = b.alpha();
  int r, g, bl, al;
  if (aa == ba) {
    r = mix(ar, br), g = mix(ag, bg), bl = mix(ab, bb), al = aa;
  } else if (ar == br && ag == bg && ab == bb) {
    r = ar, g = ag, bl = ab, al = mix(aa, ba);
  } else {
    // Channels are weighted by alpha so that the hue of a transparent end does not bleed in.
    // Opaque red to fully transparent blue at 0.5 gives a weighted red of 127, a weighted blue of
    // 0 and alpha 127; dividing back yields red 255, blue 0, still pure red at half strength.
    int pr = mix(ar * aa / 255, br * ba / 255), pg = mix(ag * aa / 255, bg * ba / 255),
        pb = mix(ab * aa / 255, bb * ba / 255);
    al = mix(aa, ba);
    // Also keeps the divisions below from dividing by zero.
    if (al <= 0) {
      r = g = bl = al = 0;
    } else {
      r = std::min(pr * 256 / al, 255), g = std::min(pg * 256 / al, 255), bl = std::min(pb * 256 / al, 255);
    }
  }
  // Progress outside 0 to 1 can push a channel out of the byte range, so each is clamped before it
  // is narrowed. The last argument is the inverse of alpha: opaque 255 is passed as 0.
  auto clamp = [](int x) { return uint8_t(std::clamp(x, 0, 255)); };
  tool::color out = tool::color::rgb(clamp(r), clamp(g), clamp(bl), uint8_t(255 - clamp(al)));
  return tool::value::make_color(out.v);
}

// A value already in ppx is left alone. A plain number is taken as a pixel count and rounded to
// the nearest one.
void length_to_pixels(view* v, tool::value& length, element* el, uint32_t property) {
  if (length.is_length() && length.units() == tool::ppx) return;
  length_side s = side_of(length);
  int32_t px = 0;
  if (length.is_length()) {
    length_triple l = length_triple::of(length.units(), length.thousandths());
    px = to_px(v, el, l, layout_size{}, property != PROP_HEIGHT);
  } else {
    px = int32_t(std::lround(s.number));
  }
  length = tool::value::make_thousandths(px * 1000, tool::ppx);
}

tool::value interpolate_values(view* v, element* el, uint32_t property, const tool::value& from_v,
                               const tool::value& to_v, float f) {
  // The tests below run from special properties to general kinds and the first match decides, so
  // their order matters. Frames move in whole numbers: from 2 to 6 at 0.6 is 2 + int(2.4) = 4.
  if (frame_property(property)) {
    int32_t a = frame_number(from_v), b = frame_number(to_v);
    return tool::value::make_int(a + int32_t((b - a) * f));
  }
  // Progress plays no part here: ends 0 and 2 give 0 for visibility and 2 for display or position
  // during the whole run, in either direction.
  if (property == PROP_VISIBILITY || property == PROP_DISPLAY || property == PROP_POSITION) {
    int32_t a = from_v.get_int(), b = to_v.get_int();
    return tool::value::make_int(property == PROP_VISIBILITY ? std::min(a, b) : std::max(a, b));
  }
  if (is_length_like(from_v) || is_length_like(to_v)) {
    tool::value from = from_v, to = to_v;
    length_side a = side_of(from), b = side_of(to);
    if (a.unit != b.unit) {
      // Flex units have no pixel size to convert to, so the other side is replaced by zero flex:
      // 100px to 2 flex runs from 0 to 2 flex and stands at 1 flex halfway.
      if (a.unit == tool::flex) {
        b = {tool::flex, 0};
      } else if (b.unit == tool::flex) {
        a = {tool::flex, 0};
      } else if (interpolable_unit(a.unit) && interpolable_unit(b.unit)) {
        // Different but measurable units meet in device pixels; the sides are read again because
        // the conversion changes both number and unit.
        length_to_pixels(v, from, el, property);
        length_to_pixels(v, to, el, property);
        a = side_of(from), b = side_of(to);
      }
    }
    // Sides without a common numeric unit cannot be blended, so the start value holds until the
    // very end. The threshold just below 1 allows for float rounding.
    if (a.unit != b.unit || !interpolable_unit(a.unit) || !interpolable_unit(b.unit))
      return f >= 0.99999f ? to_v : from_v;
    // From 10 to 20 at 0.25 is 12.5, stored as 12500 thousandths.
    double n = a.number + (b.number - a.number) * f;
    return tool::value::make_thousandths(int32_t(n * 1000), tool::length_unit(a.unit));
  }
  uint64_t ca = 0, cb = 0;
  bool a_colour = is_color_like(from_v, ca), b_colour = is_color_like(to_v, cb);
  if (a_colour || b_colour) {
    if (!a_colour || !b_colour) return f >= 0.99999f ? to_v : from_v;
    tool::value c = blend_colors(ca, cb, f);
    // A null colour is turned into an undefined value, which apply_animated_value skips.
    if (tool::color(c.color()).is_null()) return tool::value();
    return c;
  }
  // Integers and enumerations are not blended: 1 to 5 becomes 5 as soon as f is above 0. An
  // undefined end keeps the start value throughout.
  if (from_v.is_int() || to_v.is_int() || from_v.is_enum() || to_v.is_enum()) {
    if (f <= 0 || (to_v.is_undefined() && !from_v.is_undefined())) return from_v;
    return to_v;
  }
  if (from_v.is_string() || to_v.is_string()) return f != 0 ? to_v : from_v;
  bool numeric_a = from_v.is_float() || from_v.is_duration() || from_v.is_angle();
  bool numeric_b = to_v.is_float() || to_v.is_duration() || to_v.is_angle();
  // One numeric side is enough; the other is read through get_double. The result is a plain float,
  // even between durations or angles.
  if (numeric_a || numeric_b) {
    double a = from_v.get_double(), b = to_v.get_double();
    return tool::value::make_float(a + (b - a) * f);
  }
  return f >= 0.99999f ? to_v : from_v;
}

// With delay 100 and duration 400, t = 50 gives f = 0, t = 300 eases x = 0.5, and t = 600 gives f
// = 1 with `elapsed` held at 500. The sum is taken in 64 bits so that it cannot overflow. A zero
// duration is caught by the first branch and never reaches the division.
bool advance(property_ctx& c, view* v, element* el, int32_t t) {
  c.elapsed = t;
  float f = 0;
  if (int64_t(t) >= int64_t(c.delay) + c.duration) {
    f = 1;
    c.elapsed = c.delay + c.duration;
    c.done = true;
  } else if (t > c.delay) {
    float x = float(t - c.delay) / float(c.duration);
    f = c.easing.at(x);
  }
  if (c.property == PROP_TRANSFORM) {
    if (c.has_transforms()) {
      element_context ctx(v, el);
      c.transforms.step(ctx, f);
      // Reaching the end list finishes the context even if time is left.
      if (c.transforms.running->equal(c.transforms.end.ptr())) c.done = true;
    }
    return !c.done;
  }
  if (c.current_shadows) {
    interpolate_shadows(c.current_shadows, v, el, c.from_shadows, c.to_shadows, f);
    return !c.done;
  }
  if (c.morph) {
    c.morph->progress = f;
    return !c.done;
  }
  // Nothing to compute, but the context still lasts for its delay and duration.
  if (c.from.is_undefined() && c.to.is_undefined()) return !c.done;
  c.current = interpolate_values(v, el, c.property, c.from, c.to, f);
  return !c.done;
}

// Copies the whole chain by recursion, so the result shares no node with the source; a null list
// gives null.
tool::handle<shadow_def> clone_shadows(const shadow_def* list) {
  if (!list) return nullptr;
  tool::handle<shadow_def> c(new shadow_def());
  c->inset = list->inset;
  c->x = list->x, c->y = list->y, c->blur = list->blur, c->spread = list->spread;
  c->color = list->color;
  c->next = clone_shadows(list->next.ptr());
  return c;
}

tool::handle<shadow_def> transparent_shadows(const shadow_def* list) {
  tool::handle<shadow_def> c = clone_shadows(list);
  for (shadow_def* s = c.ptr(); s; s = s->next.ptr()) s->color = 0x00000000FFFFFFFFull;
  return c;
}

// Writes into the nodes of `current` and stops at the shortest of the three lists; the answer is
// true in every case.
bool interpolate_shadows(shadow_def* current, view* v, element* el, const shadow_def* from, const shadow_def* to,
                         float f) {
  element_context ctx(v, el);
  for (; current && from && to; current = current->next.ptr(), from = from->next.ptr(), to = to->next.ptr()) {
    current->color = blend_colors(from->color, to->color, f).color();
    interpolate_length(current->x, ctx, from->x, to->x, f);
    interpolate_length(current->y, ctx, from->y, to->y, f);
    interpolate_length(current->blur, ctx, from->blur, to->blur, f);
    interpolate_length(current->spread, ctx, from->spread, to->spread, f);
  }
  return true;
}

void apply_animated_values(view* v, element* el, style_port* used, const std::vector<property_ctx>& contexts) {
  if (style* s = as_style_record(used))
    for (size_t i = contexts.size(); i-- > 0;)
      if (!contexts[i].from.is_undefined() || contexts[i].has_transforms()) apply_animated_value(v, el, *s, contexts[i]);
}

void apply_animated_value(view* v, element* el, style& target, const property_ctx& c) {
  if (c.property == PROP_TRANSFORM) {
    // Cloned because the running list goes on changing with later steps while the style keeps what
    // it was given.
    if (c.has_transforms()) target.transforms = c.transforms.running->clone();
    return;
  }
  if (c.current_shadows) {
    (c.property == PROP_BOX_SHADOW ? target.box_shadow : target.text_shadow) = clone_shadows(c.current_shadows);
    return;
  }
  if (c.morph) return;  // painted through the animator's replacement image
  element_context ctx(v, el);
  // The value is applied in the context of the style being written.
  ctx.set_style(&target);
  tool::value val = c.current;
  if (val.is_undefined()) return;
  apply_style_property(ctx, target, int(c.property), tool::slice<tool::value>(&val, 1), nullptr);
}

}  // namespace html
