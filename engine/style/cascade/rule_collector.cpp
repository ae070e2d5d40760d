/*
 * Gathers the declaration sources of an element in order and runs them against a working style.
 * Sources are added or merged first, which also collects the settings and the count that compute
 * depends on. compute then runs variables, passes and inheritance in a fixed order.
 */
#include "style/cascade/rule_collector.h"
#include "style/cascade/style.h"
#include "style/values/element_context.h"

namespace html {

void rule_collector::read_settings(const style_prop_bag* bag) {
  bag->style_set_name(style_set);
  bag->style_set_base_name(style_set_base);
  bag->appearance(appearance);
}

void rule_collector::add_base_style(style* s) {
  if (!s) return;
  must_be_private |= s->is_private;
  read_settings(s);
  entries.push(entry{STYLE_KEY, s});
}

void rule_collector::add_source(style_prop_bag* bag) {
  if (!bag) return;
  read_settings(bag);
  // Counts sources, not declarations; compute only needs to know whether it is above zero.
  if (bag->has_important()) ++important_count;
  entries.push(entry{ALL_KEY, bag});
}

void rule_collector::add_conditional(style_prop_bag* bag) {
  if (bag) conditional_entries.push(entry{ALL_KEY, bag});
}

void rule_collector::merge(const rule_collector& other) {
  // Merging with itself would list each source twice and double the count.
  if (&other == this) return;
  entries.push(other.entries());
  conditional_entries.push(other.conditional_entries());
  must_be_private |= other.must_be_private;
  if (!other.style_set.is_empty()) style_set = other.style_set;
  important_count += other.important_count;
  flags |= other.flags;
}

bool rule_collector::apply(element_context& ctx, style& target, int pass) {
  int changes = 0;
  for (const entry& e : entries)
    if (e.source->apply(ctx, target, e.key, pass)) ++changes;
  target.flags = flags;
  return changes > 0;
}

void rule_collector::apply_variables(element_context& ctx, style& target) {
  for (const entry& e : entries) e.source->apply_variables(ctx, target);
}

void rule_collector::compute(element_context& ctx, style& working, const style* base, view* v) {
  // A currentcolor met before the style sets a colour of its own is the colour it inherits.
  const font_basis outer = ctx.basis;
  // A basis that already has a style keeps its colour.
  if (base && !ctx.basis.has_style) {
    ctx.basis.has_style = true;
    ctx.basis.color = base->color;
  }
  apply_variables(ctx, working);
  apply(ctx, working, 0);
  if (important_count) apply(ctx, working, 1);
  // The passes work on the context's basis, so the caller gets back the one it passed in.
  ctx.basis = outer;
  if (base) working.inherit_from(v, *base);
}

}  // namespace html
