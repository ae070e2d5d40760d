// Selector matching: whether a parsed selector chain applies to an element, read against a scope
// element (the document for style sheets, a style set's owner, a query's root).
//
// Matching records on the tested elements what the answer depended on: every state bit tested
// (`used_states`), a position among siblings (flag SIBLING_MATCHED) and, on a previous sibling,
// that a following sibling's style depends on it (FOLLOWING_SIBLING_MATCHED).
#pragma once
#include "dom/element_state.h"

namespace html {

class element;
class style_def;

// The whole chain ending in `rule`. The walk over ancestors never goes above the scope, which must
// be given when the chain has more than one compound. Without `exact`, a generated box is related
// to the others through the element that owns it.
bool match_rule(const style_def* rule, element* e, element* scope, bool exact);
// One compound, with the stored state word, or the effective one when the compound tests states.
bool match_compound_in_state(const style_def* k, element* e, element* scope);
// Every test of the compound against the given state word.
bool match_compound_selector(const style_def* k, element* e, element_state state, element* scope);
// True when one of the compound's :not() compounds matches.
bool match_negations(const style_def* k, element* e, element_state state, element* scope);

}  // namespace html
