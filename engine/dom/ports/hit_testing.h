// Implemented by: engine/paint/
// Which element lies under a point, as painting draws the tree: text positions find the block
// that answers for a point through it.
#pragma once
#include "graphics/geom.h"

namespace html {

class element;
class view;

class hit_testing {
 public:
  virtual ~hit_testing() = default;
  // The innermost element under the point, given in the root's own box (its top-left corner is
  // (0, 0)); null when the point misses the root and everything drawn in it.
  virtual element* element_at_point(view* v, element* root, gool::point p) = 0;
};

void install_hit_testing(hit_testing* h);
// Null while none is installed.
hit_testing* installed_hit_testing();

}  // namespace html
