#include "graphics/ports/application.h"

#include <atomic>
#include "graphics/image/bitmap.h"

namespace gool {

namespace {
std::atomic<application*> installed{nullptr};
}

application* get_application() { return installed.load(std::memory_order_acquire); }
void install_application(application* app) { installed.store(app, std::memory_order_release); }

IWICImagingFactory* application::imaging_factory() {
  std::call_once(imaging_factory_once_, [this] {
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(imaging_factory_.put()));
  });
  return imaging_factory_.get();
}

void application::drop_all_device_resources() {
  for (bitmap_links* l = bitmaps.next; l != &bitmaps; l = l->next)
    static_cast<bitmap*>(l)->drop_device_resources();
}

}  // namespace gool
