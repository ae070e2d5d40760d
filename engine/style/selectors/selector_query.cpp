// Element queries over the selector parser and matcher.
#include "base/debug_output.h"
#include "dom/element.h"
#include "style/selectors/selector_match.h"
#include "style/selectors/selector_query.h"
#include "style/syntax/css_tokenizer.h"

namespace html {

namespace {

// Parses a query text; an empty group is reported as a bad selector.
void parse_query(tool::wchars text, selector_list& out, selector_origin origin) {
  css_tokenizer t(text, tool::string(), 1);
  parse_selectors(t, out, origin);
  if (out.is_empty()) {
    tool::ustring z(text);
    debug_printf(0, 2, "bad selector %S\n", z.c_str());
  }
}

bool any_matches(const selector_list& selectors, element* e, element* scope, bool exact) {
  for (const tool::handle<style_def>& s : selectors)
    if (match_rule(s, e, scope, exact)) return true;
  return false;
}

}  // namespace

// ---- selector context --------------------------------------------------------------------------

selector_context::selector_context(element* root, tool::wchars text, bool visible, bool descend)
    : scope(root), descend_into_documents(descend), visible_only(visible) {
  if (root)
    while (!text.empty() && text[0] == u'<') {
      ++text;
      // At the top of its tree the scope stays where it is.
      if (element* p = scope->parent_ptr()) scope = p;
    }
  parse_query(text, selectors, selector_origin::query);
}

bool selector_context::accept(view* v, element* e) {
  if (visible_only && !e->is_visible(v)) return false;
  return any_matches(selectors, e, scope, false);
}

bool selector_context::skip(view*, element* e) { return !descend_into_documents && e->is_document(); }

// ---- descendant walker ------------------------------------------------------------------------------------

descendant_walker::descendant_walker(view* view_, element* root_, element_visitor_context& f)
    : v(view_), root(root_), filter(f) {}

bool descendant_walker::step(tool::handle<element>& out) {
  if (state == 0) {
    current = root ? root->first_element_child() : nullptr;
    state = walking;
  } else if (state == walking && current) {
    current = skip_subtree ? current->next_after_subtree(root) : current->next_in_subtree(root);
    skip_subtree = false;
  } else {
    current = nullptr;
  }
  while (current) {
    element* c = current;
    if (filter.skip(v, c)) {
      current = c->next_after_subtree(root);
      continue;
    }
    if (filter.accept(v, c)) {
      out = current;
      return true;
    }
    current = c->next_in_subtree(root);
  }
  state = 0;
  return false;
}

// ---- descendant queries ------------------------------------------------------------------------

element* select_first_element(view* v, element* root, tool::wchars text, bool visible_only, bool descend) {
  if (!root || text.empty()) return nullptr;
  selector_context ctx(root, text, visible_only, descend);
  descendant_walker walker(v, root, ctx);
  tool::handle<element> found;
  return walker.step(found) ? found.ptr() : nullptr;
}

void select_all_elements(tool::array<tool::handle<element>>& out, view* v, element* root, tool::wchars text) {
  select_elements(v, root, text, [&out](element* e) {
    out.push(tool::handle<element>(e));
    return false;
  });
}

void select_elements(view* v, element* root, tool::wchars text, const std::function<bool(element*)>& callback) {
  if (!root) return;
  selector_context ctx(root, text, false, false);
  descendant_walker walker(v, root, ctx);
  for (tool::handle<element> e; walker.step(e);)
    if (callback(e)) return;
}

// ---- ancestor queries --------------------------------------------------------------------------

element* closest_element(element* limit, element* start, tool::wchars text, int depth) {
  if (!limit || !start) return nullptr;
  selector_list selectors;
  parse_query(text, selectors, selector_origin::ancestor_query);
  for (element* e = start; e && e != limit;) {
    if (any_matches(selectors, e, limit, true)) return e;
    e = e->parent_ptr();
    if (depth == 1) return nullptr;
    if (depth > 1) --depth;
  }
  return nullptr;
}

element* closest_element_inclusive(element* limit, element* start, tool::wchars text) {
  if (!limit || !start) return nullptr;
  selector_list selectors;
  parse_query(text, selectors, selector_origin::ancestor_query);
  for (element* e = start; e; e = e->parent_ptr()) {
    if (any_matches(selectors, e, limit, true)) return e;
    if (e == limit) break;
  }
  return nullptr;
}

element* find_element_by_selector(element* e, tool::wchars text, int depth) {
  if (!e) return nullptr;
  element* doc = e->get_document();
  return doc ? closest_element(doc, e, text, depth) : nullptr;
}

element* select_first_relative(view* v, element* e, tool::wchars child_text, tool::wchars parent_text) {
  element* base = parent_text.empty() ? e : find_element_by_selector(e, parent_text, 0);
  if (child_text.empty()) return !parent_text.empty() && base != e ? base : nullptr;
  return select_first_element(v, base, child_text, true, false);
}

}  // namespace html
