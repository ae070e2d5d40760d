// Implemented by: engine/controls/
// Controls attached to elements; the controls framework implements them.
#pragma once
#include <cstdint>
#include "base/resource.h"

namespace html {

class element;
class view;

// A built-in or host-supplied control. The first control of an element holds the next one, so
// the element's handle keeps the whole chain. A control that has nothing to say about a question
// leaves it to the next control, and in the end to the element.
class ctl : public tool::resource {
 public:
  // True when the control answers; the answer is then in `empty`.
  virtual bool is_empty(const element* el, bool& empty) const;
  // The control makes its element focusable.
  virtual bool is_focusable(const element* el) const;
  // The control kind that accessibility and editing read (0: none).
  virtual int control_type(const element* el) const;
  // Whether the element is atomic for caret movement, given its display value.
  virtual bool is_atomic(const element* el, int32_t display) const;
  // The element's styles were reset.
  virtual void on_style_reset(element* el);
  virtual void on_refresh(element* el, view* v, int kind);
  // An attribute of the element was set or removed; its language or theme changed.
  virtual void on_attribute_change(view*, element*, uint32_t) {}
  virtual void on_language_change(view*, element*) {}
  virtual void on_theme_change(view*, element*) {}

  tool::handle<ctl> next;
};

}  // namespace html
