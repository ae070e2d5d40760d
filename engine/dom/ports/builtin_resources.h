// Implemented by: engine/net/
// The engine's built-in resources (the master style sheet, icons, page templates), kept in the
// resource archive compiled into the program. The networking subsystem supplies them; the start-up
// code (or a test) installs the supplier once.
#pragma once
#include "base/slice.h"

namespace html {

class builtin_resource_source {
 public:
  // The bytes of the resource at the path ("ux-master.css"); empty when there is none. The bytes
  // stay valid for the life of the process.
  virtual tool::bytes resource(tool::wchars path) = 0;

 protected:
  ~builtin_resource_source() = default;
};

void install_builtin_resources(builtin_resource_source* source);
// Through the installed supplier; empty when none is installed or the path names nothing.
tool::bytes builtin_resource(tool::wchars path);

}  // namespace html
