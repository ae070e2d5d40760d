#include "graphics/ports/shape_style.h"

#include <atomic>

namespace gool {

namespace {
std::atomic<shape_styler*> installed{nullptr};
}

shape_styler* get_shape_styler() { return installed.load(std::memory_order_acquire); }
void install_shape_styler(shape_styler* styler) { installed.store(styler, std::memory_order_release); }

}  // namespace gool
