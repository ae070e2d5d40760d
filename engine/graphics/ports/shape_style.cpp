/*
 * Holds the process-wide shape styler in an atomic; release and acquire make its setup visible to
 * reading threads.
 */
#include "graphics/ports/shape_style.h"

#include <atomic>

namespace gool {

namespace {
std::atomic<shape_styler*> installed_styler{nullptr};
}

shape_styler* get_shape_styler() { return installed_styler.load(std::memory_order_acquire); }
void install_shape_styler(shape_styler* styler) { installed_styler.store(styler, std::memory_order_release); }

}  // namespace gool
