// Shared objects a computed style holds by handle and compares by content: gradients, filter
// lists, the animated effect, transitions and aspects. The style-value converters build them; the
// record only copies the handles, compares and hashes what they hold.
#pragma once
#include <cmath>
#include <cstdint>
#include "base/array.h"
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "style/cascade/transition_def.h"
#include "style/values/easing.h"

namespace html {

// One colour stop of a gradient: a 64-bit colour and its place on the gradient line (0..1,
// +infinity while unset).
struct color_stop {
  uint64_t color = 0x8000000000000000ull;
  float position = INFINITY;
  bool has_position() const { return !std::isinf(position); }
};

// A background or foreground gradient: the stops in source order; its kinds (none, linear, radial)
// are the style-value converters'.
class gradient : public tool::resource {
 public:
  enum kind_code : int32_t { NONE = 0, LINEAR = 1, RADIAL = 2 };
  tool::array<color_stop> stops;

  virtual int32_t kind() const = 0;
  virtual bool equal(const gradient& other) const = 0;
  virtual uint32_t hash() const = 0;
  // True when it has no colour stops or a stop that is not fully opaque.
  virtual bool is_transparent() const = 0;
  // Same kind and stop count, and the same lengths and angle defined: a transition can run
  // between the two.
  virtual bool same_structure(const gradient& other) const = 0;
  virtual tool::handle<gradient> copy() const = 0;
  // The function value "linear-gradient" or "radial-gradient" without arguments; undefined for none.
  virtual tool::value to_value() const = 0;
};
bool gradients_equal(const gradient* a, const gradient* b);

namespace filter_v {
// The functions of a "filter" or "backdrop-filter" value, in the order written.
class list_t : public tool::resource {
 public:
  tool::array<tool::value> items;
};
}  // namespace filter_v
// Equal lengths and values, compared from the last to the first; a missing list is empty.
bool filter_lists_equal(const filter_v::list_t* a, const filter_v::list_t* b);
uint32_t filter_list_hash(const filter_v::list_t* l);

bool easing_equal(const ease::easing& a, const ease::easing& b);
uint32_t easing_hash(const ease::easing& e);

// A transition item's fields compared and hashed (easings by function and parameters).
bool transition_items_equal(const transition_item& a, const transition_item& b);
uint32_t transition_item_hash(const transition_item& t);

// The blend, slide, remove or scroll effect a single-item "transition" names; pooled process-wide.
// The reverse easing and duration of its transition part repeat the forward ones.
class animated_effect : public tool::resource {
 public:
  transition_item item;
  int32_t effect = 0;  // 0: none
  friend bool operator==(const animated_effect& a, const animated_effect& b) {
    return a.effect == b.effect && transition_items_equal(a.item, b.item);
  }
};
// The transition part's hash mixed with the effect code.
uint32_t hash_value(const animated_effect& e);
bool effects_equal(const animated_effect* a, const animated_effect* b);

namespace handler_list_v {
// One "aspect": the function to call, the module that defines it and its arguments.
struct item {
  tool::string name;
  tool::string url;
  tool::dictionary<tool::value, tool::value, 11> args;
};
class items : public tool::resource {
 public:
  tool::array<item> list;
};
}  // namespace handler_list_v
bool aspects_equal(const handler_list_v::items* a, const handler_list_v::items* b);
uint32_t aspects_hash(const handler_list_v::items* a);

}  // namespace html
