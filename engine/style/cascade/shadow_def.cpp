/*
 * Compares and hashes chains of shadows linked through next, and supplies one shared empty shadow.
 * The chains are walked item by item, so the order of the shadows matters.
 */
#include "style/cascade/shadow_def.h"
#include "style/cascade/style_kinds.h"

namespace html {

// Makes -1 and 255 compare equal to 0; other values, such as 1, stay distinct.
static int32_t fold_inset(int32_t v) { return v == -1 || v == 255 ? 0 : v; }

bool shadow_def::equal(const shadow_def& other) const {
  const shadow_def *a = this, *b = &other;
  for (;;) {
    if (fold_inset(a->inset) != fold_inset(b->inset)) return false;
    if (!a->next || !b->next) return !a->next && !b->next;
    a = a->next;
    b = b->next;
  }
}

shadow_def* no_shadow() {
  static shadow_def* shared = [] {
    shadow_def* s = new shadow_def();
    // This extra reference keeps the count above zero when users release theirs.
    s->add_ref();  // held until exit
    return s;
  }();
  return shared;
}

bool shadows_equal(const shadow_def* a, const shadow_def* b) {
  // Stops as soon as both sides reach the same item, be it a shared tail or null at both ends. If
  // one chain is shorter, its null meets an item and the result is false.
  while (a != b) {
    if (!a || !b) return false;
    if (fold_inset(a->inset) != fold_inset(b->inset) || !length_equal(a->x, b->x) || !length_equal(a->y, b->y) ||
        !length_equal(a->blur, b->blur) || !length_equal(a->spread, b->spread) || a->color != b->color)
      return false;
    a = a->next;
    b = b->next;
  }
  return true;
}

uint32_t shadow_hash(const shadow_def* s) {
  // Folded from the last item so each item's hash includes the next one's.
  uint32_t items[64];
  int n = 0;
  uint32_t tail = 0;
  for (; s; s = s->next) {
    uint32_t h = hash_combine(61, hash_mix(uint32_t(s->inset)));
    h = hash_combine(h, length_hash(s->x));
    h = hash_combine(h, length_hash(s->y));
    h = hash_combine(h, length_hash(s->blur));
    h = hash_combine(h, length_hash(s->spread));
    h = hash_word64(h, s->color);
    if (n < 64)
      items[n++] = h;
    else
      tail = hash_combine(tail, h);  // very long chains: the rest folds into the tail
  }
  // Three items fold as item 2 with 0, then item 1, then item 0. A null chain hashes to 0.
  uint32_t h = tail;
  while (n-- > 0) h = hash_combine(items[n], h);
  return h;
}

}  // namespace html
