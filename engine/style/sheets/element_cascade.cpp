#include "style/sheets/element_cascade.h"
#include "dom/svg_document.h"
#include "base/color.h"
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/element_style_set.h"
#include "dom/layout_data.h"
#include "base/debug_output.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "style/cascade/rule_collector.h"
#include "style/cascade/style_change.h"
#include "style/cascade/style_queries.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/inline_style.h"
#include "style/sheets/master_style.h"
#include "style/sheets/presentational_style.h"
#include "style/sheets/style_change_effects.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/tag_defaults.h"
#include "style/values/element_context.h"

namespace html {

namespace {

bool holds_no_style(const style_port* s) { return !s || is_null_style(s) || s == null_style_record(); }

// The binding an element has, its own or its parent's; null when it has none.
element_style_set* holder_of(element* e) { return e ? e->style_set_in_force() : nullptr; }

// Two bindings are one run when they are one binding or found the same set.
bool same_binding(element_style_set* a, element_style_set* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  tool::handle<style_bag> x = a->resolved.lock();
  return x && x == b->resolved.lock();
}

// The set a binding names: the one found before while it lives, else the document's or the
// master sheet's set of that name. With a view, a set still missing has the binding's sheet read
// into the document; a set that sheet lacks is reported and entered empty, so that it is
// reported once.
tool::handle<style_bag> binding_set(element_style_set* h, document* d) {
  if (tool::handle<style_bag> alive = h->resolved.lock()) return alive;
  tool::handle<style_bag> set = get_style_set(d, h->name);
  style_bag* bag = d ? css_parser::document_bag(d) : nullptr;
  if (!set && bag && d->get_view()) {
    // The document's own sheets (no URL) and a sheet read before count as loaded.
    bool loaded = h->source.is_empty() || bag->has_rules_from(h->source) || load_style_sheet(d, h->source);
    if (loaded) set = get_style_set(d, h->name);
    if (loaded && !set) {
      const tool::string& where = h->source.is_empty() ? d->document_url() : h->source;
      debug_printf(2, 2, "SSX: @set %s not found in %s\n", h->name.c_str(), where.c_str());
      tool::handle<style_bag> empty = new style_bag(bag);
      bag->add_child_set(h->name, empty);
    } else if (!loaded) {
      debug_printf(2, 2, "SSX: failed to load %s\n", h->source.c_str());
    }
  }
  h->resolved = set.ptr();
  return set;
}

// The sets of the element's binding and of the bindings around it, the innermost first, each
// matched with the outermost element of its run as the scope. Answers how many were applied.
int load_style_set(element* e, document* d, element_style_set* h, rule_collector& c) {
  element* q = e->parent_ptr();
  if (!q) return 0;
  element* scope = e;
  int count = 0;
  while (h) {
    while (q && same_binding(holder_of(q), h)) {
      scope = q;
      q = q->parent_ptr();
    }
    if (tool::handle<style_bag> set = binding_set(h, d)) {
      set->apply_rules(e, scope, c);
      ++count;
    }
    if (!q) break;
    h = holder_of(q);
  }
  return count;
}

// The set a computed style chooses through "style-set"; empty without a style.
tool::string chosen_set(element* e) {
  style* s = as_style_record(e->computed_style);
  return s ? active_style_set(*s) : tool::string();
}

// The bag's sets named by "style-set" on the element and its ancestors: each set is matched with
// the outermost element of the run of ancestors that choose it as the scope, then the set the
// element above that run chooses follows. Answers whether any was applied.
bool apply_named_style_sets(style_bag* bag, element* e, rule_collector& c, tool::string name) {
  element* p = e->parent_ptr();
  if (!bag || !p) return false;
  element* scope = e;
  int count = 0;
  while (!name.is_empty()) {
    while (p && chosen_set(p) == name) {
      scope = p;
      p = p->parent_ptr();
    }
    if (style_bag* set = bag->child_set(name)) {
      set->apply_rules(e, scope, c);
      ++count;
    }
    if (!p) break;
    name = chosen_set(p);
  }
  return count > 0;
}

// The tag's default declarations: the last entry for ids past the table, entry 0 for the two
// reserved ids and, outside SVG documents, for tags without defaults of their own.
style_prop_bag* tag_default_source(uint32_t tag_id, document* d) {
  tool::handle<style_prop_bag> defaults = tag_defaults_of(tag_id);
  if (!defaults && !(d && d->is_svg_root())) defaults = tag_defaults_of(0);
  // The table holds the list for the life of the process (until the defaults are dropped).
  return defaults.ptr();
}

template <typename T>
void swap_sides(T& sides, int a, int b) {
  auto t = sides[a];
  sides[a] = sides[b];
  sides[b] = t;
}

// Value 3 exchanges left (0) and right (2); value 4 rotates left->top->right->bottom->left.
template <typename T>
void map_sides(T& sides, uint32_t code) {
  if (code == 3) {
    swap_sides(sides, 0, 2);
  } else if (code == 4) {
    auto last = sides[3];
    sides[3] = sides[2];
    sides[2] = sides[1];
    sides[1] = sides[0];
    sides[0] = last;
  }
}

void apply_mapping(style& s) {
  uint32_t m = s.mapping;
  if (m == 0 || m == uint32_t(UNDEFINED_VALUE)) return;
  uint32_t borders = (m >> 6) & 7, margins = m & 7, paddings = (m >> 3) & 7;
  map_sides(s.border_color, borders);
  map_sides(s.border_width, borders);
  map_sides(s.border_style, borders);
  map_sides(s.margin, margins);
  map_sides(s.hit_margin, margins);
  map_sides(s.padding, paddings);
}

// Variables as the element sees them while its style is computed: the style being computed, the
// element's own run-time variables, then those of each ancestor (its run-time variables, then its
// used style), the nearest first.
class element_variables : public variable_scope {
 public:
  element_variables(element* e, const style& working) : element_(e), working_(working) {}
  bool lookup_variable(const tool::string& name, tool::value& out) override {
    uint32_t symbol = tool::intern_symbol(name.c_str());
    int i = working_.variables.index_of(symbol);
    if (i >= 0) return take(working_.variables[i].value, out);
    for (const element_variable& v : element_->extras().variables)
      if (v.symbol == symbol) return take(v.value, out);
    for (element* p = element_->parent_ptr(); p; p = p->parent_ptr()) {
      for (const element_variable& v : p->extras().variables)
        if (v.symbol == symbol) return take(v.value, out);
      if (style* s = as_style_record(p->used_style)) {
        int j = s->variables.index_of(symbol);
        if (j >= 0) return take(s->variables[j].value, out);
      }
    }
    return false;
  }

 private:
  static bool take(const tool::value& v, tool::value& out) {
    out = v;
    return true;
  }
  element* element_;
  const style& working_;
};

bool is_auto(const length_triple& l) {
  return l.unit() == tool::keyword && l.number() == int32_t(tool::length_keyword::automatic);
}

}  // namespace

style* as_style_record(style_port* s) {
  if (holds_no_style(s) || !s->is_style()) return nullptr;
  return static_cast<style*>(s);
}

style* default_root_style() {
  static tool::handle<style> root = [] {
    tool::handle<style> s = new style();
    s->font_family = tool::ustring(u"Verdana");
    s->font_size = length_triple::make(10, tool::pt);
    s->color = tool::color::rgb(0, 0, 0).v;
    return s;
  }();
  return root;
}

tool::handle<style> base_style_of(element* e, view* v, document* d) {
  if (element* p = e->parent_ptr()) {
    if (holds_no_style(p->used_style))
      resolve_element_style(p, v, p->is_document() ? nullptr : d, true, false);
    if (style* s = as_style_record(p->used_style)) return s;
  }
  // An SVG document shown as an image inherits from the element that shows it.
  if (e->is_document() && e->is_svg_root())
    if (style* s = as_style_record(static_cast<svg_document*>(e)->base_style(v))) return s;
  if (v)
    if (style* s = as_style_record(v->default_style())) return s;
  return default_root_style();
}

tool::handle<style> collect_style_rules(element* e, view* v, document* d, rule_collector& c) {
  tool::handle<style> base = base_style_of(e, v, d);
  c.add_base_style(base);
  if (style_prop_bag* defaults = tag_default_source(e->tag, d))
    if (defaults->is_prop_list() && !static_cast<style_prop_list*>(defaults)->declarations.is_empty())
      c.add_source(defaults);
  if (e->is_document_fragment()) return base;
  if (tool::handle<style_prop_list> attributes = presentational_style(e, d)) c.add_source(attributes);

  tool::handle<doc_style_bag> master = master_style_bag();
  if (master) master->apply_rules(e, d, c);

  rule_collector second;
  second.style_set = c.style_set;
  tool::string first_set = c.style_set, first_base = c.style_set_base;
  style_bag* doc_bag = d ? css_parser::document_bag(d) : nullptr;
  element_style_set* bound = holder_of(e);
  if (bound && bound->kind == 0) load_style_set(e, d, bound, second);
  if (doc_bag) doc_bag->apply_rules(e, d, second);
  if (!second.style_set.is_empty()) apply_named_style_sets(doc_bag, e, second, second.style_set);
  if (second.appearance == 0 || second.appearance == UNDEFINED_VALUE)
    second.appearance = is_set(base->para_style::appearance) ? base->para_style::appearance : 0;
  if (!first_set.is_empty() && second.style_set == first_set && !(doc_bag && doc_bag->child_set(first_set))) {
    const tool::string& name = second.appearance == 1 && !first_base.is_empty() ? first_base : first_set;
    apply_named_style_sets(master, e, c, name);
  }
  if (bound && bound->kind != 0) load_style_set(e, d, bound, second);
  c.merge(second);

  tool::ustring inline_text;
  if (d && e->attributes.get(ATTR_STYLE, inline_text) && !inline_text.is_empty()) {
    tool::handle<inline_style_prop_list> list = parse_inline_style(d, inline_text);
    if (list) c.add_source(list);
    if (e->flags & element_flags::INLINE_STYLE_SET) c.must_be_private = true;
  }
  if (e->runtime_styles) c.add_source(e->runtime_styles);
  return base;
}

void adjust_style(element* e, view*, document*, style& s) {
  switch (e->tag) {
    case TAG_UL:
    case TAG_OL:
    case TAG_DIR:
    case TAG_MENU:
    case TAG_DD:
      if (s.direction == 1 && s.padding[2].is_undefined() && ((s.mapping >> 3) & 7) == 0)
        swap_sides(s.padding, 0, 2);
      break;
    case TAG_HTML:
      if (s.overflow_x == UNDEFINED_VALUE && s.overflow_y == UNDEFINED_VALUE) {
        element* p = e->parent_ptr();
        style_port* ps = p ? p->used_style.ptr() : nullptr;
        if (!p || holds_no_style(ps) ||
            (ps->get_overflow_x() == UNDEFINED_VALUE && ps->get_overflow_y() == UNDEFINED_VALUE))
          s.overflow_x = s.overflow_y = OVERFLOW_AUTO;
      }
      break;
    case TAG_TABLE:
      if (s.rect_style::display == DISPLAY_BLOCK) s.rect_style::display = DISPLAY_TABLE;
      break;
    case TAG_TD:
      if (s.rect_style::display == DISPLAY_BLOCK) s.rect_style::display = DISPLAY_TABLE_CELL;
      break;
    case TAG_TBODY:
      s.overflow_x = -1;
      [[fallthrough]];
    case TAG_THEAD:
    case TAG_TFOOT:
      if (s.rect_style::display == DISPLAY_BLOCK) s.rect_style::display = DISPLAY_ROW_GROUP;
      break;
    case TAG_TR:
      if (s.rect_style::display == DISPLAY_BLOCK) s.rect_style::display = DISPLAY_TABLE_ROW;
      break;
    default:
      break;
  }
  apply_mapping(s);
  if (s.border_collapse == 1) {
    s.border_spacing_x = length_triple::of(tool::ppx, 0);
    s.border_spacing_y = length_triple::of(tool::ppx, 0);
  }
  // An auto side margin takes a sliver of the free space, so that layout sees a flex length.
  for (int side : {0, 2})
    if (is_auto(s.margin[side])) s.margin[side] = length_triple::of(tool::flex, 10);
}

void compute_element_style(element* e, view* v, document* d) {
  rule_collector c;
  tool::handle<style> base = collect_style_rules(e, v, d, c);
  style working;
  element_context ctx(v, e);
  ctx.set_style(&working);
  element_variables scope(e, working);
  ctx.variables = &scope;
  c.apply_variables(ctx, working);
  c.apply(ctx, working, 0);
  if (c.important_count) c.apply(ctx, working, 1);
  adjust_style(e, v, d, working);
  working.inherit_from(v, *base);
  tool::handle<style> result;
  if (working.is_private || e->runtime_styles || c.must_be_private) {
    result = new_private_style(&working);
  } else if (style_bag* bag = d ? css_parser::document_bag(d) : nullptr) {
    result = bag->share_style(working);
  } else {
    result = new_private_style(&working);
  }
  e->computed_style = result.ptr();
  e->used_style = result.ptr();
}

style_port* find_shared_style(element* e, view*) {
  element* p = e->parent_ptr();
  if (!p || e->tag == 0 || (e->flags & element_flags::SYNTHETIC)) return nullptr;
  element* sib = e->previous_element_sibling();
  if (!sib || sib->tag != e->tag || sib->flow_kind() != e->flow_kind()) return nullptr;
  style* s = as_style_record(sib->used_style);
  if (!s || s->is_private) return nullptr;
  if (e->runtime_styles || sib->runtime_styles || e->animations || sib->animations || e->behaviors ||
      sib->behaviors)
    return nullptr;
  // The ready bit only says that a style was applied before.
  if (((e->state ^ sib->state) & ~state_bits::READY) || (sib->flags & element_flags::SIBLING_MATCHED))
    return nullptr;
  if (differs(e->attributes, sib->attributes)) return nullptr;
  return s;
}

style_port* resolve_element_style(element* e, view* v, document* d, bool apply_changes, bool force) {
  if (e->flags & element_flags::UNBOUND) return null_style();
  if (!d) d = as_document(e->get_document());
  tool::handle<element> hold(e);
  e->flags |= element_flags::STYLES_FIXED;
  if (!(e->flags & element_flags::STATE_INITIALISED)) e->init_state_from_attributes();
  if (element* p = e->parent_ptr()) {
    if (holds_no_style(p->used_style))
      resolve_element_style(p, v, e->is_document() ? nullptr : d, apply_changes, false);
    if (!force && !holds_no_style(e->computed_style)) {
      e->flags &= ~element_flags::STYLES_FIXED;
      return e->computed_style;
    }
    using namespace state_bits;
    if (p->state & LTR) {
      e->state |= LTR;
      e->state &= ~RTL;
    } else if (p->state & RTL) {
      e->state |= RTL;
      e->state &= ~LTR;
    }
    if (p->state & CONTENT_EDITABLE) {
      e->state |= CONTENT_EDITABLE;
      e->state &= ~CONTENT_NON_EDITABLE;
    }
  }
  tool::handle<style_port> before_resolve = e->computed_style;
  style_port* shared = force ? nullptr : find_shared_style(e, v);
  if (shared) {
    e->computed_style = shared;
    e->used_style = shared;
  } else if (!d) {
    e->flags &= ~element_flags::STYLES_FIXED;
    return e->used_style;
  } else {
    compute_element_style(e, v, d);
  }
  if (!e->is_document_fragment()) {
    style* prev = as_style_record(e->previous_style);
    style* now = as_style_record(e->computed_style);
    bool relayout = false;
    if (prev && now) {
      int32_t a = prev->get_display(), b = now->get_display();
      if ((a == UNDEFINED_VALUE ? 0 : a) != (b == UNDEFINED_VALUE ? 0 : b) || prev->flow != now->flow)
        relayout = true;
    }
    if (relayout) e->drop_layout(nullptr);
    // What painting kept of where subtrees draw stands unless the change moves that.
    style* was = as_style_record(before_resolve);
    if (!was || !now || (was != now && ink_reach_differs(*was, *now))) advance_ink_epoch();
    if (apply_changes) apply_style_change(e, v, d);
  }
  e->flags &= ~element_flags::STYLES_FIXED;
  return e->computed_style;
}

style_port* apply_element_runtime_styles(element* e, view* v, document* d, bool apply_changes) {
  if (!d) d = as_document(e->get_document());
  style* current = as_style_record(e->computed_style);
  if (!current || !current->is_private) {
    tool::handle<style> copy = new_private_style(current);
    e->computed_style = copy.ptr();
    current = copy.ptr();
  }
  if (e->runtime_styles) {
    element_context ctx(v, e);
    ctx.set_style(current);
    element_variables scope(e, *current);
    ctx.variables = &scope;
    e->runtime_styles->apply(ctx, *current, PART_ALL, 0);
  }
  advance_ink_epoch();
  if (apply_changes)
    apply_style_change(e, v, d);
  else
    e->used_style = e->computed_style;
  return e->computed_style;
}

void ensure_child_styles(element* e, view* v, document* d) {
  if (holds_no_style(e->used_style)) resolve_element_style(e, v, d, true, false);
  for (const tool::handle<node>& n : e->children)
    if (n->is_element()) {
      element* child = static_cast<element*>(n.ptr());
      ensure_child_styles(child, v, child->is_document() ? as_document(child) : d);
    }
}

tool::handle<style> style_for_text_marks(element* e, view* v, uint16_t marks) {
  style* used = as_style_record(e->used_style_for(v));
  if (!used || !(used->flags & marks & STYLE_TEXT_MARKS)) return used;
  rule_collector c;
  collect_style_rules(e, v, as_document(e->get_document()), c);
  if (c.conditional_entries.is_empty()) return used;
  tool::handle<style> working = new_private_style(used);
  element_context ctx(v, e);
  ctx.set_style(working);
  element_variables scope(e, *working);
  ctx.variables = &scope;
  for (const rule_collector::entry& r : c.conditional_entries)
    r.source->apply_for_marks(ctx, *working, r.key, marks);
  return working;
}

tool::handle<style_port> cascade_services::style_for_marks(element* el, view* v, uint16_t marks) {
  if (!el) return nullptr;
  return tool::handle<style_port>(style_for_text_marks(el, v, marks).ptr());
}

style_port* cascade_services::null_style() { return null_style_record(); }

void cascade_services::build_tag_defaults() { build_tag_default_styles(); }

void cascade_services::resolve_style(element* el, view* v, bool force) {
  resolve_element_style(el, v, nullptr, true, force);
}

tool::handle<style_bag_port> cascade_services::make_style_bag() { return new doc_style_bag(); }

tool::handle<style_prop_bag> cascade_services::make_runtime_styles() { return new style_prop_map(); }

bool cascade_services::parse_runtime_style(style_prop_bag& map, element* doc, int property, tool::wchars text) {
  if (!map.is_runtime_map() || property < 0) return false;
  return parse_runtime_style_value(doc, static_cast<style_prop_map*>(&map), uint32_t(property), text) == 0;
}

void cascade_services::apply_style_change(element* el, view* v, element* doc) {
  if (el) html::apply_style_change(el, v, as_document(doc));
}

style_port* cascade_services::apply_runtime_styles(element* el, view* v, element* doc, bool apply_changes) {
  if (!el) return nullptr;
  return apply_element_runtime_styles(el, v, as_document(doc), apply_changes);
}

}  // namespace html
