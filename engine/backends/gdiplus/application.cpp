#include "backends/gdiplus/application.h"

#include <mutex>

#include "backends/gdiplus/font.h"
#include "backends/gdiplus/graphics.h"
#include "backends/gdiplus/text_analysis.h"
#include "backends/gdiplus/path.h"
#include "backends/gdiplus/window.h"
#include "graphics/ports/application_fonts.h"
#include "platform/windows/frame.h"
#include "sys/gdiplus/gdiplus.h"

namespace gdi {
namespace {

std::mutex& start_lock() {
  static auto* m = new std::mutex();
  return *m;
}
// 255 not tried, 1 started; anything else counts as not started.
int started_marker = 255;
ULONG_PTR token = 0;

}  // namespace

bool gdiplus_started() {
  std::lock_guard<std::mutex> g(start_lock());
  return started_marker == 1;
}

void application::shutdown() {
  mswin::application::shutdown();
  // GDI+ fonts do not outlive GDI+; fonts still held realize themselves again on their next use.
  fonts().drop_fonts();
  std::lock_guard<std::mutex> g(start_lock());
  if (started_marker != 1) return;
  GdiplusShutdown(token);
  token = 0;
  started_marker = 0;
}

tool::handle<gool::path> application::create_path() { return tool::handle<gool::path>(new path()); }

tool::handle<gool::graphics> application::surface_for(gool::bitmap* target, gool::argb clear, bool) {
  return bitmap_bits_graphics::make(target, clear, 0);
}

tool::handle<gool::graphics> application::create_print_surface(HDC dc) { return graphics::create_for_dc(dc); }

namespace {
template <class T>
tool::handle<mswin::window> make_gdi_top_level(const mswin::window_params& params) {
  tool::handle<html::window_view> view = mswin::make_view(params);
  if (!view) return {};
  tool::handle<T> w(new T(view.ptr(), params));
  if (!w->create_native_window(params)) return {};
  return tool::handle<mswin::window>(w.ptr());
}
}  // namespace

tool::handle<mswin::window> application::create_child_window(const mswin::window_params& params) {
  tool::handle<html::window_view> view = mswin::make_view(params);
  if (!view) return {};
  return tool::handle<mswin::window>(new window(view.ptr(), params));
}

tool::handle<mswin::window> application::create_frame_window(const mswin::window_params& params) {
  return make_gdi_top_level<mswin::frame<window>>(params);
}

tool::handle<mswin::window> application::create_dialog_window(const mswin::window_params& params) {
  return make_gdi_top_level<mswin::dialog<window>>(params);
}

bool application::is_usable() { return gdiplus_started(); }

mswin::application* make_application() {
  auto* app = new application();
  GdiplusStartupInput input;  // version 1, no callback, nothing suppressed
  ULONG_PTR made = 0;
  if (GdiplusStartup(&made, &input, nullptr) != Ok) {
    delete app;
    return nullptr;
  }
  std::lock_guard<std::mutex> g(start_lock());
  // A second start-up (after a shutdown) keeps only the newest token; an older one still running
  // is stopped so that GDI+ does not stay started without an owner.
  if (started_marker == 1 && token && token != made) GdiplusShutdown(token);
  token = made;
  started_marker = 1;
  // Text is analysed with Uniscribe and drawn in the backend's own fonts from now on.
  html::tflow::install_text_analysis(&gdi_text_layout());
  gool::install_sheet_fonts(&fonts());  // style-sheet fonts are then known to it as well
  return app;
}

}  // namespace gdi
