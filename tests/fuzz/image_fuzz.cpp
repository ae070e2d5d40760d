// libFuzzer target of the image decoding dispatch: every reader sees the bytes (raw BGRA, GIF,
// PNG and APNG, WebP, and JPEG, BMP, ICO and TIFF through the imaging component), and an animation
// is composed for two clients. Lower limits keep each run small. Built only with HALVIR_FUZZ=ON.
#include <cstddef>
#include <cstdint>

#include "base/debug_output.h"
#include "graphics/image/animated_image.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/image_reader.h"
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "graphics/ports/application.h"

namespace {

// Only the imaging factory of the application is used here.
class fuzz_application : public gool::application {
 public:
  tool::handle<gool::path> create_path() override { return nullptr; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return nullptr; }
};

bool set_up() {
  static fuzz_application app;
  gool::install_application(&app);
  gool::image_limits limits;
  limits.max_side = 4096;
  limits.max_pixels = 4 << 20;
  limits.max_animation_pixels = 16 << 20;
  gool::set_image_limits(limits);
  tool::set_debug_output(nullptr, nullptr);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  tool::handle<gool::image> img =
      gool::load_image_from_bytes(tool::bytes(data, size), tool::string("fuzz"), nullptr);
  if (auto* anim = tool::type_cast<gool::animated_image>(img.ptr())) {
    int a = 0, b = 0;
    for (int i = 0; i < 2 * anim->frames.length() + 1 && i < 64; ++i) anim->step(&a);
    anim->set_frame(1, &b);
    anim->is_animating(&a);
  }
  return 0;
}
