// The computed style record: for every property the engine knows, the value the cascade settled
// for one element. A record starts empty (every field undefined), the declaration sources write
// into it, inheritance fills what is left from the parent's record, and the result is either
// interned in the document's style pool (equal records are shared) or kept private. A shared record
// is never written again.
//
// Operations live in several files: construction, copying and the record as a declaration source
// (style.cpp), equality and hashing (style_equality.cpp), assignment and the part overlays
// (style_copy.cpp), inheritance (style_inherit.cpp).
#pragma once
#include <cstdint>
#include "dom/ports/style.h"
#include "style/cascade/style_field_kinds.h"
#include "style/cascade/style_fields.h"
#include "style/cascade/symbol_value_list.h"
#include "style/cascade/transforms.h"

namespace html {

class view;

#define HALVIR_STYLE_FIELD(K, name) field_kind::K::type name = field_kind::K::initial();

// Font, text and SVG paint properties, mostly inherited.
class char_style {
 public:
  HALVIR_CHAR_STYLE_FIELDS(HALVIR_STYLE_FIELD)
  bool equal(const char_style& other) const;
  uint32_t hash() const;
  // Every defined field of the source replaces this one's (bit sets combine).
  void overlay(const char_style& source);
};

// Alignment, indent, list markers and style-set names.
class para_style {
 public:
  HALVIR_PARA_STYLE_FIELDS(HALVIR_STYLE_FIELD)
  bool equal(const para_style& other) const;
  uint32_t hash() const;
  void overlay(const para_style& source);
};

// Background and foreground layers, borders, spacing, sizes, positioning, effects, animation.
class rect_style {
 public:
  HALVIR_RECT_STYLE_FIELDS(HALVIR_STYLE_FIELD, HALVIR_STYLE_FIELD)
  bool equal(const rect_style& other) const;
  uint32_t hash() const;
  // The background colour, layer, gradient and opacity only with `with_background`.
  void overlay(const rect_style& source, bool with_background);
};

#undef HALVIR_STYLE_FIELD

// Pseudo-element and text-mark bits of the record's flags.
enum style_flag_bits : uint32_t {
  STYLE_HAS_BEFORE = 0x10000,
  STYLE_HAS_AFTER = 0x20000,
  STYLE_HAS_MARKER = 0x40000,
  STYLE_HAS_SHADE = 0x80000,
  STYLE_TEXT_MARKS = 0xFFFF,
};

// Keys of copy_style_parts (and of a record used as a declaration source).
enum style_part_bits : uint32_t {
  PART_CHAR = 1,
  PART_PARA = 2,
  PART_BOX_BACKGROUND = 4,
  PART_BOX = 8,
  PART_OTHER = 0x10,
  PART_EFFECTS = 0x20,
  PART_TRANSFORMS = 0x40,
  PART_INHERITABLE = PART_CHAR | PART_PARA,
  PART_ALL = 127,
};

class style : public style_port, public char_style, public para_style, public rect_style {
 public:
  HALVIR_TYPE_TOKEN(style, style_port)
  tool::chars class_name() const override { return tool::chars("style", 5); }

  style() = default;
  // Shares every handle; the private marks, the hash cache, the font and the custom properties
  // start afresh; the variables are copied.
  style(const style& src);
  style& operator=(const style&) = delete;  // use assign(): its rules differ from copying

  // Makes this record equal to the source (see style_copy.cpp for what is and is not copied).
  void assign(const style& source);

  // Whole-record equality: the three parts, then effect, transforms, flags, aspects, custom
  // properties and variables. Transitions, the bag of the animation and the caches take no part.
  bool equal(const style& other) const;
  friend bool operator==(const style& a, const style& b) { return a.equal(b); }
  // Computed once and cached; never 0.
  uint32_t hash() const;

  // Resolves undefined and "inherit" fields against the parent's record (style_inherit.cpp).
  void inherit_from(view* v, const style& parent);

  // The used border width of a side: empty when the side draws no border.
  length_triple inset_side(int side) const;

  // -- as a declaration source
  bool apply(element_context& ctx, style& target, uint32_t key, int pass) override;
  void apply_variables(element_context& ctx, style& target) override;
  void style_set_name(tool::string& name) const override;
  void style_set_base_name(tool::string& name) const override;
  int32_t appearance(int32_t& code) const override;
  bool is_style() const override { return true; }
  tool::value to_value() const override;
  // A property by name: a name starting with "-" reads a variable (leading dashes dropped), any
  // other the property of that name; undefined for an empty or unknown name.
  tool::value get_property_by_name(tool::chars name) const;

  // -- as the tree reads it
  int32_t get_display() const override { return rect_style::display; }
  int32_t get_visibility() const override { return rect_style::visibility; }
  int32_t get_position() const override { return rect_style::position; }
  int32_t get_float() const override;
  int32_t get_overflow_x() const override { return overflow_x; }
  int32_t get_overflow_y() const override { return overflow_y; }
  int32_t get_flow() const override { return flow; }
  int32_t get_direction() const override { return direction; }
  int32_t get_z_index() const override { return z_index; }
  bool has_transform() const override { return bool(transforms); }
  bool paints_box() const override;
  tool::value offset(int side) const override;
  int32_t get_white_space() const override { return white_space; }
  uint32_t generated_boxes() const override {
    return flags & (STYLE_HAS_BEFORE | STYLE_HAS_AFTER | STYLE_HAS_MARKER | STYLE_HAS_SHADE);
  }
  tool::value content_value() const override { return content; }

  bool is_private = false;
  bool modified_by_behaviors = false;
  mutable uint32_t hash_cache = 0;
  tool::handle<tool::resource> font;  // the view's font for this style; a cache, never copied
  tool::handle<html::animated_effect> animated_effect;
  tool::handle<transition_def> transitions;
  tool::handle<html::transforms> transforms;
  tool::handle<handler_list_v::items> aspects;
  symbol_value_list custom_properties;
  symbol_value_list variables;
  uint32_t flags = 0;
};

// A new record flagged private: a copy of the source (assign), or empty without one.
tool::handle<style> new_private_style(const style* source);

// Lays the selected parts of the source over the target (see style_part_bits); nothing without a
// source.
void copy_style_parts(style& target, const style* source, uint32_t parts);

}  // namespace html

namespace html {
// The process-wide empty record every element holds until its style is resolved; compared by
// identity, never released.
style* null_style_record();
}  // namespace html
