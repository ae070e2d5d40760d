/*
 * Compares and hashes, by content, the objects that records hold through handles, so separately
 * built but identical values can count as the same style. Comparisons usually try the pointers
 * first and then walk the contents, with a rule for missing objects that differs by type. The
 * hashes are built bottom up: an easing feeds a transition item, and list hashes start from the
 * length before adding the entries.
 */
#include "style/cascade/style_attachments.h"
#include <cstring>
#include "style/cascade/style_kinds.h"

namespace html {

bool gradients_equal(const gradient* a, const gradient* b) { return a == b || (a && b && a->equal(*b)); }

// A null list has length 0 and so equals an empty one. With both lengths 0 the loop never runs, so
// a null pointer is not dereferenced.
bool filter_lists_equal(const filter_v::list_t* a, const filter_v::list_t* b) {
  if (a == b) return true;
  int na = a ? a->items.length() : 0, nb = b ? b->items.length() : 0;
  if (na != nb) return false;
  for (int i = na; i-- > 0;)
    if (!(a->items[i] == b->items[i])) return false;
  return true;
}

uint32_t filter_list_hash(const filter_v::list_t* l) {
  if (!l) return 0;
  uint32_t h = hash_mix(uint32_t(l->items.length()));
  for (const tool::value& v : l->items) h = hash_combine(h, v.hash());
  return h;
}

// NaN differs from itself under ==, so without the second clause an easing with a NaN parameter
// would not equal even its own copy.
static bool float_bits_equal(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool easing_equal(const ease::easing& a, const ease::easing& b) {
  return a.func == b.func && a.mirror == b.mirror && float_bits_equal(a.params.x1, b.params.x1) &&
         float_bits_equal(a.params.y1, b.params.y1) && float_bits_equal(a.params.x2, b.params.x2) &&
         float_bits_equal(a.params.y2, b.params.y2);
}

// Copying the bytes reads the float's bits without breaking the aliasing rules.
static uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// The timing function is hashed by address, so the result holds within one run of the process and
// must not be stored. Widening to 64 bits lets one path serve both pointer sizes.
uint32_t easing_hash(const ease::easing& e) {
  uint32_t h = hash_word64(0, uint64_t(reinterpret_cast<uintptr_t>(e.func)));
  h = hash_word64(h, e.mirror);
  h = hash_combine(h, hash_mix(float_word(e.params.x1)));
  h = hash_combine(h, hash_mix(float_word(e.params.y1)));
  h = hash_combine(h, hash_mix(float_word(e.params.x2)));
  return hash_combine(h, hash_mix(float_word(e.params.y2)));
}

bool transition_items_equal(const transition_item& a, const transition_item& b) {
  return a.property == b.property && easing_equal(a.easing, b.easing) && a.duration == b.duration &&
         a.delay == b.delay && easing_equal(a.reverse_easing, b.reverse_easing) &&
         a.reverse_duration == b.reverse_duration && a.reverse_delay == b.reverse_delay;
}

// Covers the same seven fields as transition_items_equal; a field added to one belongs in the
// other.
uint32_t transition_item_hash(const transition_item& t) {
  uint32_t h = hash_mix(t.property);
  h = hash_combine(h, easing_hash(t.easing));
  h = hash_combine(h, hash_mix(uint32_t(t.duration)));
  h = hash_combine(h, hash_mix(uint32_t(t.delay)));
  h = hash_combine(h, easing_hash(t.reverse_easing));
  h = hash_combine(h, hash_mix(uint32_t(t.reverse_duration)));
  return hash_combine(h, hash_mix(uint32_t(t.reverse_delay)));
}

uint32_t hash_value(const animated_effect& e) {
  uint32_t h = transition_item_hash(e.item);
  return h * 64 + uint32_t(e.effect) + h / 4 + 0x9e3779b9u;
}

bool effects_equal(const animated_effect* a, const animated_effect* b) {
  return a == b || (a && b && *a == *b);
}

// Order counts: the same aspects listed in another order are unequal. Unlike filter lists, a
// missing list and an empty one differ, since a single null pointer fails at once.
bool aspects_equal(const handler_list_v::items* a, const handler_list_v::items* b) {
  if (a == b) return true;
  if (!a || !b || a->list.length() != b->list.length()) return false;
  for (int i = 0; i < a->list.length(); ++i) {
    const handler_list_v::item &x = a->list[i], &y = b->list[i];
    if (!text_equal(x.name, y.name) || !text_equal(x.url, y.url) || !x.args.equal(y.args)) return false;
  }
  return true;
}

uint32_t aspects_hash(const handler_list_v::items* a) {
  if (!a) return 157;
  uint32_t h = hash_combine(157, hash_mix(uint32_t(a->list.length())));
  for (const handler_list_v::item& i : a->list) {
    h = hash_combine(h, text_hash(i.name()));
    h = hash_combine(h, text_hash(i.url()));
    h = hash_combine(h, i.args.hash());
  }
  return h;
}

}  // namespace html
