// Selector matching. Cheap tests (tag, id, attributes) run before the structural ones, and the
// effective state word is computed only for compounds that test states.
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "style/selectors/selector.h"
#include "style/selectors/selector_match.h"

namespace html {

namespace {

// Generated boxes stand for the pseudo-elements before, after, marker and shade; other tags for
// none.
int32_t box_kind(const element* e) {
  uint32_t t = e->pseudo_kind();
  // The shift needs the four tag ids to be consecutive in the order before, after, marker, shade:
  // one past TAG_BEFORE gives 0x20000, PSEUDO_AFTER. Zero means an ordinary element.
  return t ? int32_t(PSEUDO_BEFORE) << (t - TAG_BEFORE) : 0;
}

// A generated box has its owner as its parent.
element* box_owner(const element* e) { return e->parent_ptr(); }

// Runs of the text between single spaces.
bool has_word(tool::wchars text, tool::wchars word, bool nocase) {
  size_t start = 0;
  // Runs one step past the text so that the last run is tested as well: "a b" yields "a" at i = 1
  // and "b" at i = 3.
  for (size_t i = 0; i <= text.length; ++i)
    if (i == text.length || text[i] == u' ') {
      tool::wchars w = text.sub(start, i);
      if (nocase ? tool::eq_ci(w, word) : w == word) return true;
      start = i + 1;
    }
  return false;
}

bool has_class(const element* e, tool::wchars name) {
  for (tool::wchars c : e->attributes.class_names())
    if (c == name) return true;
  return false;
}

bool attribute_matches(const element* e, const attribute_test& t) {
  const attribute_list& list = e->attributes;
  int i = list.index_of(t.name);
  tool::wchars value = i >= 0 ? list.at(i).value() : tool::wchars();
  tool::wchars want = t.value();
  switch (t.op) {
    case ATTR_PRESENT:
      return i >= 0;
    case ATTR_EQUAL:
      return i >= 0 && value == want;
    case ATTR_EQUAL_NOCASE:
      return i >= 0 && tool::eq_ci(value, want);
    case ATTR_WORD:
      // Class words are looked up in the element's list of class names instead of splitting the
      // attribute text.
      if (normal_symbol(t.name) == ATTR_CLASS) return has_class(e, want);
      return i >= 0 && has_word(value, want, false);
    case ATTR_WORD_NOCASE:
      return i >= 0 && has_word(value, want, true);
    case ATTR_DASH_PREFIX: {
      int dash = value.index_of(u'-');
      return (dash < 0 ? value : value.sub(0, size_t(dash))) == want;
    }
    case ATTR_PREFIX:
      return value.starts_with(want);
    case ATTR_SUFFIX:
      return value.ends_with(want);
    case ATTR_SUBSTRING:
      return !want.empty() && value.index_of(want) >= 0;
    default:
      return true;
  }
}

// Language tags compare without regard to case: the element's language is kept lower-cased.
bool lang_matches(tool::wchars want, tool::wchars have) {
  int d = want.index_of(u'-');
  int h = have.index_of(u'-');
  tool::wchars have_primary = h < 0 ? have : have.sub(0, size_t(h));
  // Without a dash only the primary part counts: "en" accepts "en-us". "en-GB" needs both parts
  // and refuses "en" and "en-us".
  if (d < 0) return tool::eq_ci(have_primary, want);
  if (h < 0) return false;
  return tool::eq_ci(have_primary, want.sub(0, size_t(d))) &&
         tool::eq_ci(have.sub(size_t(h) + 1), want.sub(size_t(d) + 1));
}

// Themes, too, are kept lower-cased: ":theme(Dark)" matches theme="dark".
bool theme_matches(tool::wchars want, tool::wchars have) {
  int h = have.index_of(u'-');
  if (h < 0) return tool::eq_ci(want, have);
  // Either side of the first dash may match: the theme "dark-blue" answers to "dark" and to
  // "blue".
  return tool::eq_ci(want, have.sub(size_t(h) + 1)) || tool::eq_ci(want, have.sub(0, size_t(h)));
}

// Exactly one (`exactly_one`) or at least one element child has the tag.
bool has_child_of_type(const element* e, uint32_t tag_id, bool exactly_one) {
  int count = 0;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
    if (normal_symbol(c->tag) == tag_id) {
      if (!exactly_one) return true;
      if (++count > 1) return false;
    }
  return count == 1;
}

bool sibling_with_tag(const element* e, bool previous) {
  for (element* s = previous ? e->previous_element_sibling() : e->next_element_sibling(); s;
       s = previous ? s->previous_element_sibling() : s->next_element_sibling())
    if (s->tag == e->tag) return true;
  return false;
}

}  // namespace

// Leaves out the negations and the left link, which match_negations and match_rule handle. The
// state word w has to be the one match_compound_in_state prepares, with ROOT added for the scope.
// Flags and used states may be written to the element even when the result is false.
bool match_compound_selector(const style_def* k, element* e, element_state w, element* scope) {
  element* x = e;
  int32_t kind = box_kind(e);
  if (k->pseudo_element != NO_PSEUDO_ELEMENT) {
    if (kind == k->pseudo_element) {
      // For "li.a::before" on the box itself, the tag and class are tested on the element that
      // owns the box.
      x = box_owner(e);
      if (!x) return false;
    } else if (kind) {
      // A box of another kind is refused, and so is every box when k names text marks. An ordinary
      // element goes on whichever pseudo-element k names, so a match alone does not tell whether
      // the rule styles the element itself.
      return false;
    }
  }
  if (k->tag == SELECTOR_ANY_TAG) {
    if (box_kind(x)) return false;
  } else if (k->tag && normal_symbol(x->tag) != k->tag) {
    return false;
  }
  if (k->bound_attributes && x->attributes.at_count() == 0) return false;
  if (!k->id.is_empty()) {
    int i = x->attributes.index_of(ATTR_ID);
    if (i < 0 || x->attributes.at(i).value() != k->id()) return false;
  }
  for (const attribute_test& t : k->attributes)
    if (!attribute_matches(x, t)) return false;

  element* parent = x->parent_ptr();
  if (k->nth_child.present) {
    // Set before the test, because the answer depends on the siblings even when it is false now.
    x->flags |= element_flags::SIBLING_MATCHED;
    // element_index() counts from 0 and nth positions from 1. An element without a parent passes
    // the nth tests but fails :only-child and the of-type tests.
    if (parent && !k->nth_child.matches(x->element_index() + 1)) return false;
  }
  if (k->nth_last_child.present) {
    x->flags |= element_flags::SIBLING_MATCHED;
    // Counts from the end: of 5 children the last has index 4 and position 1, the first position
    // 5.
    if (parent && !k->nth_last_child.matches(parent->element_child_count() - x->element_index()))
      return false;
  }
  if (k->child_type) {
    x->flags |= element_flags::SIBLING_MATCHED;
    if (!has_child_of_type(x, k->child_type, true)) return false;
  }
  if (k->children_type && !has_child_of_type(x, k->children_type, false)) return false;
  if (k->only_child) {
    x->flags |= element_flags::SIBLING_MATCHED;
    if (!parent || x->element_index() != 0 || parent->element_child_count() != 1) return false;
  }
  if (k->only_of_type || k->first_of_type || k->last_of_type) {
    x->flags |= element_flags::SIBLING_MATCHED;
    if (!parent) return false;
    // :first-of-type allows no earlier sibling with the tag, :last-of-type no later one, and
    // :only-of-type neither.
    if ((k->only_of_type || k->first_of_type) && sibling_with_tag(x, true)) return false;
    if ((k->only_of_type || k->last_of_type) && sibling_with_tag(x, false)) return false;
  }
  if (!k->lang.is_empty() && !lang_matches(k->lang(), x->language()())) return false;
  if (!k->theme.is_empty() && !theme_matches(k->theme(), x->theme()())) return false;

  if (element_state m = k->state_mask) {
    // Recorded before the bits are tested: the element learns every state its style may follow.
    x->used_states |= m;
    // ROOT means the scope if there is one, else a document. The bit stays in m, so w must carry
    // it as well.
    if (m & state_bits::ROOT) {
      if (scope ? x != scope : !x->is_document()) return false;
    }
    if ((w & m) != m) return false;
  }
  return true;
}

// True when a negation applies, which refuses the compound. For ":not(.a:not(.b))" an element with
// only .a is refused, while one with both is accepted, because the inner negation cancels the
// outer. The parser's depth limit bounds the recursion.
bool match_negations(const style_def* k, element* e, element_state w, element* scope) {
  for (const style_def* n = k->negations.ptr(); n; n = n->left.ptr())
    if (match_compound_selector(n, e, w, scope) && !match_negations(n, e, w, scope)) return true;
  return false;
}

bool match_compound_in_state(const style_def* k, element* e, element* scope) {
  element* t = e;
  // States come from the owner of the box, as the other tests do: "a:hover::before" follows the
  // hover state of the a.
  if (k->pseudo_element != NO_PSEUDO_ELEMENT && box_kind(e) == k->pseudo_element && box_owner(e))
    t = box_owner(e);
  element_state w = t->state;
  if (k->state_mask || (k->negations && k->negations->state_mask)) {
    w = t->get_state((k->state_mask & state_bits::DISABLED) != 0);
    // Lets the scope pass the ROOT test, on which selectors such as "> li" depend.
    if (scope && t == scope) w |= state_bits::ROOT;
  }
  return match_compound_selector(k, e, w, scope) && !match_negations(k, e, w, scope);
}

// A rule read inside "media" blocks applies only while their conditions hold for the element's
// document in its view; without a view they do not.
static bool media_holds(const style_def* rule, element* e) {
  element* doc = e->get_document();
  view* v = doc ? doc->get_view() : nullptr;
  if (!v) return false;
  // The result is kept in the condition itself, so it has to be evaluated for this document right
  // before it is read.
  v->eval_media_for(doc, rule->media);
  return rule->media->result;
}

// Tests the subject first and then walks the chain leftwards. During the walk c is the element
// matched last and u the next ancestor to try.
bool match_rule(const style_def* rule, element* e, element* scope, bool exact) {
  if (!rule || !e) return false;
  if (rule->media && !media_holds(rule, e)) return false;
  if (!match_compound_in_state(rule, e, scope)) return false;
  const style_def* l = rule->left.ptr();
  if (!l) return true;

  element* c = e;
  // Combinators start from the owner of a box: in "ul > li::before" the ul must be the parent of
  // the li. With exact set, the box itself is the starting point.
  if (!exact && box_kind(e)) c = e->parent_ptr();
  if (!c) return false;
  // Stopping at the scope's parent lets the scope itself match as an ancestor, but nothing above
  // it.
  element* stop = scope ? scope->parent_ptr() : nullptr;
  element* u = c->parent_ptr();
  // Greedy: each compound takes the nearest candidate; a later failure is not retried farther up.
  while (u && u != stop) {
    if (l->child_count > 0) {
      // Starts at 1 because u is already the parent; "a > > b" climbs one level more.
      for (uint32_t i = 1; i < l->child_count; ++i) {
        u = u->parent_ptr();
        if (!u || u == stop) return false;
      }
      if (!match_compound_in_state(l, u, scope)) return false;
      c = u;
      u = u->parent_ptr();
    } else if (l->sibling != SIBLING_NONE) {
      c->flags |= element_flags::SIBLING_MATCHED;
      element* p = c->previous_element_sibling();
      if (l->sibling == SIBLING_ADJACENT) {
        if (!p) return false;
        p->flags2 |= element_flags::FOLLOWING_SIBLING_MATCHED;
        if (!match_compound_in_state(l, p, scope)) return false;
      } else {
        // Any sibling tested here may match once its state changes: each one restyles what
        // follows it then.
        for (; p; p = p->previous_element_sibling()) {
          p->flags2 |= element_flags::FOLLOWING_SIBLING_MATCHED;
          if (match_compound_in_state(l, p, scope)) break;
        }
        if (!p) return false;
      }
      p->flags |= element_flags::SIBLING_MATCHED;
      // u stays as it is, since siblings have the same parent.
      c = p;
    } else {
      element* a = u;
      while (!match_compound_in_state(l, a, scope)) {
        a = a->parent_ptr();
        if (!a || a == stop) return false;
      }
      c = a;
      u = a->parent_ptr();
    }
    l = l->left.ptr();
    if (!l) return true;
  }
  // The ancestors ran out, or the scope's parent was reached, with compounds still unmatched.
  return false;
}

}  // namespace html
