// Calls by name on an element or the view: the controls of the chain answer first; the view itself
// answers three names that debugging tools and accessibility use.
#include "dom/document.h"
#include "style/cascade/rule_collector.h"
#include "style/sheets/element_cascade.h"
#include "view/host_view.h"
#include "view/iwindow.h"

namespace html {

namespace {

// What scripts see of each style rule that applies to the element, in cascade order.
bool applied_rules_value(host_view* v, element* el, tool::value& out) {
  document* d = as_document(el->get_document());
  if (!d) return false;
  rule_collector c;
  collect_style_rules(el, v, d, c);
  tool::value list = tool::value::make_array(0);
  for (const rule_collector::entry& e : c.entries)
    if (e.source && e.source->is_rule()) list.push(e.source->to_value());
  out = list;
  return true;
}

bool used_properties_value(host_view* v, element* el, tool::value& out) {
  style_port* s = el->used_style_for(v);
  if (!s) return false;
  out = s->to_value();
  return true;
}

}  // namespace

bool host_view::named_request(element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                              tool::value& result) {
  tool::handle<element> hold(el);
  for (tool::handle<ctl> c = el ? el->behaviors : controls_; c;) {
    if (c->on_script_call(this, el, name, argc, argv, result)) return true;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  tool::chars n = name();
  if (!n.starts_with(tool::chars("_"))) return false;
  if (el && n == tool::chars("_applied_style_rules_")) return applied_rules_value(this, el, result);
  if (el && n == tool::chars("_used_style_properties_")) return used_properties_value(this, el, result);
  if (el && n == tool::chars("_notifyWinEvent") && argc == 1 && argv[0].is_int()) {
    if (window_) window_->notify_accessibility_event(uint32_t(argv[0].get_int()), el->uid);
    result = tool::value(true);
    return true;
  }
  return false;
}

}  // namespace html
