// Display tests of an element that follow from its used style; elements implement them.
#pragma once

namespace html {

class view;

class visibility_provider {
 public:
  // Displayed and not hidden in the view, or shown as a popup.
  virtual bool is_visible(view* v) = 0;

 protected:
  ~visibility_provider() = default;
};

}  // namespace html
