// Implemented by: engine/controls/
// Controls attached to elements; the controls framework implements them.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/value.h"
#include "dom/ports/event_handler.h"

namespace html {

class element;
class view;

// A built-in or host-supplied control. The first control of an element holds the next one, so
// the element's handle keeps the whole chain. A control that has nothing to say about a question
// leaves it to the next control, and in the end to the element.
class ctl : public tool::resource, public event_handler {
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

  // A view timer of this control fired (key and kind as set); true keeps it running.
  virtual bool on_timer(view* v, element* el, uint64_t key, int kind);
  // The element (or, with a null element, the view) changed size.
  virtual void on_size(view* v, element* el);
  // The element's value as the control keeps it; true when the control answers.
  virtual bool get_value(view* v, element* el, tool::value& out);
  virtual bool set_value(view* v, element* el, const tool::value& val);
  // A request to set (or clear) state bits of `el` (the control's element or a descendant); the
  // control may change the bits. True when it took the request over.
  virtual bool on_state_request(view*, element*, uint64_t& /*bits*/, bool /*set*/) { return false; }
  // The view that the control is attached to closes.
  virtual void detach(view* v, element* el);

  // The event groups the control receives (every group but size changes by default).
  uint32_t subscription_mask = ~uint32_t(HANDLE_SIZE);
  tool::handle<ctl> next;
};

}  // namespace html
