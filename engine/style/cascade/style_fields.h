// The field tables of the computed style's three parts: kind and name of every field, in the
// record's order (the order of equality, hashing and overlaying). Each kind has its storage type,
// initial (undefined) value and its equality, hash and overlay rules in style_field_kinds.h.
//
// Kinds: KW keyword code; KWBITS keyword bit set (overlays combine); COLOR 64-bit colour; LEN
// length; OPAC opacity 0..255; REAL float; DUR milliseconds; COUNT iteration count; U32 packed
// word; STR narrow and WSTR wide text; VAL tool::value; CURSOR, GRAD, FILTER, FLOWDEF, SHADOW
// handles; IMGREF image reference; LAYER image layer; LEN4, COLOR4, KW4 four sides; LEN8 eight
// radii; EASING timing function; BAGREF weak reference to the declaring style bag.
#pragma once

#define HALVIR_CHAR_STYLE_FIELDS(X)         \
  X(WSTR, font_family)                      \
  X(LEN, font_size)                         \
  X(KW, font_style)                         \
  X(KW, font_rendering_mode)                \
  X(KW, font_weight)                        \
  X(COLOR, color)                           \
  X(KWBITS, font_variant_ligatures)         \
  X(KW, font_variant_caps)                  \
  X(LEN, line_height)                       \
  X(LEN, letter_spacing)                    \
  X(KW, white_space)                        \
  X(KW, word_wrap)                          \
  X(KW, word_break)                         \
  X(CURSOR, cursor)                         \
  X(KW, direction)                          \
  X(COLOR, text_selection_color)            \
  X(COLOR, text_selection_background_color) \
  X(COLOR, text_selection_caret_color)      \
  X(KW, text_transform)                     \
  X(KWBITS, text_decoration_line)           \
  X(KWBITS, text_decoration_style)          \
  X(COLOR, text_decoration_color)           \
  X(LEN, text_decoration_thickness)         \
  X(SHADOW, text_shadow)                    \
  X(KW, tab_size)                           \
  X(U32, mapping)                           \
  X(COLOR, fill)                            \
  X(STR, fill_ref)                          \
  X(OPAC, fill_opacity)                     \
  X(KW, fill_rule)                          \
  X(COLOR, stroke)                          \
  X(STR, stroke_ref)                        \
  X(LEN, stroke_width)                      \
  X(KW, stroke_linecap)                     \
  X(KW, stroke_linejoin)                    \
  X(REAL, stroke_miterlimit)                \
  X(VAL, stroke_dasharray)                  \
  X(LEN, stroke_dashoffset)                 \
  X(OPAC, stroke_opacity)                   \
  X(KW, image_rendering)                    \
  X(REAL, zoom)                             \
  X(VAL, scroll_manner_x)                   \
  X(VAL, scroll_manner_y)

#define HALVIR_PARA_STYLE_FIELDS(X) \
  X(KW, text_align)                 \
  X(LEN, text_indent)               \
  X(IMGREF, list_style_image)       \
  X(KW, list_style_position)        \
  X(KW, list_style_type)            \
  X(COLOR, list_marker_color)       \
  X(LEN, list_marker_size)          \
  X(KW, list_marker_style)          \
  X(STR, style_set)                 \
  X(STR, style_set_base)            \
  X(KW, appearance)                 \
  X(STR, vertical_scrollbar)        \
  X(STR, horizontal_scrollbar)

// Box fields in two groups: those an overlay copies only "with background" (B), and the others (X).
#define HALVIR_RECT_STYLE_FIELDS(X, B) \
  B(COLOR, background_color)           \
  B(GRAD, background_gradient)         \
  B(LAYER, background)                 \
  X(LAYER, foreground)                 \
  X(COLOR, foreground_color)           \
  X(GRAD, foreground_gradient)         \
  X(LEN4, border_width)                \
  X(COLOR4, border_color)              \
  X(KW4, border_style)                 \
  X(LEN8, border_radius)               \
  X(LEN4, padding)                     \
  X(LEN4, margin)                      \
  X(LEN4, hit_margin)                  \
  X(KW, box_sizing)                    \
  X(KW, clip_box)                      \
  X(COLOR, outline_color)              \
  X(LEN, outline_width)                \
  X(KW, outline_style)                 \
  X(LEN, outline_offset)               \
  X(LEN, outline_shift_x)              \
  X(LEN, outline_shift_y)              \
  X(LEN, width)                        \
  X(LEN, height)                       \
  X(LEN, min_width)                    \
  X(LEN, min_height)                   \
  X(LEN, max_width)                    \
  X(LEN, max_height)                   \
  X(KW, display)                       \
  X(KW, visibility)                    \
  X(VAL, float_)                       \
  X(KW, clear)                         \
  X(KW, vertical_align)                \
  X(KW, content_vertical_align)        \
  X(KW, horizontal_align)              \
  X(FLOWDEF, flow_def)                 \
  X(KW, flow)                          \
  X(KW, overflow_x)                    \
  X(KW, overflow_y)                    \
  X(STR, behavior)                     \
  X(STR, prototype)                    \
  X(STR, prototype_url)                \
  X(STR, context_menu)                 \
  X(STR, context_menu_url)             \
  X(WSTR, role)                        \
  X(KW, text_overflow)                 \
  X(CURSOR, foreground_image_cursor)   \
  X(KW, position)                      \
  X(LEN, border_spacing_x)             \
  X(LEN, border_spacing_y)             \
  X(KW, border_collapse)               \
  B(OPAC, opacity)                     \
  X(KW, page_break_before)             \
  X(KW, page_break_after)              \
  X(KW, page_break_inside)             \
  X(LEN, left)                         \
  X(LEN, top)                          \
  X(LEN, right)                        \
  X(LEN, bottom)                       \
  X(KW, z_index)                       \
  X(VAL, content)                      \
  X(KW, draggable)                     \
  X(STR, accept_drop)                  \
  X(KW, drop)                          \
  X(LEN, transform_origin_x)           \
  X(LEN, transform_origin_y)           \
  X(KW, popup_anchor_point)            \
  X(KW, popup_point)                   \
  X(KW, popup_attachment)              \
  X(SHADOW, box_shadow)                \
  X(FILTER, filter)                    \
  X(FILTER, backdrop_filter)           \
  X(BAGREF, keyframes)                 \
  X(STR, animation_name)               \
  X(DUR, animation_delay)              \
  X(DUR, animation_duration)           \
  X(COUNT, animation_iteration_count)  \
  X(EASING, animation_timing_function) \
  X(KW, animation_fill_mode)           \
  X(KW, animation_direction)           \
  X(KW, animation_play_state)
