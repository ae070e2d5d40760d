// Readers of properties with a value form of their own: border radii, overflow with its scroll
// manner, the cursor, drag and drop, font-variant, opacities, the miter limit, animation durations
// and counts; the value tests the property applier shares; and the URL of an element attribute.
// Each answers whether it understood the value; false leaves the style's field unchanged.
#pragma once
#include <array>
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"
#include "base/value.h"
#include "graphics/cursor.h"
#include "style/values/element_context.h"
#include "style/values/length_triple.h"

namespace html {

class attribute_list;
class style;

// Corners top-left, top-right, bottom-right, bottom-left, each a horizontal and a vertical radius.
using corner_radii = std::array<length_triple, 8>;

// One to four horizontal radii, then optionally "/" and one to four vertical radii.
bool read_border_radius(corner_radii& corners, tool::slice<tool::value> values);
// One value sets both radii of the corner, two set them in turn.
bool read_corner_radius(corner_radii& corners, int corner, tool::slice<tool::value> values);
bool read_corner_radius_axis(corner_radii& corners, int corner, int axis, const tool::value& v);

bool read_overflow(int32_t& code, tool::value& scroll_manner, tool::slice<tool::value> values);
// The none and inherit markers and a scroll-manner(...) function, kept as they are.
bool read_scroll_manner(tool::value& out, const tool::value& v);

// A stock cursor name, "none", inherit, a url (with a hot spot when followed by two integers) or a
// cursor object. Cursors come through the installed style resources.
bool read_cursor(tool::handle<gool::cursor>& out, tool::slice<tool::value> values, const element_context& ctx);
// The stock cursor number of a name; -1 when the table lacks it.
int stock_cursor_number(tool::wchars name);

bool read_draggable(int32_t& out, const tool::value& v);
bool read_drop(int32_t& out, const tool::value& v);
// Ligature keywords and caps keywords in any order.
bool read_font_variant(style& s, tool::slice<tool::value> values);

// 0..255 from 0..1; -2 for inherit; -1 for values it does not take (lengths and percentages).
bool read_opacity_byte(int32_t& out, const tool::value& v);
bool read_float_or_unset(float& out, const tool::value& v);
bool read_duration_ms(int32_t& out, const tool::value& v);
bool read_iteration_count(int32_t& out, const tool::value& v);

// Value tests of the property applier.
tool::ustring value_string(const tool::value& v);
bool value_is_selector_string(const tool::value& v);
bool value_is_identifier(const tool::value& v, tool::wchars text);
// var(--name[, default]), color(...) and length(...) of a variable: the name without "--".
bool variable_reference(const tool::value& v, tool::string& name, tool::value& def);

// A style's narrow URL text as a url string value; undefined for none.
tool::value url_reference_to_value(const tool::string& reference);
// The attribute's URL: fragments as they are, other text percent-encoded where needed and resolved
// against the base URL.
tool::string element_attribute_url(const attribute_list& attributes, tool::chars base_url, uint32_t attribute);

}  // namespace html
