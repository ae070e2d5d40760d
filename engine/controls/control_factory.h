// The factory of a control kind that needs nothing from the element to be made.
#pragma once
#include "controls/ctl_factory.h"

namespace html {

template <class C>
class control_factory : public ctl_factory {
 public:
  explicit control_factory(const char* name) : ctl_factory(tool::chars(name)) {}
  tool::handle<ctl> create(element*) override { return tool::handle<ctl>(new C()); }
};

}  // namespace html
