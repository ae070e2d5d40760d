#include "style/cascade/style_kinds.h"

namespace html {

// Present slots compare all six words; two absent slots are equal whatever else they hold.
bool length_equal(const length_triple& a, const length_triple& b) {
  if (!length_present(a) && !length_present(b)) return true;
  const length_part *av = &a.value_part(), *bv = &b.value_part();
  return uint32_t(av->payload) == uint32_t(bv->payload) && av->unit == bv->unit &&
         uint32_t(a.min_part().payload) == uint32_t(b.min_part().payload) &&
         a.min_part().unit == b.min_part().unit &&
         uint32_t(a.max_part().payload) == uint32_t(b.max_part().payload) &&
         a.max_part().unit == b.max_part().unit;
}

uint32_t length_hash(const length_triple& l) {
  if (!length_present(l)) return hash_combine(61, 0);  // every absent slot hashes alike
  uint32_t h = hash_combine(61, hash_mix(uint32_t(l.value_part().payload)));
  h = hash_combine(h, hash_mix(l.unit()));
  if (l.min_part().unit)
    h = hash_combine(hash_combine(h, hash_mix(uint32_t(l.min_part().payload))), hash_mix(l.min_part().unit));
  if (l.max_part().unit)
    h = hash_combine(hash_combine(h, hash_mix(uint32_t(l.max_part().payload))), hash_mix(l.max_part().unit));
  return h;
}

}  // namespace html
