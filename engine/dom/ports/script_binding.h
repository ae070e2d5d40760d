// Implemented by: engine/xdomjs/
// The script side of a node, kept by the script binding.
#pragma once
#include "base/resource.h"

namespace html {

// A node's object in the script engine. Releasing the last handle lets the script engine collect
// the wrapper.
class script_ref : public tool::resource {};

// How script code reaches a node's script object.
class script_expando_interface {
 public:
  // A new reference to the node's script object; false when the node has none.
  virtual bool get_script_object(tool::handle<script_ref>& out) = 0;

 protected:
  ~script_expando_interface() = default;
};

}  // namespace html
