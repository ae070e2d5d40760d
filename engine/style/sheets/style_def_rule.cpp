// A subject selector as a rule of a style bag: its declaration-source operations, which forward to
// the rule group's declaration list, and its script view.
#include "base/utf.h"
#include "style/selectors/selector.h"
#include "style/sheets/style_prop_list.h"

namespace html {

style_def::style_def() = default;

// A rule without declarations reports false, the same answer the list gives for a pass with
// nothing important in it.
bool style_def::apply(element_context& ctx, style& target, uint32_t key, int pass) {
  return declarations && declarations->apply(ctx, target, key, pass);
}

void style_def::apply_variables(element_context& ctx, style& target) {
  if (declarations) declarations->apply_variables(ctx, target);
}

// Applies the ordinary declarations (pass 0) when the rule's pseudo-element bits overlap the given
// marks. With bits 4 and marks 6 the overlap is 4, so they apply; with marks 3 it is 0 and the
// target stays as it was. A rule without a pseudo-element counts as 0 and never applies here. The
// result is false in both cases, so it does not tell whether anything matched.
bool style_def::apply_for_marks(element_context& ctx, style& target, uint32_t key, uint16_t marks) {
  uint32_t bits = pseudo_element == NO_PSEUDO_ELEMENT ? 0 : uint32_t(pseudo_element);
  if (declarations && (bits & marks)) declarations->apply(ctx, target, key, 0);
  return false;
}

void style_def::style_set_name(tool::string& name) const {
  if (declarations) declarations->style_set_name(name);
}

void style_def::style_set_base_name(tool::string& name) const {
  if (declarations) declarations->style_set_base_name(name);
}

// Without declarations the caller's code is left untouched.
int32_t style_def::appearance(int32_t& code) const {
  return declarations ? declarations->appearance(code) : UNDEFINED_VALUE;
}

bool style_def::has_important() const { return declarations && declarations->has_important(); }

static bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

tool::value style_def::to_value() const {
  // Trimming only narrows the view, and the length is tested before the character so that blank or
  // empty text ends as an empty selector.
  tool::wchars text = selector_text();
  while (text.length && is_blank(text[0])) text = text.sub(1);
  while (text.length && is_blank(text[text.length - 1])) text = text.sub(0, text.length - 1);
  tool::value map = tool::value::make_map();
  map.set_prop("type", tool::value(u"style-rule"));
  map.set_prop("selector", tool::value(text));
  map.set_prop("file", tool::value(tool::ansi_to_ustring(url())));
  map.set_prop("lineNo", tool::value(int(line)));
  map.set_prop("properties", declarations ? declarations->properties_value() : tool::value::make_map());
  return map;
}

}  // namespace html
