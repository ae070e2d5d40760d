// d2d::window: the Direct2D half of an engine window. It keeps the window's drawing surface between
// paints and lets the view draw into it: at most three attempts per paint, a new surface after a
// lost device, one step down the graphics layer after other failures. Layered windows draw into a
// DIB of their own and hand it to UpdateLayeredWindow. The Direct2D application object
// (application.h) makes these windows.
#pragma once

#include "backends/direct2d/surfaces.h"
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

// A window whose document the host renders into the back buffer of its own swap chain and
// presents itself: paints from the system draw nothing, and the surface follows the buffer's size.
class dx_window : public window {
 public:
  dx_window(html::window_view* view, const mswin::window_params& params, IDXGISwapChain* chain);
  ~dx_window() override;

  // The window is only validated: the host decides when to render.
  void paint(HDC, const RECT&) override {}
  // Draws the whole client area into the back buffer; false without a buffer to draw into.
  bool render_frame();
  IDXGISwapChain* swap_chain() const { return chain_.get(); }

 private:
  sys::com_ptr<IDXGISwapChain> chain_;
  tool::handle<dx_window_graphics> target_;
};

}  // namespace d2d
