// An element's style: its declaration sources gathered in cascade order (inherited values, tag
// defaults, the master sheet, style sets, the document's sheets, the style attribute, runtime
// styles), the cascade run over them, the per-tag adjustments that follow, sharing of a sibling's
// record, and resolution on demand. The services object installs all of this for the document.
#pragma once
#include "dom/ports/style.h"
#include "style/cascade/style.h"

namespace html {

class document;
class element;
class rule_collector;
class view;

// The record behind a style the tree holds; null for the null style and foreign records.
style* as_style_record(style_port* s);

// The style an element inherits from: its parent's used style (resolved first when needed), else
// the view's default style, else the process default (Verdana 10pt, black).
tool::handle<style> base_style_of(element* e, view* v, document* d);
// The default style of a view that has none of its own.
style* default_root_style();

// Fills the collector with the element's sources in cascade order; answers the base style.
tool::handle<style> collect_style_rules(element* e, view* v, document* d, rule_collector& c);
// Per-tag and per-record adjustments after the declarations are applied.
void adjust_style(element* e, view* v, document* d, style& s);
// Runs the cascade and stores the element's computed and used styles.
void compute_element_style(element* e, view* v, document* d);
// The used style of the previous element sibling when the element may borrow it; else null.
style_port* find_shared_style(element* e, view* v);
// Makes the element's styles current and answers the computed style (the null style for an
// unbound element). The document defaults to the element's own.
style_port* resolve_element_style(element* e, view* v, document* d, bool apply_changes, bool force);
// Applies the element's runtime styles to its computed style in place (a private copy first when
// the record is shared); with apply_changes the style change effects follow, otherwise the used
// style becomes the computed one. Answers the computed style.
style_port* apply_element_runtime_styles(element* e, view* v, document* d, bool apply_changes);
// Resolves the element and every descendant that still holds the null style.
void ensure_child_styles(element* e, view* v, document* d);
// The element's style for text that carries the marks: a private copy of its used style with the
// declarations of its rules for any of the marks applied in order; the used style when none
// applies.
tool::handle<style> style_for_text_marks(element* e, view* v, uint16_t marks);

// The style services of the engine: the null record, tag defaults and resolution.
class cascade_services : public style_services {
 public:
  style_port* null_style() override;
  void build_tag_defaults() override;
  void resolve_style(element* el, view* v, bool force) override;
  tool::handle<style_bag_port> make_style_bag() override;
  tool::handle<style_prop_bag> make_runtime_styles() override;
  bool parse_runtime_style(style_prop_bag& map, element* doc, int property, tool::wchars text) override;
  style_port* apply_runtime_styles(element* el, view* v, element* doc, bool apply_changes) override;
  void apply_style_change(element* el, view* v, element* doc) override;
  tool::handle<style_port> style_for_marks(element* el, view* v, uint16_t marks) override;
};

}  // namespace html
