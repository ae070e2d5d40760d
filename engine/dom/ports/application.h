// Implemented by: engine/platform/windows/
// The process application object as the document core sees it; the platform's application object
// implements it and installs itself when it is made.
#pragma once
#include "base/resource.h"
#include "base/slice.h"

namespace html {

class application_port : public tool::resource {
 public:
  // The built-in resource of a path (as "master.css"); empty when there is none.
  virtual tool::bytes builtin_resource(tool::chars path) = 0;

  // The process's application object; null until the platform layer installs one.
  static application_port* current();
  static void install(application_port* app);
};

}  // namespace html
