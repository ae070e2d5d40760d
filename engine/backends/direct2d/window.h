// d2d::window: the Direct2D half of an engine window. It keeps the window's drawing surface between
// paints and lets the view draw into it: at most three attempts per paint, a new surface after a
// lost device, one step down the graphics layer after other failures. Layered windows draw into a
// DIB of their own and hand it to UpdateLayeredWindow. d2d::window_application is the Direct2D
// flavour of the application object, which makes these windows.
#pragma once

#include "backends/direct2d/window_graphics.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"

namespace d2d {

class window : public mswin::window {
 public:
  window(html::window_view* view, const mswin::window_params& params);
  ~window() override;

  // WM_PAINT: the layered paint for a layered window, else the normal one.
  void paint(HDC dc, const RECT& area) override;
  // Draws the area (empty: the whole client area) through the paint DC; false when the window is
  // not shown or no surface could be had.
  bool paint_rect(HDC dc, RECT area);
  bool paint_layered();
  // Popups of this window paint through Direct2D.
  tool::handle<mswin::popup> make_popup(int kind, int placement) override;

  bool is_layered() const;
  void set_transparent(bool on);
  bool is_transparent() const { return transparent_ != 255 && transparent_ != 0; }
  // 3 Direct2D on the device, 2 software, 1 and 0 after layered failures.
  int32_t graphics_layer() const override { return layer_; }
  const char* graphics_layer_name() const;
  graphics* current_surface() const { return surface_.ptr(); }
  void drop_surface() { surface_ = nullptr; }

 private:
  void clear_backdrop(ID2D1RenderTarget* t);

  tool::handle<graphics> surface_;
  uint8_t transparent_ = 255;
  int32_t layer_ = 3;
  uint8_t painted_once_ = 255;
};

// The Direct2D flavour of the application object: its windows are d2d::window objects over views
// from the installed view maker.
class window_application : public mswin::application {
 public:
  tool::handle<gool::path> create_path() override;
  tool::handle<gool::graphics> surface_for(gool::bitmap* target, gool::argb clear, bool) override;
  tool::handle<mswin::window> create_child_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_dialog_window(const mswin::window_params& params) override;
  bool is_usable() override { return d2d_factory() != nullptr; }
  bool is_d2d_flavour() override { return true; }
  // The Direct2D flavour also answers for the Windows layer and for no tag at all.
  const mswin::backend_tag* type_tag() override { return &mswin::DIRECT2D_TAG; }
  bool is_type(const mswin::backend_tag* tag) override {
    return !tag || tag == &mswin::DIRECT2D_TAG || tag == &mswin::WINDOWS_LAYER_TAG;
  }
  // The graphics layer in force: 3 on the device, 2 with the software rasterizer.
  int graphics_caps() override { return mswin::graphics_layer(); }
};

// The maker that install_backends takes for the Direct2D flavour: null (so the process falls back
// to GDI+) when Direct2D or DirectWrite cannot be bound from the system folder, or cannot start.
mswin::application* make_application();

}  // namespace d2d
