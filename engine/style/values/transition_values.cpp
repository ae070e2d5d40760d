/*
 * Turns the terms of a transition declaration into changes on a style. parse_transition tells the
 * none marker, a comma list and a single item apart; parse_transition_item then reads each item
 * through parse_transition_timing. An item ends up in the style's transition definition or, when a
 * single item names an effect, as the style's animated effect. Equal effects are shared through
 * one process-wide pool, which is reached only under the global lock.
 */
#include "style/values/transition_values.h"
#include "base/global_lock.h"
#include "base/pool.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "style/cascade/style.h"
#include "style/values/easing.h"
#include "style/values/length_text.h"

namespace html {

namespace {

struct effect_name {
  const char* name;
  int32_t code;
};
constexpr effect_name effect_names[] = {
    {"blend", 1},           {"blend-atop", 2},        {"slide-top", 3},      {"slide-bottom", 4},
    {"slide-left", 5},      {"slide-right", 6},       {"slide-over-top", 7}, {"slide-over-bottom", 8},
    {"slide-over-left", 9}, {"slide-over-right", 10}, {"remove-top", 11},    {"remove-bottom", 12},
    {"remove-left", 13},    {"remove-right", 14},     {"scroll-top", 15},    {"scroll-bottom", 16},
    {"scroll-left", 17},    {"scroll-right", 18},
};

// The pool with its purge: every 101st insertion first drops what only the pool still holds.
class effect_pool {
 public:
  tool::handle<animated_effect> intern(animated_effect* e) {
    // Calls are counted, not new entries, so finding an equal effect also brings the next purge
    // closer.
    if (++insertions_ > 100) {
      insertions_ = 0;
      purge();
    }
    return pool_.intern_object(e);
  }
  int size() const { return pool_.size(); }

 private:
  void purge() {
    // The survivors are held here while the pool is cleared. The pool's own handle accounts for
    // one reference, so a count of 1 means that nobody else uses the effect. The loop goes by
    // reference because a copied handle would raise that count.
    tool::array<tool::handle<animated_effect>> kept;
    for (const tool::handle<animated_effect>& h : pool_.items())
      if (h && h->get_ref_count() > 1) kept.push(h);
    pool_.clear();
    for (const tool::handle<animated_effect>& h : kept) pool_.intern(h);
  }
  tool::handle_pool<animated_effect> pool_{32};
  int insertions_ = 0;
};

effect_pool& the_effect_pool() {
  static effect_pool* p = new effect_pool();  // used until exit, also by static destructors
  return *p;
}

// The property id of a name without adding it: a transition of a property nobody declared
// animates nothing, and names from documents must not grow the process-wide registry.
int registered_property(tool::chars name) {
  tool::critical_section::guard lock(tool::global_lock());
  return css_property::lookup(name);
}

tool::array<tool::value> items_of(const tool::value& group) {
  tool::array<tool::value> items;
  if (group.is_array())
    for (int i = 0; i < group.size(); ++i) items.push(group.get_item(i));
  else
    items.push(group);
  return items;
}

}  // namespace

bool effect_code(tool::chars name, int32_t& code) {
  for (const effect_name& e : effect_names)
    if (name == tool::chars(e.name)) {
      code = e.code;
      return true;
    }
  return false;
}

bool parse_transition_timing(tool::string& name, transition_item& item, tool::slice<tool::value> terms) {
  if (!terms.length || !terms[0].is_string()) return false;
  name = tool::ustring_to_ansi(terms[0].get_chars());
  bool had_duration = false, had_easing = false;
  for (size_t i = 1; i < terms.length; ++i) {
    const tool::value& t = terms[i];
    if (t.is_duration()) {
      // Seconds become whole milliseconds with the fraction cut off: 0.2505s gives 250. Values
      // beyond 32 bits saturate.
      int32_t ms = saturate_i32(std::trunc(t.get_double() * 1000));
      (had_duration ? item.delay : item.duration) = ms;
      had_duration = true;
      continue;
    }
    ease::easing e = ease::easing_from_value(t);
    // A term that is neither a duration nor an easing rejects the whole item, even after earlier
    // terms were stored in it.
    if (!e) return false;
    item.easing = e;
    had_easing = true;
  }
  if (!had_easing) item.easing = ease::easing_from_name(u"quad-out");
  return true;
}

bool parse_transition_item(transition_item& out, tool::slice<tool::value> terms, style* s) {
  // Filled locally, so that out stays untouched when the item is refused.
  transition_item item;
  tool::string name;
  if (!parse_transition_timing(name, item, terms)) return false;
  int32_t code = 0;
  // Effect names come before property names, but only with a style. In a comma list the style is
  // null, so "blend" is looked up as a property there.
  if (s && effect_code(name(), code)) {
    tool::handle<animated_effect> e = new animated_effect();
    e->item = item;
    e->item.reverse_easing = item.easing;
    e->item.reverse_duration = item.duration;
    e->effect = code;
    // The style may receive an equal effect made earlier, so a change to it afterwards would show
    // in every style that shares it.
    s->animated_effect = intern_animated_effect(e);
    return false;
  }
  int id = registered_property(name());
  if (id <= 0 || id == registered_property(tool::chars("transition"))) return false;
  item.property = uint32_t(id);
  out = item;
  return true;
}

void parse_transition(style& s, tool::slice<tool::value> terms) {
  // Both are reset first, so a declaration that fails to read leaves nothing of an earlier one
  // behind.
  s.animated_effect = nullptr;
  s.transitions = nullptr;
  if (terms.length == 1 && value_is_none_marker(terms[0])) {
    s.transitions = no_transitions();
    return;
  }
  if (terms.length && terms[0].is_array()) {
    for (const tool::value& group : terms) {
      tool::array<tool::value> items = items_of(group);
      transition_item item;
      // A group that does not read is skipped and the others still apply.
      if (parse_transition_item(item, items(), nullptr)) apply_transition_item(s, item);
    }
    return;
  }
  transition_item item;
  if (parse_transition_item(item, terms, &s)) apply_transition_item(s, item);
}

tool::handle<animated_effect> intern_animated_effect(animated_effect* e) {
  // The returned handle is built before the guard lets go, so a purge on another thread already
  // counts it.
  tool::critical_section::guard lock(tool::global_lock());
  return the_effect_pool().intern(e);
}

int animated_effect_pool_size() {
  tool::critical_section::guard lock(tool::global_lock());
  return the_effect_pool().size();
}

}  // namespace html
