/*
 * Keeps the process-wide application and style-sheet font pointers, and the circular list of live
 * bitmaps. The pointers are atomics; the list changes and is walked under one lock.
 */
#include "graphics/ports/application.h"

#include "graphics/ports/application_fonts.h"

#include <atomic>
#include "graphics/image/bitmap.h"

namespace gool {

namespace {
std::atomic<application*> installed{nullptr};
std::atomic<application_fonts*> installed_sheet_fonts{nullptr};

// Re-entrant: dropping one bitmap's device copies may let go of other bitmaps.
std::recursive_mutex& list_lock() {
  static auto* m = new std::recursive_mutex();  // lives for the process: bitmaps outlive static destructors
  return *m;
}
}  // namespace

bool bitmap_links::is_linked() const {
  std::lock_guard<std::recursive_mutex> g(list_lock());
  return next != this;
}

// Inserts at the front: head, A becomes head, this, A. The link must not be in a list already.
void bitmap_links::link_after(bitmap_links* head) {
  std::lock_guard<std::recursive_mutex> g(list_lock());
  next = head->next;
  prev = head;
  head->next->prev = this;
  head->next = this;
}

void bitmap_links::unlink() {
  std::lock_guard<std::recursive_mutex> g(list_lock());
  prev->next = next;
  next->prev = prev;
  // Pointing back to itself marks the link as unlinked and makes a second unlink change nothing.
  next = prev = this;
}

application* get_application() { return installed.load(std::memory_order_acquire); }
void install_application(application* app) { installed.store(app, std::memory_order_release); }

application_fonts* sheet_fonts() {
  if (application_fonts* own = installed_sheet_fonts.load(std::memory_order_acquire)) return own;
  // Null when no application is installed or the installed one does not implement the font
  // interface.
  return dynamic_cast<application_fonts*>(get_application());
}
void install_sheet_fonts(application_fonts* fonts) { installed_sheet_fonts.store(fonts, std::memory_order_release); }

IWICImagingFactory* application::imaging_factory() {
  // Creation runs once even with several threads calling; a failure is not retried, so later calls
  // also return null.
  std::call_once(imaging_factory_once_, [this] {
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(imaging_factory_.put()));
  });
  return imaging_factory_.get();
}

void application::drop_all_device_resources() {
  std::lock_guard<std::recursive_mutex> g(list_lock());
  // The walk ends on returning to the head, so an empty list does nothing. The cast requires every
  // other link to be a bitmap.
  for (bitmap_links* l = bitmaps.next; l != &bitmaps; l = l->next)
    static_cast<bitmap*>(l)->drop_device_resources();
}

}  // namespace gool
