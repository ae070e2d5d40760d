// "history": back and forward through the documents the frames inside the element showed. It keeps
// the documents themselves (with their scroll position, the frame's size and the focused element),
// so a step back shows the very document object again, in the state its scripts left it.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/weak.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

struct history_entry {
  tool::handle<element> frame;
  tool::handle<document> doc;
  int32_t scroll_x = 0, scroll_y = 0;
  int32_t width = 0, height = 0;
  tool::handle<element> focus;
};

class history_ctl : public ctl {
 public:
  ~history_ctl() override;
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("history"); }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  void visit_held_objects(const std::function<void(tool::resource*)>& visitor) override;

  bool back(view* v);
  bool forward(view* v);
  // `position` + steps, kept within the entries; false when the shown state did not change.
  bool go(view* v, int32_t steps);
  int32_t length() const { return position; }
  int32_t forward_length() const { return entries.length() - position; }

  tool::weak_handle<element> element_;
  // The view of the element, told when kept documents go with the history.
  tool::weak_handle<view> view_;
  tool::array<history_entry> entries;
  int32_t position = 0;

 private:
  void push(view* v, element* frame, document* doc);
  bool exchange(view* v, int index);
  void changed(view* v);
};

}  // namespace behavior
}  // namespace html
