// The Direct2D application object's windows, paths and surfaces.
#include "backends/direct2d/application.h"
#include "backends/direct2d/path.h"
#include "backends/direct2d/surfaces.h"
#include "backends/direct2d/window.h"
#include "platform/windows/frame.h"

namespace d2d {

namespace {

// A top-level window of one of the two templates, with its native window.
template <class T>
tool::handle<mswin::window> make_top_level(const mswin::window_params& params) {
  tool::handle<html::window_view> view = mswin::make_view(params);
  if (!view) return {};
  // The handle owns the window before the native window is attempted, so a failed creation
  // releases the object on return.
  tool::handle<T> w(new T(view.ptr(), params));
  if (!w->create_native_window(params)) return {};
  // The count lives in the object, so a second handle made from the raw pointer shares ownership
  // with `w`.
  return tool::handle<mswin::window>(w.ptr());
}

}  // namespace

tool::handle<gool::path> application::create_path() { return tool::handle<gool::path>(new d2d::path()); }

tool::handle<gool::graphics> application::create_print_surface(HDC dc) { return print_dc_graphics::create(dc); }

// The unnamed flag is ignored: the surface depends on the bitmap and the clear colour alone.
tool::handle<gool::graphics> application::surface_for(gool::bitmap* target, gool::argb clear, bool) {
  return tool::handle<gool::graphics>(create_bitmap_bits_graphics(target, clear).ptr());
}

// Unlike the top-level makers, this one does not call create_native_window: the caller gets the
// window object only.
tool::handle<mswin::window> application::create_child_window(const mswin::window_params& params) {
  tool::handle<html::window_view> view = mswin::make_view(params);
  if (!view) return {};
  return tool::handle<mswin::window>(new window(view.ptr(), params));
}

tool::handle<mswin::window> application::create_composition_window(const mswin::window_params& params,
                                                                  IDXGISwapChain* chain) {
  // The window is the caller's: it must already exist, and a null swap chain or a dead window
  // handle gives an empty result before a view is made.
  if (!chain || !params.hwnd || !IsWindow(params.hwnd)) return {};
  tool::handle<html::window_view> view = mswin::make_view(params);
  if (!view) return {};
  tool::handle<dx_window> w(new dx_window(view.ptr(), params, chain));
  // No native window is created here, so the handle is set by hand and on_create is called
  // directly, after the handle is in place.
  w->set_hwnd(params.hwnd);
  w->on_create();
  return tool::handle<mswin::window>(w.ptr());
}

tool::handle<mswin::window> application::create_frame_window(const mswin::window_params& params) {
  return make_top_level<mswin::frame<window>>(params);
}

tool::handle<mswin::window> application::create_dialog_window(const mswin::window_params& params) {
  return make_top_level<mswin::dialog<window>>(params);
}

bool application::is_usable() {
  // The imaging factory is asked for last, so it is not requested when a drawing or DirectWrite
  // factory is missing.
  return (factory1_ || d2d_factory_) && factory_ && imaging_factory() != nullptr;
}

}  // namespace d2d
