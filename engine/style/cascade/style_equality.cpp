// Equality and hashing of computed style records. Equality folds the markers of each kind (an
// undefined keyword equals "inherit"); hashes are taken as stored, so records equal only through a
// fold may stay two pool entries.
#include "style/cascade/style.h"

namespace html {

#define HALVIR_FIELD_EQUAL(K, name) \
  if (!field_kind::K::eq(name, o.name)) return false;
#define HALVIR_FIELD_HASH(K, name) h = hash_combine(h, field_kind::K::hash(name));

bool char_style::equal(const char_style& o) const {
  HALVIR_CHAR_STYLE_FIELDS(HALVIR_FIELD_EQUAL)
  return true;
}

bool para_style::equal(const para_style& o) const {
  HALVIR_PARA_STYLE_FIELDS(HALVIR_FIELD_EQUAL)
  return true;
}

bool rect_style::equal(const rect_style& o) const {
  HALVIR_RECT_STYLE_FIELDS(HALVIR_FIELD_EQUAL, HALVIR_FIELD_EQUAL)
  return true;
}

uint32_t char_style::hash() const {
  uint32_t h = 0;
  HALVIR_CHAR_STYLE_FIELDS(HALVIR_FIELD_HASH)
  return h;
}

uint32_t para_style::hash() const {
  uint32_t h = 0;
  HALVIR_PARA_STYLE_FIELDS(HALVIR_FIELD_HASH)
  return h;
}

uint32_t rect_style::hash() const {
  uint32_t h = 0;
  HALVIR_RECT_STYLE_FIELDS(HALVIR_FIELD_HASH, HALVIR_FIELD_HASH)
  return h;
}

#undef HALVIR_FIELD_EQUAL
#undef HALVIR_FIELD_HASH

bool style::equal(const style& o) const {
  if (this == &o) return true;
  return char_style::equal(o) && para_style::equal(o) && rect_style::equal(o) &&
         effects_equal(animated_effect, o.animated_effect) && transforms_equal(transforms, o.transforms) &&
         flags == o.flags && aspects_equal(aspects, o.aspects) && custom_properties == o.custom_properties &&
         variables == o.variables;
}

uint32_t style::hash() const {
  if (hash_cache) return hash_cache;
  uint32_t h = 0;
  h = hash_combine(h, char_style::hash());
  h = hash_combine(h, para_style::hash());
  h = hash_combine(h, rect_style::hash());
  if (transforms) h = hash_combine(h, hash_mix(transforms->hash()));
  if (animated_effect) h = hash_combine(h, hash_value(*animated_effect));
  h = hash_combine(h, flags);
  h = hash_combine(h, aspects_hash(aspects));
  if (!variables.is_empty()) h = hash_combine(h, variables.hash());
  hash_cache = h ? h : 1;  // 0 means "not computed"
  return hash_cache;
}

}  // namespace html
