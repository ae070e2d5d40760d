/*
 * Holds the process-wide SVG builder; the release store and acquire load let any thread use it
 * once installed.
 */
#include "graphics/ports/svg_images.h"

#include <atomic>
#include "graphics/image/image.h"

namespace gool {

namespace {
std::atomic<svg_images*> installed_svg{nullptr};
}

svg_images* get_svg_images() { return installed_svg.load(std::memory_order_acquire); }
void install_svg_images(svg_images* svg) { installed_svg.store(svg, std::memory_order_release); }

}  // namespace gool
