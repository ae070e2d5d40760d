// Assignment of whole records and the overlay of one record's defined values onto another, part
// by part.
#include "style/cascade/style.h"

namespace html {

// Replaces rather than overlays: an undefined field in the source also wipes the target's value.
// The casts select each part's own assignment, since the one for the whole record is deleted.
void style::assign(const style& src) {
  hash_cache = src.hash_cache;
  if (this == &src) return;
  static_cast<char_style&>(*this) = src;
  static_cast<para_style&>(*this) = src;
  static_cast<rect_style&>(*this) = src;
  custom_properties = src.custom_properties;
  variables = src.variables;
  transitions = src.transitions;
  transforms = src.transforms;
  flags = src.flags;
  aspects = src.aspects;
}

// Expands inside the overlay methods and relies on their parameter being named `s`.
#define HALVIR_FIELD_OVERLAY(K, name) field_kind::K::overlay(name, s.name);
#define HALVIR_FIELD_SKIP(K, name)

void char_style::overlay(const char_style& s) {
  if (this == &s) return;
  HALVIR_CHAR_STYLE_FIELDS(HALVIR_FIELD_OVERLAY)
}

void para_style::overlay(const para_style& s) {
  if (this == &s) return;
  HALVIR_PARA_STYLE_FIELDS(HALVIR_FIELD_OVERLAY)
}

void rect_style::overlay(const rect_style& s, bool with_background) {
  if (this == &s) return;
  // The field table takes one macro for ordinary fields and one for background fields, so skipping
  // one group per call splits the work in two.
  if (with_background) {
    HALVIR_RECT_STYLE_FIELDS(HALVIR_FIELD_SKIP, HALVIR_FIELD_OVERLAY)
  }
  HALVIR_RECT_STYLE_FIELDS(HALVIR_FIELD_OVERLAY, HALVIR_FIELD_SKIP)
  // The flow parameters belong to the flow kind: both are replaced when the kind is defined.
  if (s.flow != UNDEFINED_VALUE) flow_def = s.flow_def;
}

#undef HALVIR_FIELD_OVERLAY
#undef HALVIR_FIELD_SKIP

void copy_style_parts(style& t, const style* s, uint32_t parts) {
  if (!s || s == &t) return;
  if (parts & PART_CHAR) t.char_style::overlay(*s);
  if (parts & PART_PARA) t.para_style::overlay(*s);
  // Either bit lays down the ordinary box fields: a mask of 8 copies those alone, a mask of 4 adds
  // the background group.
  if (parts & (PART_BOX | PART_BOX_BACKGROUND)) t.rect_style::overlay(*s, (parts & PART_BOX_BACKGROUND) != 0);
  // An equality test, not a bit test: a mask of 126 leaves custom properties out. Variables, flags
  // and aspects are not copied here under any mask.
  if (parts == PART_ALL && !s->custom_properties.is_empty()) t.custom_properties.merge(s->custom_properties);
  if (parts & PART_EFFECTS) {
    if (s->transitions) t.transitions = s->transitions;
    if (s->animated_effect) t.animated_effect = s->animated_effect;
  }
  if ((parts & PART_TRANSFORMS) && s->transforms) t.transforms = s->transforms;
}

}  // namespace html
