// Implemented by: engine/platform/windows/
// What the graphics core asks of the process application object: paths and drawing surfaces of the
// chosen backend, and the list of live bitmaps so that every device copy can be dropped at once.
#pragma once
#include <mutex>
#include "base/resource.h"
#include "graphics/color.h"
#include "graphics/text_layout.h"
#include "sys/wic/wincodec.h"

namespace gool {

class bitmap;
class graphics;
class path;
class text_layout;

// Links of the application's circular list of bitmaps; a lone link points to itself both ways.
struct bitmap_links {
  bitmap_links* next = this;
  bitmap_links* prev = this;
  bitmap_links() = default;
  bitmap_links(const bitmap_links&) : next(this), prev(this) {}  // a copy starts unlinked
  bitmap_links& operator=(const bitmap_links&) { return *this; }
  // Bitmaps come and go on every window's thread: the lists change under one process lock.
  bool is_linked() const;
  void link_after(bitmap_links* head);
  void unlink();
};

class application {
 public:
  virtual ~application() = default;

  // A new empty path of the backend.
  virtual tool::handle<path> create_path() = 0;
  // A drawing surface over the bitmap's pixels, first cleared to `clear`.
  virtual tool::handle<graphics> surface_for(bitmap* target, argb clear, bool flag) = 0;
  // A text layout of script drawing holding the text, bound to no view; null when none is made.
  virtual tool::handle<text_layout> create_text_layout(tool::wchars /*text*/) { return nullptr; }

  // The imaging factory that decodes the formats the engine has no reader of its own for; made on
  // first use, null when the component is missing.
  virtual IWICImagingFactory* imaging_factory();

  // Walks the live bitmaps from the first to the last and drops their device copies.
  void drop_all_device_resources();

  bitmap_links bitmaps;  // the head: bitmaps are inserted at the front

 private:
  sys::com_ptr<IWICImagingFactory> imaging_factory_;
  std::once_flag imaging_factory_once_;
};

// The process application, or null while none is installed (bitmaps are then in no list).
application* get_application();
// Installed once at start-up (and by tests); null uninstalls.
void install_application(application* app);

}  // namespace gool
