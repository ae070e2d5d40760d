/*
 * Reads filter lists and image transformations into the objects a style keeps, and holds two text
 * helpers. A filter list is checked term by term and stored as the values themselves, while an
 * image transformation is built at once into a linked chain of filter objects. make_image_filter
 * picks the object by function name; a term it cannot use gives null, and
 * parse_image_transformation then drops the whole chain. Colour arguments written as strings go
 * through parse_value_text first.
 */
#include "style/values/filter_values.h"
#include "base/debug_output.h"
#include "base/format.h"
#include "base/value_text.h"
#include "graphics/image/pixels.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"

namespace html {

namespace {

constexpr unsigned DIAG_SUBSYSTEM = 2, DIAG_SEVERITY = 2;

// A null function object answers false instead of being dereferenced.
bool is_function_named(const tool::value& v, const char16_t* name) {
  return v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(name);
}
// A function value named length counts too, so a length that is still a call passes without its
// result being known.
bool is_length_term(const tool::value& v) { return v.is_length() || is_function_named(v, u"length"); }
bool is_plain_number(const tool::value& v) { return v.is_int() || v.is_float() || v.is_big_int(); }

// The single-argument test of each filter function the renderers take.
bool filter_argument_ok(tool::wchars name, const tool::value& a) {
  // blur takes no bare number and hue-rotate takes angles alone. The group below takes a number, a
  // length() call or a percentage, so opacity(50%) passes and opacity(5px) does not.
  if (name == tool::wchars(u"blur")) return is_length_term(a);
  if (name == tool::wchars(u"hue-rotate")) return a.is_angle();
  for (const char16_t* n : {u"brightness", u"contrast", u"grayscale", u"opacity", u"saturate", u"sepia"})
    if (name == tool::wchars(n))
      return is_plain_number(a) || is_function_named(a, u"length") ||
             (a.is_length() && a.units() == tool::percent);
  return false;
}

bool drop_shadow_ok(const tool::value& f) {
  // "drop-shadow(2px 2px red)" has one argument, the array of the blank-separated terms.
  tool::array<tool::value> args = function_arguments(f);
  // Terms are counted, not placed, so the colour may stand anywhere: "2px 2px red" gives 2 lengths
  // and 1 colour and passes. The integer 0 counts as a length; another plain number refuses the
  // whole shadow.
  int lengths = 0, colors = 0;
  for (const tool::value& a : args) {
    if (is_length_term(a) || (a.is_int() && a.get_int() == 0))
      ++lengths;
    else if (a.is_color() || is_color_function(a))
      ++colors;
    else
      return false;
  }
  return lengths >= 2 && lengths <= 4 && colors <= 1;
}

bool filter_term_ok(const tool::value& term) {
  if (!term.is_function() || !term.get_function()) return false;
  const tool::function_value& f = *term.get_function();
  tool::wchars name = f.name();
  if (name == tool::wchars(u"invert")) return true;
  if (name == tool::wchars(u"drop-shadow")) return drop_shadow_ok(term);
  // The size test comes first, so argument 0 is read only when it exists.
  return f.args.size() == 1 && filter_argument_ok(name, f.args.value(0));
}

// A colour argument: strings spell their value first.
bool read_color(gool::color& out, const tool::value& arg) {
  tool::value v = arg.is_string() ? parse_value_text(arg.get_chars()) : arg;
  return try_color_from_value(out, v);
}

float raise_and_clamp(double x, float hi) {
  // Negated so that NaN gives 0, as zero and negative numbers do.
  if (!(x > 0)) return 0;
  return x > hi ? hi : float(x);
}

tool::handle<gool::image_filter> fail(const char* message) {
  // Passing the message through "%s" keeps a percent sign in it from being read as a format. The
  // null result lets a caller report and leave in one statement.
  debug_printf(DIAG_SUBSYSTEM, DIAG_SEVERITY, "%s", message);
  return nullptr;
}

tool::handle<gool::image_filter> cbg(double contrast, double brightness, double gamma) {
  tool::handle<gool::image_filter_contrast_brightness_gamma> f =
      new gool::image_filter_contrast_brightness_gamma();
  // Contrast and brightness end up in 0..1 and gamma in 0..4: cbg(1.5, -2, 3) stores 1, 0 and 3.
  f->contrast = raise_and_clamp(contrast, 1);
  f->brightness = raise_and_clamp(brightness, 1);
  f->gamma = raise_and_clamp(gamma, 4);
  return f.ptr();
}

tool::handle<gool::image_filter> color_schema(const tool::function_value& f) {
  int n = f.args.size();
  if (n == 1) {
    const tool::value& a = f.args.value(0);
    // The keyword is tested before read_color gets a chance to treat the word as a colour.
    if (a.is_string() && a.get_chars() == tool::wchars(u"system")) {
      tool::handle<gool::image_filter_color_schema_5> s = new gool::image_filter_color_schema_5();
      // The order of the ids is the order of the colour slots, so swapping two ids swaps the
      // colours of their slots.
      const uint32_t ids[5] = {21, 16, 15, 22, 20};
      for (int i = 0; i < 5; ++i) s->colors[i] = gool::color_to_argb(tool::system_color(ids[i]));
      return s.ptr();
    }
    gool::color c;
    if (!read_color(c, a)) return fail("image-transformation, color-schema() function: bad color value\n");
    return new gool::image_filter_color_schema_1(gool::color_to_argb(c));
  }
  if (n == 5) {
    // One unreadable colour refuses the whole schema; the half-filled object then goes away with
    // its handle.
    tool::handle<gool::image_filter_color_schema_5> s = new gool::image_filter_color_schema_5();
    for (int i = 0; i < 5; ++i) {
      gool::color c;
      if (!read_color(c, f.args.value(i)))
        return fail("image-transformation, color-schema() function: bad color value\n");
      s->colors[i] = gool::color_to_argb(c);
    }
    return s.ptr();
  }
  return fail("image-transformation, color-schema() function: wrong number of arguments - either 1 or 5\n");
}

}  // namespace

bool parse_filter_list(tool::handle<filter_v::list_t>& out, tool::slice<tool::value> terms) {
  for (const tool::value& term : terms) {
    // "none" overrides the terms accepted before it and leaves the later ones unread. It stores an
    // empty list, not a null one.
    if (value_is_none_marker(term)) {
      out = new filter_v::list_t();
      return true;
    }
    if (!filter_term_ok(term)) return false;
  }
  // No terms at all is a success that leaves out as it was.
  if (!terms.length) return true;
  // The list is built after the terms have passed, so a refusal above leaves out untouched.
  tool::handle<filter_v::list_t> list = new filter_v::list_t();
  for (const tool::value& term : terms) list->items.push(term);
  out = list;
  return true;
}

void parse_image_transformation(image_layer& layer, tool::slice<tool::value> terms) {
  // Points at the last filter linked, so each new one is appended in written order without walking
  // the chain. It holds no reference itself.
  gool::image_filter* tail = nullptr;
  layer.transformation = nullptr;
  for (const tool::value& term : terms) {
    // The tilde is a flag, not a filter: wherever it stands in the list it sets the append mark
    // and adds no link.
    if (term.is_string() && term.get_chars() == tool::wchars(u"~")) {
      layer.transformation_append = 1;
      continue;
    }
    tool::handle<gool::image_filter> f = make_image_filter(term);
    // One bad term cancels the whole value, including the filters linked so far and the append
    // mark.
    if (!f) {
      layer.transformation = nullptr;
      layer.transformation_append = 0;
      return;
    }
    if (tail)
      tail->next = f;
    else
      layer.transformation = f;
    tail = f;
  }
}

tool::handle<gool::image_filter> make_image_filter(const tool::value& v) {
  // "none" becomes an object of its own, because null means failure to parse_image_transformation.
  if (value_is_none_marker(v)) return new gool::image_filter_none();
  if (!v.is_function() || !v.get_function()) return nullptr;
  const tool::function_value& f = *v.get_function();
  tool::wchars name = f.name();
  int n = f.args.size();
  // These helpers index straight into the arguments, so each use below must follow a test of n.
  auto arg = [&](int i) { return f.args.value(i); };
  auto number = [&](int i) { return f.args.value(i).get_double(0); };

  if (name == tool::wchars(u"color-schema")) return color_schema(f);
  if (name == tool::wchars(u"contrast-brightness-gamma")) {
    if (n != 3)
      return fail(
          "image-transformation, contrast-brightness-gamma() function: wrong number of arguments - 3\n");
    return cbg(number(0), number(1), number(2));
  }
  if (name == tool::wchars(u"contrast")) {
    if (n != 1) return fail("image-transformation, contrast() function: wrong number of arguments - 1\n");
    // The parameters this function does not take get fixed values, brightness 0.5 and gamma 1;
    // brightness() below does the same with contrast 0.5.
    return cbg(number(0), 0.5, 1);
  }
  if (name == tool::wchars(u"brightness")) {
    if (n != 1) return fail("image-transformation, brightness() function: wrong number of arguments - 1\n");
    return cbg(0.5, number(0), 1);
  }
  if (name == tool::wchars(u"gamma")) {
    if (n != 1) return fail("image-transformation, gamma() function: wrong number of arguments - 1\n");
    tool::handle<gool::image_filter> g = cbg(0.5, 0.5, 1);
    // The downcast holds because cbg creates exactly this type; a change of the type built there
    // must be made here too.
    static_cast<gool::image_filter_contrast_brightness_gamma*>(g.ptr())->gamma = raise_and_clamp(number(0), 1);
    return g;
  }
  if (name == tool::wchars(u"colorize")) {
    if (n != 1) return fail("image-transformation, colorize() function: wrong number of arguments - 1\n");
    gool::color c;
    if (!read_color(c, arg(0))) {
      // The converted text is a temporary that lives to the end of the full expression, long
      // enough for the call to print it.
      debug_printf(DIAG_SUBSYSTEM, DIAG_SEVERITY,
                   "image-transformation, colorize() function: bad color value: %S\n",
                   tool::value_to_text(arg(0)).c_str());
      return nullptr;
    }
    return new gool::image_filter_colorize(gool::color_to_argb(c));
  }
  if (name == tool::wchars(u"hue")) {
    if (n != 1) return fail("image-transformation, hue() function: wrong number of arguments - 1\n");
    tool::value a = arg(0);
    gool::color c;
    if (is_plain_number(a)) return new gool::image_filter_hue(float(a.get_double()));
    // Angles are turned from radians into degrees: 1.5708 becomes 90. A plain number, handled
    // above, is taken unconverted.
    if (a.is_angle()) return new gool::image_filter_hue(float(a.get_double() * 180 / 3.141592653589793));
    // A colour contributes just its hue; the saturation and value computed with it are dropped.
    if (read_color(c, a)) {
      gool::argb p = gool::color_to_argb(c);
      float h, s, val;
      gool::rgb_to_hsv(p.red, p.green, p.blue, h, s, val);
      return new gool::image_filter_hue(h);
    }
    debug_printf(DIAG_SUBSYSTEM, DIAG_SEVERITY, "image-transformation, hue() function: bad hue value: %S\n",
                 tool::value_to_text(a).c_str());
    return nullptr;
  }
  if (name == tool::wchars(u"saturation")) {
    if (n != 1) return fail("image-transformation, saturation() function: wrong number of arguments - 1\n");
    tool::value a = arg(0);
    gool::color c;
    if (is_plain_number(a)) return new gool::image_filter_saturation(float(a.get_double()));
    if (read_color(c, a)) {
      gool::argb p = gool::color_to_argb(c);
      float h, s, val;
      gool::rgb_to_hsv(p.red, p.green, p.blue, h, s, val);
      return new gool::image_filter_saturation(s);
    }
    debug_printf(DIAG_SUBSYSTEM, DIAG_SEVERITY,
                 "image-transformation, saturation() function: bad color value: %S\n",
                 tool::value_to_text(a).c_str());
    return nullptr;
  }
  if (name == tool::wchars(u"opacity")) {
    if (n != 1) return fail("image-transformation, opacity() function: wrong number of arguments - 1\n");
    tool::value a = arg(0);
    // The type decides the scale. A float is taken as it is, so 1.0 stays 1, while an integer
    // counts in 255ths: 128 gives about 0.5 and the integer 1 about 0.004.
    if (a.is_float()) return new gool::image_filter_opacity(float(a.get_double()));
    if (a.is_int()) return new gool::image_filter_opacity(float(a.get_int()) / 255.0f);
    return fail("image-transformation, opacity() function: bad opacity value\n");
  }
  // The flips read no arguments, so any given are ignored.
  if (name == tool::wchars(u"flip-x")) return new gool::image_filter_flip_x();
  if (name == tool::wchars(u"flip-y")) return new gool::image_filter_flip_y();
  debug_printf(DIAG_SUBSYSTEM, DIAG_SEVERITY, "image-transformation, function '%S' is not supported\n",
               tool::ustring(name).c_str());
  return nullptr;
}

tool::value parse_value_text(tool::wchars text) {
  auto ident = [&] { return tool::value::make_string(text, tool::string_kind::plain_narrow); };
  // Names that begin with two dashes stay identifiers and must leave here, before the length and
  // colour readers see them.
  if (text.length >= 2 && text[0] == u'-' && text[1] == u'-') return ident();
  if (text == tool::wchars(u"none")) return make_marker(NONE_MARKER);
  length_triple l;
  parse_length(l, text, as_pixels);
  // An undefined length means the text was not a length, and the reading moves on to colours.
  if (!l.is_undefined()) {
    // An expression is handed on as a resource instead of being stored as a number with a unit.
    if (l.unit() == tool::expression) return tool::value::make_resource(l.value_part().expr());
    return tool::value::make_int(l.number(), l.unit());
  }
  gool::color c = parse_color_text(text);
  if (!c.is_null()) return tool::value::make_color(c.v);
  // Text that is none of the above is kept as an identifier, so the function has no failure
  // result.
  return ident();
}

tool::ustring format_fixed_number(double n, int decimals) {
  char16_t buf[64];
  tool::format_fixed(buf, 64, u"%.*f%s", decimals, n, u"");
  // The last slot is forced to the terminator, so at most 63 characters reach the string, however
  // long the number.
  buf[63] = 0;
  return tool::ustring(tool::wchars(buf));
}

}  // namespace html
