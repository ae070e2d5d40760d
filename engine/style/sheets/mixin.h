// Mixins and keyframe sets: the named groups of declarations a sheet defines with "@mixin" and
// "@keyframes", kept in the bag that read them.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"

namespace html {

// A named group of declarations with optional parameters; a use "@name(args)" brings the items in,
// parameter names in the values replaced by the arguments.
class mixin : public tool::resource {
 public:
  struct item {
    tool::string property;  // narrow name as written
    tool::array<tool::value> values;
  };
  tool::ustring name;
  tool::array<tool::ustring> parameters;
  tool::array<item> items;
};

// Arguments of one mixin use by parameter name.
using mixin_arguments = tool::dictionary<tool::ustring, tool::value, 11>;

// A copy of the value with every name (a plain narrow string value) that is a key of the arguments
// replaced by its argument; arrays, maps and functions are copied entry by entry.
tool::value substitute_mixin_arguments(const tool::value& v, const mixin_arguments& args);

// A named keyframe set: frames in source order, each a position from 0 to 1 with its declarations.
class keyframes : public tool::resource {
 public:
  struct declaration {
    int32_t property = 0;
    tool::array<tool::value> values;
  };
  struct frame {
    float position = 0;
    tool::array<declaration> declarations;
  };
  tool::ustring name;
  tool::array<frame> frames;
};

}  // namespace html
