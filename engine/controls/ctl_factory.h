// html::ctl_factory: the named maker of one kind of control. Elements get their built-in controls
// by behavior name through the process-wide registry of factories (behavior_registry.h).
#pragma once
#include "base/resource.h"
#include "base/string.h"
#include "dom/ports/control.h"

namespace html {

class element;

class ctl_factory : public tool::resource {
 public:
  explicit ctl_factory(tool::chars name) : name(name) {}
  // A new control for the element, not yet attached; null when this factory makes none for it.
  virtual tool::handle<ctl> create(element* el) = 0;

  const tool::string name;
};

}  // namespace html
