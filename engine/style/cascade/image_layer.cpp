/*
 * Compares, hashes and overlays the image layers of a style. An overlay walks the fields one by
 * one and takes from the source only what is defined there, so layers can be stacked from the
 * lowest up. Filter chains are the exception, since they may be joined instead of replaced.
 */
#include "style/cascade/image_layer.h"
#include "style/cascade/style_kinds.h"

namespace html {

bool operator==(const image_layer& a, const image_layer& b) {
  // Images compare by record identity, so a difference in the url text alone does not make layers
  // unequal.
  if (!(a.image == b.image) || fold_keyword(a.repeat) != fold_keyword(b.repeat) ||
      fold_keyword(a.attachment) != fold_keyword(b.attachment))
    return false;
  for (int i = 0; i < 4; ++i)
    if (!length_equal(a.position[i], b.position[i])) return false;
  for (int i = 0; i < 2; ++i)
    if (!length_equal(a.size[i], b.size[i])) return false;
  return gool::image_filter_chains_equal(a.transformation, b.transformation) &&
         a.transformation_append == b.transformation_append && fold_keyword(a.clip) == fold_keyword(b.clip) &&
         fold_keyword(a.frame) == fold_keyword(b.frame);
}

uint32_t image_layer::hash() const {
  uint32_t h = hash_word64(0, uint64_t(reinterpret_cast<uintptr_t>(image.image.ptr())));
  h = hash_word64(h, uint64_t(reinterpret_cast<uintptr_t>(image.base.ptr())));
  h = hash_combine(h, hash_mix(uint32_t(repeat)));
  h = hash_combine(h, hash_mix(uint32_t(attachment)));
  for (const length_triple& l : position) h = hash_combine(h, length_hash(l));
  for (const length_triple& l : size) h = hash_combine(h, length_hash(l));
  h = hash_combine(h, uint32_t(reinterpret_cast<uintptr_t>(transformation.ptr())));
  h = hash_combine(h, hash_mix(transformation_append));
  h = hash_combine(h, hash_mix(uint32_t(clip)));
  return hash_combine(h, hash_mix(uint32_t(frame)));
}

// Copies of the items of a, then of b, linked in that order.
static tool::handle<gool::image_filter> concatenated(const gool::image_filter* a, const gool::image_filter* b) {
  tool::handle<gool::image_filter> head;
  gool::image_filter* tail = nullptr;
  for (const gool::image_filter* chain : {a, b})
    for (const gool::image_filter* item = chain; item; item = item->next) {
      tool::handle<gool::image_filter> c = item->clone();
      // An item that yields no clone is left out, and the chain closes over the gap.
      if (!c) continue;
      // Cleared before linking, so the new chain ends at the item added last.
      c->next = nullptr;
      if (tail)
        tail->next = c;
      else
        head = c;
      tail = c;
    }
  return head;
}

void image_layer_overlay(image_layer& t, const image_layer& s) {
  // Overlaying a layer on itself would otherwise double an appending chain.
  if (&t == &s) return;
  if (s.image.is_set()) t.image = s.image;
  for (int i = 0; i < 4; ++i)
    if (s.position[i].unit()) t.position[i] = s.position[i];
  if (s.repeat != UNDEFINED_VALUE) t.repeat = s.repeat;
  if (s.attachment != UNDEFINED_VALUE) t.attachment = s.attachment;
  if (s.transformation) {
    // The flag sticks: target chain A with flag 1 and source chain B with flag 0 give A, B with
    // flag 1. With both flags 0 the target simply takes over B, uncopied.
    t.transformation_append = t.transformation_append | s.transformation_append;
    if (t.transformation_append)
      t.transformation = concatenated(t.transformation, s.transformation);
    else
      t.transformation = s.transformation;
  }
  for (int i = 0; i < 2; ++i)
    if (s.size[i].unit()) t.size[i] = s.size[i];
  if (s.clip != UNDEFINED_VALUE) t.clip = s.clip;
  if (s.frame != UNDEFINED_VALUE) t.frame = s.frame;
}

}  // namespace html
