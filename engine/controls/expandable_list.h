// Parts of a document that open and close: "expandable-list" (an accordion whose direct children
// are items, one expanded at a time, switched by a click on an item's caption or by the arrow
// keys), "collapsible-list" (the same handling) and "details" (expanded by its "open" attribute
// and by clicks on its SUMMARY child). The element states are the model; the lists report the
// switches as events 144 and 145.
#pragma once
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class expandable_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("expandable-list"); }
  int type_code() const override { return CTL_LIST; }
  bool attach(view* v, element* el) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  // Makes the item the expanded and current one (none: collapses the expanded one).
  void switch_item(view* v, element* list, element* item);
};

class collapsible_ctl : public expandable_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("collapsible-list"); }
  // Collapses the item when it is the expanded one, else switches to it.
  virtual void toggle_item(view* v, element* list, element* item);
};

class details_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("details"); }
  int type_code() const override { return CTL_LIST; }
  bool attach(view* v, element* el) override;
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
};

void register_expandable_behaviors();

}  // namespace behavior
}  // namespace html
