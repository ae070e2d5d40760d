#include "style/sheets/style_bag.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "dom/data_holders.h"
#include "style/values/element_context.h"
#include "style/cascade/rule_collector.h"
#include "style/selectors/selector_match.h"
#include "style/sheets/style_prop_list.h"

namespace html {

style_bag::style_bag(style_bag* p) : parent(p) {}

style_bag::~style_bag() {
  clear();
  detach_weak_proxy();
}

void style_bag::add_rule(const tool::string& origin, style_def* rule, style_prop_list* list) {
  if (!rule) return;
  rule->sequence = ++last_sequence;
  rule->origin = origin;
  rule->declarations = list;
  rule->level = level;
  rules.push(rule);
  for (const style_def* compound = rule; compound; compound = compound->left)
    for (const attribute_test& t : compound->attributes) used_attributes.get_or_add(t.name) = true;
}

void style_bag::sort_rules() { html::sort_rules(rules); }

bool style_bag::add_const(const tool::string& name, const tool::value& v, const tool::string& origin) {
  bool added = false;
  tool::handle<const_def>& slot = constants.get_or_add(tool::ansi_to_ustring(name()), &added);
  if (!added) return false;
  slot = new const_def();
  slot->name = name;
  slot->value = v;
  slot->origin = origin;
  return true;
}

void style_bag::set_const(const tool::string& name, const tool::value& v, const tool::string& origin) {
  tool::handle<const_def> def(new const_def());
  def->name = name;
  def->value = v;
  def->origin = origin;
  constants.get_or_add(tool::ansi_to_ustring(name())) = def;
}

style_bag::const_snapshot style_bag::snapshot_constants() const {
  const_snapshot copy;
  constants.each([&](const tool::ustring& name, const tool::handle<const_def>& c) {
    copy.names.push(name);
    copy.defs.push(c);
  });
  return copy;
}

void style_bag::restore_constants(const const_snapshot& copy) {
  constants.clear();
  for (int i = 0; i < copy.names.length(); ++i) constants.get_or_add(copy.names[i]) = copy.defs[i];
}

bool style_bag::add_mixin(mixin* m) {
  if (!m) return false;
  bool added = false;
  tool::handle<mixin>& slot = mixins.get_or_add(m->name, &added);
  if (!added) return false;
  slot = m;
  return true;
}

tool::handle<mixin> style_bag::find_mixin(const tool::ustring& name) const {
  for (const style_bag* b = this; b; b = b->parent) {
    tool::handle<mixin> m;
    if (b->mixins.find(name, m) && m) return m;
  }
  return tool::handle<mixin>();
}

void style_bag::clear_mixins() { mixins.clear(); }

void style_bag::set_keyframes(keyframes* k) {
  if (k) keyframe_sets.get_or_add(k->name) = k;
}

tool::handle<keyframes> style_bag::find_keyframes(const tool::ustring& name) const {
  tool::handle<keyframes> k;
  keyframe_sets.find(name, k);
  return k;
}

tool::value style_bag::get_const(const tool::string& name) const {
  tool::ustring key = tool::ansi_to_ustring(name());
  for (const style_bag* b = this; b; b = b->parent) {
    tool::handle<const_def> c;
    if (b->constants.find(key, c) && c) return c->value;
  }
  return tool::value();
}

bool style_bag::resolve(tool::wchars name, tool::value& out) {
  out = get_const(tool::ustring_to_ansi(name));
  return !out.is_undefined();
}

style_bag* style_bag::child_set(const tool::string& name) const {
  if (name.is_empty()) return nullptr;
  tool::handle<style_bag> b;
  return child_sets.find(name, b) ? b.ptr() : nullptr;
}

void style_bag::add_child_set(const tool::string& name, style_bag* set) {
  if (!name.is_empty() && set) child_sets.get_or_add(name) = set;
}

void style_bag::assign(const style_bag& s) {
  if (&s == this) return;
  rules = s.rules;
  child_sets.clear();
  s.child_sets.each([this](const tool::string& name, const tool::handle<style_bag>& b) {
    child_sets.get_or_add(name) = b;
  });
  s.constants.each([this](const tool::ustring& name, const tool::handle<const_def>& c) {
    constants.get_or_add(name) = c;
  });
  last_sequence = s.last_sequence;
  level = s.level + 1;
}

void style_bag::duplicate(const style_bag& s) {
  if (&s == this) return;
  assign(s);
  level = s.level;
  mixins.clear();
  s.mixins.each(
      [this](const tool::ustring& name, const tool::handle<mixin>& m) { mixins.get_or_add(name) = m; });
  keyframe_sets.clear();
  s.keyframe_sets.each([this](const tool::ustring& name, const tool::handle<keyframes>& k) {
    keyframe_sets.get_or_add(name) = k;
  });
  s.used_attributes.each([this](const uint32_t& a, const bool&) { used_attributes.get_or_add(a) = true; });
}

static bool starts_with(const tool::string& text, const tool::string& prefix) {
  return text.length() >= prefix.length() && text().sub(0, prefix.length()) == prefix();
}

void style_bag::remove_origin(const tool::string& key) {
  for (int i = rules.length(); i-- > 0;)
    if (starts_with(rules[i]->origin, key)) rules.remove(i, 1);
  // The table cannot drop single keys: keep the others and enter them again in their order.
  tool::array<tool::ustring> names;
  tool::array<tool::handle<const_def>> kept;
  bool removed = false;
  constants.each([&](const tool::ustring& name, const tool::handle<const_def>& c) {
    if (c && starts_with(c->origin, key)) {
      removed = true;
      return;
    }
    names.push(name);
    kept.push(c);
  });
  if (!removed) return;
  constants.clear();
  for (int i = 0; i < names.length(); ++i) constants.get_or_add(names[i]) = kept[i];
}

void style_bag::remove_origin(const element* e) {
  if (e) remove_origin(tool::ustring_to_ansi(sequential_id(*e)()));
}

bool style_bag::uses_attribute(uint32_t attribute) const {
  if (used_attributes.exists(attribute)) return true;
  tool::slice<tool::handle<style_bag>> children = child_sets.values();
  for (size_t i = children.length; i-- > 0;)
    if (children[i] && children[i]->uses_attribute(attribute)) return true;
  return false;
}

bool style_bag::has_rules_from(const tool::string& url) const {
  for (const tool::handle<style_def>& r : rules)
    if (r->url() == url()) return true;
  return false;
}

bool style_bag::media_results_changed(view* v, element* doc) {
  bool changed = false;
  for (const tool::handle<style_def>& r : rules) {
    tool::eval::conduit* c = r->media.ptr();
    if (!c) continue;
    bool before = c->result;
    v->eval_media_for(doc, c);
    if (c->result != before) changed = true;
  }
  for (const tool::handle<style_bag>& set : child_sets.values())
    if (set && set->media_results_changed(v, doc)) changed = true;
  return changed;
}

int style_bag::apply_rules(element* e, element* scope, rule_collector& collector) {
  if (!e) return 0;
  bool generated_box = e->tag >= TAG_BEFORE && e->tag <= TAG_SHADE;
  int matched = 0;
  for (const tool::handle<style_def>& r : rules) {
    if (!match_rule(r, e, scope, false)) continue;
    ++r->match_count;
    ++matched;
    uint32_t pseudo = r->pseudo_element == NO_PSEUDO_ELEMENT ? 0 : uint32_t(r->pseudo_element);
    if (pseudo == 0 || generated_box) {
      collector.add_source(r);
      continue;
    }
    collector.flags |= pseudo;
    if (pseudo & STYLE_TEXT_MARKS) collector.add_conditional(r);
  }
  return matched;
}

tool::handle<style> style_bag::share_style(const style& working) {
  if (!working.custom_properties.is_empty() || working.transitions) return new_private_style(&working);
  return styles.item(styles.intern(working));
}

tool::handle<style> style_bag::style_for_class(const tool::ustring& class_name, element_state state,
                                               element* e) {
  if (class_name.is_empty()) return tool::handle<style>();
  rule_collector collector;
  for (const tool::handle<style_def>& r : rules) {
    if (r->state_mask && (r->state_mask & state) != r->state_mask) continue;
    if (r->attributes.is_empty()) continue;
    const attribute_test& first = r->attributes[0];
    if (first.op != ATTR_WORD || !(first.value() == class_name())) continue;
    collector.add_source(r);
  }
  if (collector.entries.is_empty()) return tool::handle<style>();
  style working;
  element_context ctx(e ? e->get_view() : nullptr, e);
  ctx.set_style(&working);
  collector.apply(ctx, working, 0);
  return share_style(working);
}

void style_bag::clear() {
  last_sequence = 0;
  styles.clear();
  child_sets.clear();
  rules.clear();
}

void style_bag::drop_render_handles() {
  for (int i = styles.size(); i-- > 0;)
    if (style* s = styles.item(i)) s->font.release();
}

bool rule_order(const style_def& a, const style_def& b) {
  specificity_t sa = a.specificity(), sb = b.specificity();
  if (sa != sb) return sa < sb;
  if (a.level != b.level) return a.level < b.level;
  tool::chars ka = a.origin(), kb = b.origin();
  size_t n = ka.length < kb.length ? ka.length : kb.length;
  for (size_t i = 0; i < n; ++i)
    if (ka[i] != kb[i]) return static_cast<signed char>(ka[i]) < static_cast<signed char>(kb[i]);
  if (ka.length != kb.length) return ka.length < kb.length;
  return a.sequence < b.sequence;
}

// Quicksort keeping the larger part of each partition on an explicit stack; short ranges finish by
// insertion sort.
void sort_rules(tool::array<tool::handle<style_def>>& rules) {
  constexpr int short_range = 9;
  int n = rules.length();
  if (n < 2) return;
  tool::handle<style_def>* v = rules.head();
  auto less = [](const tool::handle<style_def>& x, const tool::handle<style_def>& y) {
    return rule_order(*x, *y);
  };
  struct range {
    int lo, hi;  // inclusive
  };
  tool::array<range> pending;
  pending.push(range{0, n - 1});
  while (!pending.is_empty()) {
    range r = pending.last();
    pending.pop();
    while (r.hi - r.lo + 1 > short_range) {
      int mid = r.lo + (r.hi - r.lo) / 2;
      // Median of three as the pivot, moved to the end.
      if (less(v[mid], v[r.lo])) std::swap(v[mid], v[r.lo]);
      if (less(v[r.hi], v[r.lo])) std::swap(v[r.hi], v[r.lo]);
      if (less(v[mid], v[r.hi])) std::swap(v[mid], v[r.hi]);
      int store = r.lo;
      for (int i = r.lo; i < r.hi; ++i)
        if (less(v[i], v[r.hi])) std::swap(v[i], v[store++]);
      std::swap(v[store], v[r.hi]);
      range left{r.lo, store - 1}, right{store + 1, r.hi};
      if (left.hi - left.lo > right.hi - right.lo) {
        pending.push(left);
        r = right;
      } else {
        pending.push(right);
        r = left;
      }
    }
    for (int i = r.lo + 1; i <= r.hi; ++i)
      for (int j = i; j > r.lo && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  }
}

}  // namespace html
