#include "api/window_rendering.h"

#include <cmath>
#include "backends/direct2d/graphics.h"
#include "backends/direct2d/window.h"
#include "platform/windows/window.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace halvir {

bool paint_window_now(HWINDOW hwnd, bool) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(hwnd);
  auto* dw = dynamic_cast<d2d::window*>(w.ptr());
  if (!dw) return false;
  if (html::window_view* face = w->view()) {
    face->on_animation_tick();
    html::host_view::idle_tick();
    face->call_in_view_scope();
  }
  HDC dc = GetDC(hwnd);
  bool painted = dw->paint_rect(dc, RECT{0, 0, 0, 0});
  if (dc) ReleaseDC(hwnd, dc);
  return painted;
}

bool paint_onto_target(HWINDOW hwnd, ID2D1RenderTarget* target) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(hwnd);
  html::window_view* face = w ? w->view() : nullptr;
  if (!face || !target) return false;
  D2D1_SIZE_F size = target->GetSize();
  D2D1_ALPHA_MODE alpha = target->GetPixelFormat().alphaMode;
  bool transparent = alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_STRAIGHT;
  tool::handle<d2d::graphics> surface(new d2d::graphics(transparent));
  surface->set_render_target(target);
  gool::rect area(0, 0, int(std::ceil(size.width)), int(std::ceil(size.height)));
  face->draw(surface.ptr(), area);
  // Whatever the drawing left open is closed before the host ends its frame.
  surface->restore_state_to(0);
  while (surface->layer_depth() > 0) surface->pop_layer();
  return true;
}

}  // namespace halvir
