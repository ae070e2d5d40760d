// Shared objects a computed style holds by handle and compares by content: gradients, filter
// lists, the animated effect, transitions and aspects. The style-value converters build them; the
// record only copies the handles, compares and hashes what they hold.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "style/cascade/transition_def.h"
#include "style/values/easing.h"

namespace html {

// A background or foreground gradient; its kinds are the style-value converters'.
class gradient : public tool::resource {
 public:
  virtual bool equal(const gradient& other) const = 0;
  virtual uint32_t hash() const = 0;
  // True when it has no colour stops or a stop that is not fully opaque.
  virtual bool is_transparent() const = 0;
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

// One phase of an effect: its timing and two durations in milliseconds.
struct effect_phase {
  ease::easing timing;
  int32_t duration = -1;
  int32_t delay = -1;
};
bool easing_equal(const ease::easing& a, const ease::easing& b);
uint32_t easing_hash(const ease::easing& e);

// The blend, flip, slide, remove or scroll effect a "transition" names.
class animated_effect : public tool::resource {
 public:
  uint32_t kind = 0;  // 0: none
  int32_t first = 0;  // the effect's own first word
  effect_phase phases[2];
  bool same_contents(const animated_effect& other) const;
  uint32_t contents_hash() const;
};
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
