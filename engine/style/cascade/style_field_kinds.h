// Per-kind rules of computed style fields, used through the field tables of style_fields.h:
// storage type, initial value, equality (markers folded), hash (as stored) and overlay (a defined
// source value replaces the target's).
#pragma once
#include <array>
#include <cstring>
#include "base/weak.h"
#include "graphics/cursor.h"
#include "style/cascade/image_layer.h"
#include "style/cascade/shadow_def.h"
#include "style/cascade/style_attachments.h"
#include "style/cascade/style_kinds.h"
#include "style/values/easing.h"

namespace html {

class style_bag;

namespace field_kind {

// Keeps the low 32 bits of the address. Distinct objects can share a word on a 64-bit build, so a
// matching hash never proves identity.
inline uint32_t pointer_word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Keywords. Only UNDEFINED_VALUE is skipped by the overlay, so a stored 0 does replace the target.
struct KW {
  using type = int32_t;
  static type initial() { return UNDEFINED_VALUE; }
  static bool eq(type a, type b) { return fold_keyword(a) == fold_keyword(b); }
  static uint32_t hash(type v) { return hash_mix(uint32_t(v)); }
  static void overlay(type& t, type s) {
    if (s != UNDEFINED_VALUE) t = s;
  }
};

// Bit sets: a defined source of 0 clears the target, any other is ORed in.
struct KWBITS : KW {
  static void overlay(type& t, type s) {
    if (s == UNDEFINED_VALUE) return;
    // With target 1, a source of 2 gives 3 and a source of 0 gives 0. An undefined target counts
    // as 0 here, otherwise the bits of its marker would leak into the set.
    t = s == 0 ? 0 : s | (t == UNDEFINED_VALUE ? 0 : t);
  }
};

// Colours are compared exactly, with no folding of markers, and all 64 bits enter the hash.
struct COLOR {
  using type = uint64_t;
  static type initial() { return COLOR_UNDEFINED; }
  static bool eq(type a, type b) { return a == b; }
  static uint32_t hash(type v) { return hash_word64(0, v); }
  static void overlay(type& t, type s) {
    if (color_is_defined(s)) t = s;
  }
};

// The unit tells whether a length is present, not the number, so an explicit zero with a unit
// still replaces the target.
struct LEN {
  using type = length_triple;
  static type initial() { return length_triple(); }
  static bool eq(const type& a, const type& b) { return length_equal(a, b); }
  static uint32_t hash(const type& v) { return length_hash(v); }
  static void overlay(type& t, const type& s) {
    if (s.unit()) t = s;
  }
};

// Opacities have an undefined marker of their own, so the keyword test cannot stand in for this
// one.
struct OPAC {
  using type = int32_t;
  static type initial() { return OPACITY_UNDEFINED; }
  static bool eq(type a, type b) { return fold_opacity(a) == fold_opacity(b); }
  static uint32_t hash(type v) { return hash_mix(uint32_t(v)); }
  static void overlay(type& t, type s) {
    if (s != OPACITY_UNDEFINED) t = s;
  }
};

// Takes storage, marker, hash and overlay from OPAC. The field macros name the kind directly, so
// this eq hides the inherited one at compile time, without virtual calls.
struct DUR : OPAC {
  static bool eq(type a, type b) { return fold_duration(a) == fold_duration(b); }
};

// Here 0 is the undefined value, so a source holding 0 never overrides a count already set.
struct COUNT {
  using type = int32_t;
  static type initial() { return 0; }
  static bool eq(type a, type b) { return fold_iterations(a) == fold_iterations(b); }
  static uint32_t hash(type v) { return hash_mix(uint32_t(v)); }
  static void overlay(type& t, type s) {
    if (s != 0) t = s;
  }
};

// Plain words, again with 0 as undefined: an overlay cannot clear the target to 0.
struct U32 {
  using type = uint32_t;
  static type initial() { return 0; }
  static bool eq(type a, type b) { return a == b; }
  static uint32_t hash(type v) { return hash_mix(v); }
  static void overlay(type& t, type s) {
    if (s != 0) t = s;
  }
};

struct REAL {
  using type = float;
  static type initial() { return REAL_UNDEFINED; }
  static bool eq(type a, type b) { return fold_real(a) == fold_real(b); }
  static uint32_t hash(type v) {
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return hash_mix(w);
  }
  static void overlay(type& t, type s) {
    // Positive infinity alone means undefined. Negative infinity and NaN both pass this test and
    // are copied.
    if (!(std::isinf(s) && s > 0)) t = s;
  }
};

// An empty string is the undefined state, so an overlay can change a text but never blank it. The
// hash reads the characters, so equal texts in separate blocks hash alike.
template <typename S>
struct TEXT {
  using type = S;
  static type initial() { return type(); }
  static bool eq(const type& a, const type& b) { return text_equal(a, b); }
  static uint32_t hash(const type& v) { return text_hash(v()); }
  static void overlay(type& t, const type& s) {
    if (!s.is_empty()) t = s;
  }
};
using STR = TEXT<tool::string>;
using WSTR = TEXT<tool::ustring>;

struct VAL {
  using type = tool::value;
  static type initial() { return tool::value(); }
  static bool eq(const type& a, const type& b) { return a == b; }
  static uint32_t hash(const type& v) { return v.hash(); }
  static void overlay(type& t, const type& s) {
    if (!s.is_undefined()) t = s;
  }
};

// Compares by identity: two objects with the same contents are different here. An overlay shares
// the source's object, and a null source keeps the target's. Kinds that need content rules derive
// from this and hide eq and hash.
template <typename T>
struct HANDLE {
  using type = tool::handle<T>;
  static type initial() { return type(); }
  static bool eq(const type& a, const type& b) { return a.ptr() == b.ptr(); }
  static uint32_t hash(const type& v) { return pointer_word(v.ptr()); }
  static void overlay(type& t, const type& s) {
    if (s) t = s;
  }
};
using CURSOR = HANDLE<gool::cursor>;

struct GRAD : HANDLE<gradient> {
  static bool eq(const type& a, const type& b) { return gradients_equal(a, b); }
  // Null is checked first because hash() is a virtual call on the object.
  static uint32_t hash(const type& v) { return v ? v->hash() : 0; }
};

struct FILTER : HANDLE<filter_v::list_t> {
  static bool eq(const type& a, const type& b) { return filter_lists_equal(a, b); }
  static uint32_t hash(const type& v) { return filter_list_hash(v); }
};

// no_shadow() is a real object, so a source that holds it replaces the target's shadow, whereas a
// null handle leaves that shadow in place.
struct SHADOW : HANDLE<shadow_def> {
  static bool eq(const type& a, const type& b) { return shadows_equal(a, b); }
  static uint32_t hash(const type& v) { return shadow_hash(v); }
};

// The flow parameters: a function value compared by name and arguments. Overlays replace it
// together with the flow kind (see copy_style_parts).
struct FLOWDEF : HANDLE<tool::function_value> {
  static bool eq(const type& a, const type& b) { return a.ptr() == b.ptr() || (a && b && *a == *b); }
  static uint32_t hash(const type& v) { return v ? v->hash() : 0; }
  // Left empty on purpose, since this rule sees one field and cannot tell whether the flow kind is
  // defined. rect_style::overlay copies the parameters itself, null included, so a new kind
  // without parameters drops the old ones.
  static void overlay(type&, const type&) {}
};

// The hash uses the addresses of the image and its base, so it follows object identity.
struct IMGREF {
  using type = image_ref;
  static type initial() { return image_ref(); }
  static bool eq(const type& a, const type& b) { return a == b; }
  static uint32_t hash(const type& v) {
    return hash_combine(pointer_word(v.image.ptr()), pointer_word(v.base.ptr()));
  }
  static void overlay(type& t, const type& s) {
    if (s.is_set()) t = s;
  }
};

struct LAYER {
  using type = image_layer;
  static type initial() { return image_layer(); }
  static bool eq(const type& a, const type& b) { return a == b; }
  static uint32_t hash(const type& v) { return v.hash(); }
  static void overlay(type& t, const type& s) { image_layer_overlay(t, s); }
};

// Applies the rule of the element kind to each slot on its own. Laying a source with only slot 2
// set to 5 over 1, 2, 3, 4 gives 1, 2, 5, 4.
template <typename K, size_t N>
struct ARRAY {
  using type = std::array<typename K::type, N>;
  static type initial() {
    type a;
    // A bare std::array of integers would start with indeterminate values, and even zeros would
    // not be the undefined marker of keywords or colours.
    for (auto& v : a) v = K::initial();
    return a;
  }
  static bool eq(const type& a, const type& b) {
    for (size_t i = 0; i < N; ++i)
      if (!K::eq(a[i], b[i])) return false;
    return true;
  }
  static uint32_t hash(const type& v) {
    uint32_t h = 0;
    for (const auto& x : v) h = hash_combine(h, K::hash(x));
    return h;
  }
  static void overlay(type& t, const type& s) {
    for (size_t i = 0; i < N; ++i) K::overlay(t[i], s[i]);
  }
};
using LEN4 = ARRAY<LEN, 4>;
using COLOR4 = ARRAY<COLOR, 4>;
using KW4 = ARRAY<KW, 4>;
using LEN8 = ARRAY<LEN, 8>;

// A null function marks an undefined easing. When it is set, the whole easing is replaced, so
// parameters of one curve never mix with the function of another.
struct EASING {
  using type = ease::easing;
  static type initial() { return ease::easing(); }
  static bool eq(const type& a, const type& b) { return easing_equal(a, b); }
  static uint32_t hash(const type& v) { return easing_hash(v); }
  static void overlay(type& t, const type& s) {
    if (s.func) t = s;
  }
};

// The style bag that declared the animation. It follows from the animation name, so it takes no
// part in equality or hashing.
struct BAGREF {
  using type = tool::weak_handle<style_bag>;
  // The handle is weak, so a record does not keep the bag alive.
  static type initial() { return type(); }
  static bool eq(const type&, const type&) { return true; }
  static uint32_t hash(const type&) { return 0; }
  static void overlay(type& t, const type& s) {
    // An expired source counts as undefined, so the target keeps the bag it already refers to.
    if (!s.expired()) t = s;
  }
};

}  // namespace field_kind
}  // namespace html
