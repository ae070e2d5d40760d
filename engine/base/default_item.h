// The shared read-only item that out-of-range reads of arrays and slices yield.
#pragma once

namespace tool {

// One function-local static per element type: zero bytes, an undefined value, the empty string,
// a null handle. Callers never write through it.
template <typename T>
const T& default_item() {
  static const T item{};
  return item;
}

// Writable access out of range must not corrupt the shared default, so it lands in a per-thread
// scratch item that is reset to the default on every such access.
template <typename T>
T& scratch_item() {
  static thread_local T item{};
  item = T{};
  return item;
}

}  // namespace tool
