#include "graphics/ports/svg_images.h"

#include <atomic>
#include "graphics/image/image.h"

namespace gool {

namespace {
std::atomic<svg_images*> installed{nullptr};
}

svg_images* get_svg_images() { return installed.load(std::memory_order_acquire); }
void install_svg_images(svg_images* svg) { installed.store(svg, std::memory_order_release); }

}  // namespace gool
