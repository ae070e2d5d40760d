#include "paint/ports/glyph_painter.h"
#include <atomic>

namespace html {

namespace {
std::atomic<glyph_painter*> installed{nullptr};
}

void install_glyph_painter(glyph_painter* p) { installed.store(p, std::memory_order_release); }
glyph_painter* installed_glyph_painter() { return installed.load(std::memory_order_acquire); }

}  // namespace html
