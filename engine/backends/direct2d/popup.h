// d2d::popup: the Direct2D half of a popup window. It keeps a window surface between paints and
// draws the popup's element into it; layered popups draw into a fresh bitmap each time and hand it
// to UpdateLayeredWindow, and WM_PRINTCLIENT draws into the given device context.
#pragma once

#include "backends/direct2d/window_graphics.h"
#include "platform/windows/popup.h"

namespace d2d {

class popup : public mswin::popup {
 public:
  using mswin::popup::popup;
  ~popup() override;

  bool paint_rect(HDC dc, const RECT& area) override;
  bool paint_layered() override;
  bool paint_dc(HDC dc, const RECT& area) override;

  // The surface kept between paints; null before the first paint and after a failed frame.
  window_graphics* surface() const { return surface_.ptr(); }

 private:
  // The surface, made on first use: software rendering where the device cannot serve popups.
  window_graphics* get_surface();
  int32_t surface_layer() const;
  // Draws the element through the owner's view; false when there is nothing to draw.
  bool draw_element(graphics* s);

  tool::handle<window_graphics> surface_;
};

}  // namespace d2d
