/*
 * Reads the parsed terms of the layer shorthands and list-style into a style. The background and
 * foreground readers first reset their layer, colour and gradient, then share one loop that offers
 * the front term to a chain of readers and differs only in what it does with colours. Image terms
 * become records obtained from the installed style resources for the context's document, so
 * without either of them a URL is refused. Reader order matters, since a term belongs to the first
 * reader that accepts it.
 */
#include "style/values/layer_values.h"
#include "base/utf.h"
#include "dom/document_images.h"
#include "dom/ports/style_resources.h"
#include "style/cascade/style.h"
#include "style/values/background_values.h"
#include "style/values/converters.h"
#include "style/values/gradient_values.h"
#include "style/values/keyword_values.h"
#include "style/values/keywords.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"

namespace html {

namespace {

// The pointer test guards function values that carry no function object.
bool is_function(const tool::value& v, const char16_t* name) {
  return v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(name);
}

// The record of a URL; a URL with a fragment also keeps the record of the URL without it.
bool image_for_url(const element_context& ctx, image_ref& ref, tool::wchars url) {
  // The reference is written only after the main record has been found, so every failure leaves it
  // as it was.
  style_resources* r = installed_style_resources();
  element* doc = ctx.document();
  if (!r || !doc) return false;
  tool::string narrow = tool::ustring_to_ansi(url);
  tool::handle<image_rec> image = r->image_record(doc, narrow());
  if (!image) return false;
  tool::handle<image_rec> base;
  int hash = narrow().index_of('#');
  // For "a.svg#icon" the base is the record of "a.svg". A URL that starts with '#' has nothing
  // before the fragment, so its base stays null, as it does for a URL without a fragment.
  if (hash > 0) base = r->image_record(doc, tool::chars(narrow.c_str(), size_t(hash)));
  ref.image = image;
  ref.base = base;
  ref.url = narrow;
  return true;
}

// Puts the layer back to no image, code 0 for attachment and repeat, and auto for positions and
// sizes, so nothing from an earlier declaration survives a shorthand.
void reset_layer(image_layer& layer) {
  layer.image.image = none_image_record();
  layer.image.base = nullptr;
  layer.image.url = tool::string();
  layer.attachment = 0;
  layer.repeat = 0;
  for (length_triple& p : layer.position) p = auto_length();
  for (length_triple& l : layer.size) l = auto_length();
}

// A top-to-bottom (vertical) or left-to-right gradient of two colours.
tool::handle<gradient> two_color_gradient(uint64_t from, uint64_t to, bool vertical) {
  // The line starts at 0%, 0% and ends at 0%, 100% when vertical or 100%, 0% when horizontal, so
  // it scales with the box.
  tool::handle<linear_gradient> g = new linear_gradient();
  g->x1 = percent_length(0);
  g->y1 = percent_length(0);
  g->x2 = percent_length(vertical ? 0 : 100);
  g->y2 = percent_length(vertical ? 100 : 0);
  gradient_add_stop(*g, 0, from);
  gradient_add_stop(*g, 1, to);
  return g.ptr();
}

// The loop both shorthands share; colours go to `on_color`, which answers whether it took one.
template <typename OnColor>
void read_layer_terms(const element_context& ctx, image_layer& layer, tool::handle<gradient>& grad,
                      tool::slice<tool::value> terms, OnColor on_color) {
  // Each round must shorten the slice or return. The single-term branches prune it here, while the
  // position and repeat readers may take several terms and have to advance it themselves.
  while (terms.length) {
    const tool::value& t = terms[0];
    int32_t attachment;
    gool::color c;
    if (parse_image_ref(ctx, layer.image, t)) {
      terms = terms.prune(1);
    } else if (parse_attachment(attachment, t)) {
      layer.attachment = attachment;
      terms = terms.prune(1);
    } else if (parse_gradient(grad, t)) {
      // A colour that on_color refuses is not consumed: it falls through to the position and
      // repeat readers, and ends the loop if they refuse it too.
      terms = terms.prune(1);
    } else if (try_color_from_value(c, t) && on_color(c)) {
      terms = terms.prune(1);
    } else if (read_background_position(layer, terms)) {
    } else {
      int32_t repeat;
      if (!read_background_repeat(repeat, terms)) return;
      layer.repeat = repeat;
    }
  }
}

}  // namespace

image_rec* none_image_record() { return empty_image_record(); }

// Each accepted form fills all three fields, so no base or URL of a previous image is left beside
// the new record.
bool parse_image_ref(const element_context& ctx, image_ref& ref, const tool::value& v) {
  if (value_is_none_marker(v)) {
    ref.image = none_image_record();
    ref.base = nullptr;
    ref.url = tool::string();
    return true;
  }
  if (value_is_url(v)) return image_for_url(ctx, ref, v.get_chars());
  if (is_function(v, u"image-map")) {
    const tool::function_value& f = *v.get_function();
    int n = f.args.size();
    style_resources* r = installed_style_resources();
    // The optional second argument is the part; when it is missing, an empty part is passed on.
    if ((n != 1 && n != 2) || !r || !ctx.document()) return false;
    tool::ustring map = value_get_wstring(f.args.value(0));
    tool::ustring part = n == 2 ? value_get_wstring(f.args.value(1)) : tool::ustring();
    tool::handle<image_rec> image = r->image_map_record(ctx.document(), map(), part());
    if (!image) return false;
    ref.image = image;
    ref.base = nullptr;
    ref.url = tool::string();
    return true;
  }
  if (is_function(v, u"url")) {
    const tool::function_value& f = *v.get_function();
    return f.args.size() == 1 && image_for_url(ctx, ref, value_get_wstring(f.args.value(0))());
  }
  // The minimum length of 5 is that of "url()", so the opening and closing brackets are distinct
  // characters. "url(a.png)" yields "a.png"; the prefix is compared with case.
  if (v.is_string()) {
    tool::wchars text = v.get_chars();
    if (text.length >= 5 && text.sub(0, 4) == tool::wchars(u"url(") && text[text.length - 1] == u')')
      return image_for_url(ctx, ref, text.sub(4, text.length - 1));
  }
  return false;
}

// The match is a position counted from 1, with 0 for no match, hence the subtraction: "fixed"
// matches as 2 and is stored as 1.
bool parse_attachment(int32_t& out, const tool::value& v) {
  int which = match_one_of_four(v, "scroll", "fixed", "local", nullptr);
  if (!which) return false;
  out = which - 1;
  return true;
}

// Terms after the second are ignored, and an unreadable second term does not fail the call.
bool parse_layer_size(length_triple& width, length_triple& height, tool::slice<tool::value> terms) {
  if (!terms.length) return false;
  if (int k = match_one_of_four(terms[0], "cover", "contain", nullptr, nullptr)) {
    // Both axes get the same keyword length: 17 is cover and 18 is contain, the codes that
    // length_unit_text writes as those words.
    length_triple l = length_triple::of(tool::keyword, k == 1 ? 17 : 18);
    width = l;
    height = l;
    return true;
  }
  if (!length_from_value(width, terms[0], as_dips)) return false;
  if (terms.length < 2 || !length_from_value(height, terms[1], as_dips)) height = auto_length();
  return true;
}

void parse_background(const element_context& ctx, style& s, tool::slice<tool::value> terms) {
  reset_layer(s.background);
  s.background_color = NONE_COLOR;
  s.background_gradient = shared_null_gradient();
  uint64_t colors[4];
  int count = 0;
  read_layer_terms(ctx, s.background, s.background_gradient, terms, [&](gool::color c) {
    // Refusing a fifth colour keeps the array in bounds and stops the shared loop.
    if (count == 4) return false;
    colors[count++] = c.v;
    if (count == 1) s.background_color = c.v;
    return true;
  });
  // Done after the loop, so four pairing colours replace a gradient given among the terms; with
  // fewer colours that gradient stays.
  if (count == 4) four_color_gradient(s.background_gradient, colors);
}

// Red, red, blue, blue runs from red at the top to blue at the bottom; red, blue, blue, red runs
// from red at the left to blue at the right. Four equal colours match the first test and give a
// vertical gradient.
void four_color_gradient(tool::handle<gradient>& out, const uint64_t colors[4]) {
  // corners: top-left, top-right, bottom-right, bottom-left
  if (colors[0] == colors[1] && colors[2] == colors[3])
    out = two_color_gradient(colors[0], colors[2], true);
  else if (colors[0] == colors[3] && colors[1] == colors[2])
    out = two_color_gradient(colors[0], colors[2], false);
}

// Unlike the background, every colour is accepted and the last one wins.
void parse_foreground(const element_context& ctx, style& s, tool::slice<tool::value> terms) {
  reset_layer(s.foreground);
  s.foreground_color = NONE_COLOR;
  s.foreground_gradient = shared_null_gradient();
  read_layer_terms(ctx, s.foreground, s.foreground_gradient, terms, [&](gool::color c) {
    s.foreground_color = c.v;
    return true;
  });
}

// Nothing is reset first, so fields that no term sets keep their values.
void parse_list_style(const element_context& ctx, style& s, tool::slice<tool::value> terms) {
  for (const tool::value& t : terms) {
    int32_t code;
    // Tested before the image reader, which would also accept the none marker and clear the image
    // instead of the list type.
    if (value_is_none_marker(t))
      s.list_style_type = 0;
    else if (parse_image_ref(ctx, s.list_style_image, t)) {
    } else if (keyword_from_value(list_style_position_keywords(), code, t))
      s.list_style_position = code;
    else if (keyword_from_value(list_style_type_keywords(), code, t))
      s.list_style_type = code;
  }
}

}  // namespace html
