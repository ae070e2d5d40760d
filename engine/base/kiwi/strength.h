// Constraint strengths of the Cassowary solver, as plain numbers: three levels (strong, medium,
// weak) packed into one double, each level scaled by 1000 over the next, and the required strength
// above all of them. A strength between the named ones is any number in between: 0.6 is weaker
// than weak.
#pragma once
#include <algorithm>

namespace kiwi {

namespace strength {

// a strong, b medium and c weak parts, each multiplied by w and kept within 0..1000.
constexpr double create(double a, double b, double c, double w = 1.0) {
  return std::clamp(a * w, 0.0, 1000.0) * 1000000.0 + std::clamp(b * w, 0.0, 1000.0) * 1000.0 +
         std::clamp(c * w, 0.0, 1000.0);
}

inline constexpr double required = create(1000.0, 1000.0, 1000.0);  // 1 001 001 000
inline constexpr double strong = create(1.0, 0.0, 0.0);
inline constexpr double medium = create(0.0, 1.0, 0.0);
inline constexpr double weak = create(0.0, 0.0, 1.0);

// A strength brought into 0..required.
constexpr double clip(double value) { return std::clamp(value, 0.0, required); }

}  // namespace strength

}  // namespace kiwi
