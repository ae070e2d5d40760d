// Implemented by: engine/paint/
// What the element's point operations ask of painting: the matrix of its transform as painting
// applies it, and whether its painted shape (rounded corners of a clipping box included) takes a
// point. With none installed elements have no transform and take every point inside their box.
#pragma once
#include "graphics/geom.h"

namespace html {

class element;
class view;

class element_painting {
 public:
  virtual ~element_painting() = default;
  // The matrix that maps the element's box (origin 0, 0) as painting transforms it; false without
  // a transform.
  virtual bool transform_matrix(view* v, element* el, gool::matrix& out) = 0;
  // Whether the point (in the element's box) is on what the element paints for hit testing.
  virtual bool takes_point(view* v, element* el, gool::point p) = 0;
};

void install_element_painting(element_painting* p);
element_painting* installed_element_painting();

}  // namespace html
