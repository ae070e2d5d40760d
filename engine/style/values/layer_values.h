// Converters of the background and foreground layers as wholes: image references, the
// "background" and "foreground" shorthands, the layer size and attachment, and "list-style".
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "style/cascade/image_layer.h"
#include "style/values/element_context.h"
#include "style/values/length_triple.h"

namespace html {

class gradient;

class style;

// The record that stands for "none": no image, empty URL; one per process.
image_rec* none_image_record();

// The none marker, a url token, url(...) as a function or as plain text, or image-map(name[, part]).
// The records come from the context's document through the installed style resources; false
// (the reference untouched) for anything else.
bool parse_image_ref(const element_context& ctx, image_ref& ref, const tool::value& v);
// "scroll" 0, "fixed" 1, "local" 2.
bool parse_attachment(int32_t& out, const tool::value& v);
// "cover" or "contain" for both axes; else a width (bare numbers are dips) and an optional height
// (auto when absent or unreadable).
bool parse_layer_size(length_triple& width, length_triple& height, tool::slice<tool::value> terms);

// The shorthands reset their layer, colour and gradient, then place each term with the first
// reader that takes it, and stop at the first term none takes. Four background colours make a
// two-colour gradient when they pair up vertically or horizontally.
void parse_background(const element_context& ctx, style& s, tool::slice<tool::value> terms);
// Four corner colours that pair up vertically or horizontally make a two-colour gradient; other
// sets leave the handle alone.
void four_color_gradient(tool::handle<gradient>& out, const uint64_t colors[4]);
void parse_foreground(const element_context& ctx, style& s, tool::slice<tool::value> terms);
// "none", then image, position and type, each term where it fits; other terms are skipped.
void parse_list_style(const element_context& ctx, style& s, tool::slice<tool::value> terms);

}  // namespace html
