// Implemented by: engine/platform/windows/
// The process application object as the document core sees it; the platform layer makes it.
#pragma once
#include "base/resource.h"
#include "base/slice.h"

namespace mswin {

class application : public tool::resource {
 public:
  // The built-in resource of a path (as "master.css"); empty when there is none.
  virtual tool::bytes builtin_resource(tool::chars path) = 0;

  // The process's application object; null until the platform layer installs one.
  static application* current();
  static void install(application* app);
};

}  // namespace mswin
