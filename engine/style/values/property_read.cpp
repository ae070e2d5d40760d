/*
 * Turns one property of a computed style into a script value, with one switch that picks the field
 * for the property id and a small converter for the field's storage form. Each converter for
 * colours, integers, reals, opacities, text and images knows its own unset marker and maps it to
 * the undefined value, so a caller sees one form of "not set" whatever the field uses inside.
 * Keywords, lengths, shadows, transforms, gradients and aspects are turned into values by
 * functions from the other style/values headers. Nothing in the style is changed, and a call
 * depends on no earlier call.
 */
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "style/cascade/style.h"
#include "style/values/aspect_values.h"
#include "style/values/background_values.h"
#include "style/values/flow_values.h"
#include "style/values/gradient_values.h"
#include "style/values/keyword_values.h"
#include "style/values/length_text.h"
#include "style/values/property_readers.h"
#include "style/values/property_values.h"
#include "style/values/shadow_values.h"
#include "style/values/transform_values.h"

namespace html {

using namespace css_property;
using tool::value;

namespace {

// There is no unset test here, unlike in the helpers below: the raw code goes to keyword_to_value
// together with the property's own keyword table, and that function decides what an unset or
// unlisted code becomes. The table must match the field, since the same number can mean different
// words in different tables.
value keyword_field(const keyword_descriptor& d, int32_t code) { return keyword_to_value(d, code); }

value colour_field(uint64_t c) {
  // The null colour: negative with the low word 0.
  if ((c >> 63) && uint32_t(c) == 0) return value();
  // Both halves of the test are needed. 0x8000000000000000 is undefined, but 0x8000000000000001
  // has a non-zero low word and is passed on as a colour, and so is plain 0, because its top bit
  // is clear.
  return value::make_color(c);
}

// Only the UNDEFINED_VALUE marker reads as unset, so 0 is returned as the number 0.
value integer_field(int32_t n) { return n == UNDEFINED_VALUE ? value() : value::make_int(n); }

// Opacity is stored as an integer on a 0 to 255 scale, with negative numbers as markers. The
// markers must be tested before the division, or they would come out as small negative opacities.
value opacity_field(int32_t b) {
  // -1 is the unset marker.
  if (b == -1) return value();
  // -2 gives the same special null that the flow property returns for INHERIT_VALUE, so it stays
  // distinct from both unset and a number.
  if (b == -2) return value::make_null(0xFFFF);
  // 255 gives 1.0, 51 gives 0.2 and 0 gives 0.0. The divisor is a floating-point literal on
  // purpose: integer division would turn everything below 255 into 0.
  return value::make_float(b / 255.0);
}

// The comparison is exact, so only a field holding the marker itself counts as unset. A number
// merely close to it is returned as a number.
value real_field(float f) { return f == REAL_UNDEFINED ? value() : value::make_float(f); }

// For strings stored as narrow text, which are widened before they become a value. Empty is the
// unset marker, so an empty string and a missing one read the same. The kind tags the result as
// plain text, URL or selector without altering the characters here.
value text_field(const tool::string& t, tool::string_kind kind) {
  if (t.is_empty()) return value();
  return value::make_string(tool::ansi_to_ustring(t()), kind);
}

// An image reads as the URL it was given; "none" and image maps as undefined.
value image_field(const image_ref& ref) { return ref.image ? url_reference_to_value(ref.url) : value(); }

}  // namespace

tool::value property_values::get_style_property(const style& s, int property) {
  // Index order of the four-sided arrays: border style, colour and width, margin, padding and
  // image position. A new four-sided case must use the same order, or it will read a neighbouring
  // side.
  const int L = 0, T = 1, R = 2, B = 3;
  switch (property) {
    case PROP_DIRECTION:
      return keyword_field(direction_keywords(), s.direction);
    case PROP_DISPLAY:
      // The qualified name takes this member from the rect_style base, whatever else style
      // declares under that name. Visibility and position below do the same, and appearance is
      // taken from para_style.
      return keyword_field(display_keywords(), s.rect_style::display);
    case PROP_VISIBILITY:
      return keyword_field(visibility_keywords(), s.rect_style::visibility);
    case PROP_CLEAR:
      return keyword_field(clear_keywords(), s.clear);
    case PROP_FONT_STYLE:
      return keyword_field(keywords(KEYWORDS_FONT_STYLE), s.font_style);
    case PROP_FONT_VARIANT_LIGATURES:
      return keyword_field(font_variant_ligatures_keywords(), s.font_variant_ligatures);
    case PROP_FONT_RENDERING_MODE:
      return keyword_field(font_rendering_mode_keywords(), s.font_rendering_mode);
    case PROP_TEXT_ALIGN:
      return keyword_field(text_align_keywords(), s.text_align);
    case PROP_TEXT_DECORATION_STYLE:
      return keyword_field(text_decoration_style_keywords(), s.text_decoration_style);
    case PROP_TEXT_DECORATION_LINE:
      return keyword_field(text_decoration_keywords(), s.text_decoration_line);
    case PROP_TEXT_OVERFLOW:
      return keyword_field(text_overflow_keywords(), s.text_overflow);
    case PROP_TEXT_TRANSFORM:
      return keyword_field(text_transform_keywords(), s.text_transform);
    case PROP_WHITE_SPACE:
      return keyword_field(white_space_keywords(), s.white_space);
    case PROP_WORD_WRAP:
      return keyword_field(overflow_wrap_keywords(), s.word_wrap);
    case PROP_WORD_BREAK:
      return keyword_field(word_break_keywords(), s.word_break);
    case PROP_BOX_SIZING:
      return keyword_field(box_sizing_keywords(), s.box_sizing);
    case PROP_CLIP_BOX:
      return keyword_field(clip_box_keywords(), s.clip_box);
    case PROP_VERTICAL_ALIGN:
      return keyword_field(vertical_align_keywords(), s.vertical_align);
    case PROP_CONTENT_VERTICAL_ALIGN:
      // Shares the word table of vertical-align but reads a field of its own, so the two can
      // differ.
      return keyword_field(vertical_align_keywords(), s.content_vertical_align);
    case PROP_HORIZONTAL_ALIGN:
    case PROP_CONTENT_HORIZONTAL_ALIGN:
      // Both property names read this one field, with the words of text-align, so they report the
      // same value.
      return keyword_field(text_align_keywords(), s.horizontal_align);
    case PROP_BACKGROUND_CLIP:
      return keyword_field(clip_keywords(), s.background.clip);
    case PROP_FOREGROUND_CLIP:
      return keyword_field(clip_keywords(), s.foreground.clip);
    case PROP_BORDER_LEFT_STYLE:
      return keyword_field(border_style_keywords(), s.border_style[L]);
    case PROP_BORDER_TOP_STYLE:
      return keyword_field(border_style_keywords(), s.border_style[T]);
    case PROP_BORDER_RIGHT_STYLE:
      return keyword_field(border_style_keywords(), s.border_style[R]);
    case PROP_BORDER_BOTTOM_STYLE:
      return keyword_field(border_style_keywords(), s.border_style[B]);
    case PROP_BORDER_COLLAPSE:
      return keyword_field(border_collapse_keywords(), s.border_collapse);
    case PROP_LIST_STYLE_POSITION:
      return keyword_field(list_style_position_keywords(), s.list_style_position);
    case PROP_LIST_STYLE_TYPE:
      return keyword_field(list_style_type_keywords(), s.list_style_type);
    case PROP_LIST_MARKER_STYLE:
      // List markers use the words of border styles, as the outline style below does.
      return keyword_field(border_style_keywords(), s.list_marker_style);
    case PROP_OVERFLOW_X:
      return keyword_field(overflow_keywords(), s.overflow_x);
    case PROP_OVERFLOW_Y:
      return keyword_field(overflow_keywords(), s.overflow_y);
    case PROP_OUTLINE_STYLE:
      return keyword_field(border_style_keywords(), s.outline_style);
    case PROP_IMAGE_RENDERING:
      return keyword_field(image_rendering_keywords(), s.image_rendering);
    case PROP_POSITION:
      return keyword_field(position_keywords(), s.rect_style::position);
    case PROP_FILL_RULE:
      return keyword_field(fill_rule_keywords(), s.fill_rule);
    case PROP_STROKE_LINECAP:
      return keyword_field(stroke_linecap_keywords(), s.stroke_linecap);
    case PROP_STROKE_LINEJOIN:
      return keyword_field(stroke_linejoin_keywords(), s.stroke_linejoin);
    case PROP_ANIMATION_DIRECTION:
      return keyword_field(animation_direction_keywords(), s.animation_direction);
    case PROP_ANIMATION_FILL_MODE:
      return keyword_field(animation_fill_mode_keywords(), s.animation_fill_mode);
    case PROP_ANIMATION_PLAY_STATE:
      return keyword_field(animation_play_state_keywords(), s.animation_play_state);
    case PROP_APPEARANCE:
      return keyword_field(keywords(KEYWORDS_APPEARANCE), s.para_style::appearance);
    case PROP_POPUP_ATTACHMENT:
      return keyword_field(keywords(KEYWORDS_POPUP_ATTACHMENT), s.popup_attachment);
    case PROP_BACKGROUND_ATTACHMENT:
      return keyword_field(image_attachment_keywords(), s.background.attachment);
    case PROP_FOREGROUND_ATTACHMENT:
      return keyword_field(image_attachment_keywords(), s.foreground.attachment);
    case PROP_FLOAT:
      // No keyword table is involved: the field itself is returned.
      return s.float_;

    case PROP_COLOR:
      return colour_field(s.color);
    case PROP_TEXT_DECORATION_COLOR:
      return colour_field(s.text_decoration_color);
    case PROP_TEXT_SELECTION_COLOR:
      return colour_field(s.text_selection_color);
    case PROP_TEXT_SELECTION_BACKGROUND_COLOR:
      return colour_field(s.text_selection_background_color);
    case PROP_TEXT_SELECTION_CARET_COLOR:
      return colour_field(s.text_selection_caret_color);
    case PROP_BACKGROUND_COLOR:
      return colour_field(s.background_color);
    case PROP_BORDER_LEFT_COLOR:
      return colour_field(s.border_color[L]);
    case PROP_BORDER_TOP_COLOR:
      return colour_field(s.border_color[T]);
    case PROP_BORDER_RIGHT_COLOR:
      return colour_field(s.border_color[R]);
    case PROP_BORDER_BOTTOM_COLOR:
      return colour_field(s.border_color[B]);
    case PROP_LIST_MARKER_COLOR:
      return colour_field(s.list_marker_color);
    case PROP_OUTLINE_COLOR:
      return colour_field(s.outline_color);
    case PROP_FOREGROUND_COLOR:
      return colour_field(s.foreground_color);
    case PROP_FILL:
      return colour_field(s.fill);
    case PROP_STROKE:
    case PROP_STOP_COLOR:
      // Stroke and stop colour share one field, so asking for either gives the same colour.
      return colour_field(s.stroke);

    case PROP_FONT_FAMILY:
      // The family name goes straight to make_string, without the widening and the empty test of
      // text_field.
      return value::make_string(s.font_family, tool::string_kind::plain);

    case PROP_FONT_SIZE:
      // Lengths are passed on as stored, with no unset test in this switch. What an undefined
      // length becomes is settled in length_to_value, so all the length cases agree.
      return length_to_value(s.font_size);
    case PROP_LETTER_SPACING:
      return length_to_value(s.letter_spacing);
    case PROP_LINE_HEIGHT:
      return length_to_value(s.line_height);
    case PROP_TEXT_DECORATION_THICKNESS:
      return length_to_value(s.text_decoration_thickness);
    case PROP_TEXT_INDENT:
      return length_to_value(s.text_indent);
    case PROP_MIN_HEIGHT:
      return length_to_value(s.min_height);
    case PROP_MIN_WIDTH:
      return length_to_value(s.min_width);
    case PROP_MAX_HEIGHT:
      return length_to_value(s.max_height);
    case PROP_MAX_WIDTH:
      return length_to_value(s.max_width);
    case PROP_HEIGHT:
      return length_to_value(s.height);
    case PROP_WIDTH:
      return length_to_value(s.width);
    case PROP_BACKGROUND_WIDTH:
      // Image sizes are two-element arrays, with width at 0 and height at 1. They do not follow
      // the L, T, R, B order.
      return length_to_value(s.background.size[0]);
    case PROP_BACKGROUND_HEIGHT:
      return length_to_value(s.background.size[1]);
    case PROP_FOREGROUND_WIDTH:
      return length_to_value(s.foreground.size[0]);
    case PROP_FOREGROUND_HEIGHT:
      return length_to_value(s.foreground.size[1]);
    case PROP_BORDER_LEFT_WIDTH:
      return length_to_value(s.border_width[L]);
    case PROP_BORDER_TOP_WIDTH:
      return length_to_value(s.border_width[T]);
    case PROP_BORDER_RIGHT_WIDTH:
      return length_to_value(s.border_width[R]);
    case PROP_BORDER_BOTTOM_WIDTH:
      return length_to_value(s.border_width[B]);
    case PROP_MARGIN_LEFT:
      return length_to_value(s.margin[L]);
    case PROP_MARGIN_TOP:
      return length_to_value(s.margin[T]);
    case PROP_MARGIN_RIGHT:
      return length_to_value(s.margin[R]);
    case PROP_MARGIN_BOTTOM:
      return length_to_value(s.margin[B]);
    case PROP_PADDING_LEFT:
      return length_to_value(s.padding[L]);
    case PROP_PADDING_TOP:
      return length_to_value(s.padding[T]);
    case PROP_PADDING_RIGHT:
      return length_to_value(s.padding[R]);
    case PROP_PADDING_BOTTOM:
      return length_to_value(s.padding[B]);
    case PROP_LIST_MARKER_SIZE:
      return length_to_value(s.list_marker_size);
    case PROP_OUTLINE_WIDTH:
      return length_to_value(s.outline_width);
    case PROP_OUTLINE_OFFSET:
      return length_to_value(s.outline_offset);
    case PROP_LEFT:
      return length_to_value(s.left);
    case PROP_RIGHT:
      return length_to_value(s.right);
    case PROP_TOP:
      return length_to_value(s.top);
    case PROP_BOTTOM:
      return length_to_value(s.bottom);
    case PROP_BORDER_SPACING_X:
      return length_to_value(s.border_spacing_x);
    case PROP_BORDER_SPACING_Y:
      return length_to_value(s.border_spacing_y);
    case PROP_OUTLINE_SHIFT_X:
      return length_to_value(s.outline_shift_x);
    case PROP_OUTLINE_SHIFT_Y:
      return length_to_value(s.outline_shift_y);
    case PROP_BORDER_TOP_LEFT_RADIUS_X:
    case PROP_BORDER_TOP_LEFT_RADIUS_Y:
    case PROP_BORDER_TOP_RIGHT_RADIUS_X:
    case PROP_BORDER_TOP_RIGHT_RADIUS_Y:
    case PROP_BORDER_BOTTOM_RIGHT_RADIUS_X:
    case PROP_BORDER_BOTTOM_RIGHT_RADIUS_Y:
    case PROP_BORDER_BOTTOM_LEFT_RADIUS_X:
    case PROP_BORDER_BOTTOM_LEFT_RADIUS_Y: {
      // Maps each radius property to its place in border_radius: corners clockwise from top left,
      // X before Y. The bottom right Y radius, for example, is element 5, the third corner's
      // second entry. Matching by id means the property constants need not be consecutive or in
      // this order.
      static const int slot[][2] = {
          {PROP_BORDER_TOP_LEFT_RADIUS_X, 0},     {PROP_BORDER_TOP_LEFT_RADIUS_Y, 1},
          {PROP_BORDER_TOP_RIGHT_RADIUS_X, 2},    {PROP_BORDER_TOP_RIGHT_RADIUS_Y, 3},
          {PROP_BORDER_BOTTOM_RIGHT_RADIUS_X, 4}, {PROP_BORDER_BOTTOM_RIGHT_RADIUS_Y, 5},
          {PROP_BORDER_BOTTOM_LEFT_RADIUS_X, 6},  {PROP_BORDER_BOTTOM_LEFT_RADIUS_Y, 7}};
      for (const auto& e : slot)
        if (e[0] == property) return length_to_value(s.border_radius[size_t(e[1])]);
      // Not reached while each case label above has a row in the table. A label added without a
      // row would end here and read as undefined.
      return value();
    }
    case PROP_TRANSFORM_ORIGIN_X:
      return length_to_value(s.transform_origin_x);
    case PROP_TRANSFORM_ORIGIN_Y:
      return length_to_value(s.transform_origin_y);
    case PROP_STROKE_WIDTH:
      return length_to_value(s.stroke_width);
    case PROP_STROKE_DASHOFFSET:
      return length_to_value(s.stroke_dashoffset);
    case PROP_BACKGROUND_POSITION_LEFT:
      return length_to_value(s.background.position[L]);
    case PROP_BACKGROUND_POSITION_TOP:
      return length_to_value(s.background.position[T]);
    case PROP_BACKGROUND_POSITION_RIGHT:
      return length_to_value(s.background.position[R]);
    case PROP_BACKGROUND_POSITION_BOTTOM:
      return length_to_value(s.background.position[B]);
    case PROP_FOREGROUND_POSITION_LEFT:
      return length_to_value(s.foreground.position[L]);
    case PROP_FOREGROUND_POSITION_TOP:
      return length_to_value(s.foreground.position[T]);
    case PROP_FOREGROUND_POSITION_RIGHT:
      return length_to_value(s.foreground.position[R]);
    case PROP_FOREGROUND_POSITION_BOTTOM:
      return length_to_value(s.foreground.position[B]);

    case PROP_FONT_WEIGHT:
      return integer_field(s.font_weight);
    case PROP_TAB_SIZE:
      return integer_field(s.tab_size);
    case PROP_BACKGROUND_IMAGE_FRAME:
      return integer_field(s.background.frame);
    case PROP_FOREGROUND_IMAGE_FRAME:
      return integer_field(s.foreground.frame);
    case PROP_Z_INDEX:
      return integer_field(s.z_index);
    // Page breaks are returned as their stored integer codes and not as keywords.
    case PROP_PAGE_BREAK_BEFORE:
      return integer_field(s.page_break_before);
    case PROP_PAGE_BREAK_AFTER:
      return integer_field(s.page_break_after);
    case PROP_PAGE_BREAK_INSIDE:
      return integer_field(s.page_break_inside);

    case PROP_OPACITY:
      return opacity_field(s.opacity);
    case PROP_FILL_OPACITY:
      return opacity_field(s.fill_opacity);
    case PROP_STROKE_OPACITY:
    case PROP_STOP_OPACITY:
      // One field serves both stroke and stop opacity, as with their colours.
      return opacity_field(s.stroke_opacity);
    case PROP_STROKE_MITERLIMIT:
      return real_field(s.stroke_miterlimit);
    case PROP_ZOOM:
      return real_field(s.zoom);

    case PROP_CONTENT:
      // This field and the three after it are returned directly, so whatever they hold when unset
      // is what the caller receives.
      return s.content;
    case PROP_STROKE_DASHARRAY:
      return s.stroke_dasharray;
    case PROP_SCROLL_MANNER_X:
      return s.scroll_manner_x;
    case PROP_SCROLL_MANNER_Y:
      return s.scroll_manner_y;

    case PROP_BACKGROUND_IMAGE:
      // The test in image_field is on the image and not on its URL, so a reference that has a URL
      // but no image reads as undefined.
      return image_field(s.background.image);
    case PROP_FOREGROUND_IMAGE:
      return image_field(s.foreground.image);
    case PROP_LIST_STYLE_IMAGE:
      return image_field(s.list_style_image);
    case PROP_BACKGROUND_REPEAT:
      return background_repeat_to_value(s.background.repeat);
    case PROP_FOREGROUND_REPEAT:
      return background_repeat_to_value(s.foreground.repeat);
    case PROP_TEXT_SHADOW:
      // A missing list is answered here, so shadows_to_value is not called with null from this
      // switch. Box shadows and transforms follow the same pattern.
      return s.text_shadow ? shadows_to_value(s.text_shadow) : value();
    case PROP_BOX_SHADOW:
      return s.box_shadow ? shadows_to_value(s.box_shadow) : value();
    case PROP_TRANSFORM:
      return s.transforms ? transforms_to_value(s.transforms) : value();
    case PROP_BACKGROUND_GRADIENT:
      // Two separate tests: the first keeps a null pointer from being dereferenced, and the second
      // recognises the shared null gradient by identity, so that it reads as undefined and is not
      // converted like a real one.
      return s.background_gradient && s.background_gradient != shared_null_gradient()
                 ? s.background_gradient->to_value()
                 : value();
    case PROP_FOREGROUND_GRADIENT:
      return s.foreground_gradient && s.foreground_gradient != shared_null_gradient()
                 ? s.foreground_gradient->to_value()
                 : value();
    case PROP_ASPECT:
      return aspects_to_value(s.aspects);
    case PROP_TRANSITION_DELAY:
      // The four transition properties live together in one optional object. Without it all four
      // are undefined; with it each part is returned as stored.
      return s.transitions ? s.transitions->delay : value();
    case PROP_TRANSITION_DURATION:
      return s.transitions ? s.transitions->duration : value();
    case PROP_TRANSITION_PROPERTY:
      return s.transitions ? s.transitions->property : value();
    case PROP_TRANSITION_TIMING_FUNCTION:
      return s.transitions ? s.transitions->timing_function : value();
    case PROP_FLOW:
      // The order of these tests matters. Unset comes first, so a flow_def is ignored while flow
      // is undefined.
      if (s.flow == UNDEFINED_VALUE) return value();
      // A custom definition wins over the code in flow, including INHERIT_VALUE.
      if (s.flow_def) return value::make_function(s.flow_def);
      // Must come before flow_kind_to_value, which would otherwise be handed the inherit marker as
      // a flow kind.
      if (s.flow == INHERIT_VALUE) return value::make_null(0xFFFF);
      return flow_kind_to_value(s.flow);

    case PROP_BEHAVIOR:
      return text_field(s.behavior, tool::string_kind::plain);
    case PROP_VERTICAL_SCROLLBAR:
      return text_field(s.vertical_scrollbar, tool::string_kind::plain);
    case PROP_HORIZONTAL_SCROLLBAR:
      return text_field(s.horizontal_scrollbar, tool::string_kind::plain);
    case PROP_STYLE_SET:
      return text_field(s.style_set, tool::string_kind::plain);
    case PROP_ROLE:
      // Follows the same empty rule as text_field, but the role is given to make_string without
      // being widened.
      return s.role.is_empty() ? value() : value::make_string(s.role, tool::string_kind::plain);
    case PROP_ANIMATION_NAME:
      // The kind differs from the plain strings around it, though the text is still widened by
      // text_field.
      return text_field(s.animation_name, tool::string_kind::plain_narrow);
    case PROP_PROTOTYPE: {
      // The name alone decides whether the property is set: a URL without a name is not reported.
      if (s.prototype.is_empty()) return value();
      // The result always has two elements, name then URL. A name with an empty URL gives the name
      // followed by undefined, so the positions stay fixed for the caller.
      value pair[2] = {text_field(s.prototype, tool::string_kind::plain),
                       text_field(s.prototype_url, tool::string_kind::url)};
      return value::make_array(tool::slice<value>(pair, 2));
    }
    case PROP_CONTEXT_MENU:
      // The URL wins when both are set. The string kind, url or selector, tells the caller which
      // form was used, and if both are empty text_field gives undefined.
      if (!s.context_menu_url.is_empty()) return text_field(s.context_menu_url, tool::string_kind::url);
      return text_field(s.context_menu, tool::string_kind::selector);
    case PROP_ACCEPT_DROP:
      return text_field(s.accept_drop, tool::string_kind::selector);
    case PROP_HIT_MARGIN: {
      // Only the first side is tested, and it stands for the whole margin. If it is defined, all
      // four are converted, in array order.
      if (s.hit_margin[0].is_undefined()) return value();
      value sides[4];
      for (int i = 0; i < 4; ++i) sides[i] = length_to_value(s.hit_margin[size_t(i)]);
      return value::make_array(tool::slice<value>(sides, 4));
    }
    case PROP_POPUP_POSITION: {
      if (s.popup_anchor_point == UNDEFINED_VALUE) return value();
      // The anchor point decides whether the property is set. With anchor 7 and no popup point the
      // result is 7 followed by undefined; a popup point alone, without an anchor, reads as
      // undefined.
      value pair[2] = {value::make_int(s.popup_anchor_point), integer_field(s.popup_point)};
      return value::make_array(tool::slice<value>(pair, 2));
    }
    case PROP_ANIMATION_DURATION:
      // Here the unset marker is -1 and not UNDEFINED_VALUE, so a duration of 0 is a real value
      // and is returned as 0. The delay uses the same marker.
      return s.animation_duration == -1 ? value() : value::make_int(s.animation_duration);
    case PROP_ANIMATION_DELAY:
      return s.animation_delay == -1 ? value() : value::make_int(s.animation_delay);
    case PROP_ANIMATION_ITERATION_COUNT:
      // For the count the unset marker is 0, so -1, which means unset for duration and delay, is
      // returned here as a number.
      return s.animation_iteration_count == 0 ? value() : value::make_int(s.animation_iteration_count);
    // An id with no case of its own reads as undefined, so the caller cannot tell it from a
    // property that is merely unset.
    default:
      return value();
  }
}

}  // namespace html
