// gdi::window: the GDI+ half of an engine window. Each paint draws the view into an off-screen
// GDI+ bitmap the size of the paint rectangle and copies it into the window; layered windows draw
// into a premultiplied bitmap of the window rectangle's size handed to UpdateLayeredWindow. GDI+
// loses no device, so there is nothing to retry. gdi::popup does the same for popup windows.
#pragma once

#include "backends/gdiplus/graphics.h"
#include "platform/windows/popup.h"
#include "platform/windows/window.h"

namespace gdi {

// Closes what the drawing left open before the frame ends.
void close_open_states(graphics* s);

class window : public mswin::window {
 public:
  using mswin::window::window;

  // WM_PAINT: the layered paint for a layered window, else the back-buffered one.
  void paint(HDC dc, const RECT& area) override;
  // Draws the area (empty: the whole client area) into a back buffer and copies it into the DC at
  // the area's top-left corner; false when no surface could be had.
  bool paint_rect(HDC dc, RECT area);
  bool paint_layered();
  // Draws the view into a surface of the caller's (clipped to the area unless it is empty).
  bool paint_into(graphics* surface, const gool::rect& area);
  tool::handle<mswin::popup> make_popup(int kind, int placement) override;

  bool is_layered() const;
  void set_transparent(bool on);
  bool is_transparent() const { return transparent_ != 255 && transparent_ != 0; }
  int32_t graphics_layer() const override { return 1; }
  const char* graphics_layer_name() const { return "gdi+"; }
  static const char16_t* frame_class_suffix() { return u"-gdi+"; }
  // The surface of the paint under way; null between paints.
  graphics* current_surface() const { return surface_.ptr(); }

 private:
  tool::handle<graphics> surface_;
  uint8_t transparent_ = 255;
};

class popup : public mswin::popup {
 public:
  using mswin::popup::popup;

  bool paint_rect(HDC dc, const RECT& area) override;
  bool paint_layered() override;
  bool paint_dc(HDC dc, const RECT& area) override;

 private:
  bool draw_element(graphics* s);
};

}  // namespace gdi
