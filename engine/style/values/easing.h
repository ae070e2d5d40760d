// Easing curves of transitions and animations: the named curves and cubic-bezier().
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {
class value;
}

namespace html::ease {

// Control points of a cubic Bezier curve from (0, 0) to (1, 1); all 0 for the named curves.
struct ease_params {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Value at time t of a quantity going from b to b + c over the duration d.
using ease_func = float (*)(const ease_params& params, float t, float b, float c, float d);

struct easing {
  ease_func func = nullptr;  // null: unresolved
  uint64_t mirror = 0;       // non-zero: evaluated as 1 - f(1 - t)
  ease_params params;

  explicit operator bool() const { return func != nullptr; }
  // Eased progress for a progress in [0, 1]; an unresolved easing leaves the progress as it is.
  float at(float progress) const {
    if (!func) return progress;
    return mirror ? 1.0f - func(params, 1.0f - progress, 0, 1, 1) : func(params, progress, 0, 1, 1);
  }
};

// One of the named curves, matched exactly ("Linear" is not "linear"); unresolved when unknown.
easing easing_from_name(tool::wchars name);
// cubic-bezier(x1, y1, x2, y2); unresolved unless every parameter lies in [0, 1].
easing cubic_bezier_easing(double x1, double y1, double x2, double y2);
// A timing function as written in a style sheet: a curve name or "cubic-bezier(" with four plain
// numbers (a length such as 10% is refused). Unresolved for anything else.
easing easing_from_text(tool::wchars text);
// A timing function as a style value: a curve name as a string, or a function value named
// "cubic-bezier" with four numbers (integers or floats, not lengths). Unresolved for anything else.
easing easing_from_value(const tool::value& v);

}  // namespace html::ease
