#include "api/window_rendering.h"

#include <cmath>
#include "backends/direct2d/graphics.h"
#include "backends/direct2d/surfaces.h"
#include "backends/direct2d/window.h"
#include "platform/windows/window.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace halvir {

namespace {

// A surface over a render target the host owns: its size is the clip box.
class host_target_graphics : public d2d::graphics {
 public:
  host_target_graphics(ID2D1RenderTarget* target, bool transparent, gool::rect box) : graphics(transparent) {
    set_render_target(target);
    clip_ = box;
  }
};

}  // namespace

bool paint_window_now(HWINDOW hwnd, bool) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(hwnd);
  auto* dw = dynamic_cast<d2d::window*>(w.ptr());
  if (!dw) return false;
  if (html::window_view* face = w->view()) {
    face->on_animation_tick();
    html::host_view::idle_tick();
    face->call_in_view_scope();
  }
  // A window over the host's swap chain draws into its back buffer; the host presents it.
  if (auto* composed = dynamic_cast<d2d::dx_window*>(dw)) return composed->render_frame();
  if (!dw->is_shown()) return false;
  // The window's pixels are reached only inside its paint, so the paint runs now, synchronously.
  InvalidateRect(hwnd, nullptr, FALSE);
  return UpdateWindow(hwnd) != FALSE;
}

bool paint_onto_target(HWINDOW hwnd, ID2D1RenderTarget* target) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(hwnd);
  html::window_view* face = w ? w->view() : nullptr;
  if (!face || !target) return false;
  D2D1_SIZE_F size = target->GetSize();
  D2D1_ALPHA_MODE alpha = target->GetPixelFormat().alphaMode;
  bool transparent = alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_STRAIGHT;
  gool::rect area(0, 0, int(std::ceil(size.width)), int(std::ceil(size.height)));
  tool::handle<d2d::graphics> surface(new host_target_graphics(target, transparent, area));
  face->draw(surface.ptr(), area);
  // Whatever the drawing left open is closed before the host ends its frame.
  surface->restore_state_to(0);
  while (surface->layer_depth() > 0) surface->pop_layer();
  return true;
}

bool render_onto_dxgi_surface(HWINDOW hwnd, const gool::rect* element_box, IUnknown* host_object) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(hwnd);
  html::window_view* face = w ? w->view() : nullptr;
  if (!face || !host_object) return false;
  sys::com_ptr<IDXGISurface> dxgi;
  if (FAILED(host_object->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(dxgi.put()))) || !dxgi)
    return false;
  face->on_animation_tick();
  tool::handle<d2d::dx_surface_graphics> surface = d2d::dx_surface_graphics::create(dxgi.get());
  if (!surface) return false;
  ID2D1RenderTarget* t = surface->render_target();
  gool::rect size = surface->clip_rect();
  t->BeginDraw();
  D2D1_COLOR_F clear{0, 0, 0, 0};
  t->Clear(&clear);
  if (element_box) {
    // The view's drawing of the element's box, moved to the surface's origin.
    gool::rect box = *element_box;
    surface->set_offset(gool::point(-box.left, -box.top));
    gool::clip_scope clip(surface.ptr(), box);
    face->draw(surface.ptr(), box);
  } else {
    face->draw(surface.ptr(), size);
  }
  surface->restore_state_to(0);
  while (surface->layer_depth() > 0) surface->pop_layer();
  return SUCCEEDED(t->EndDraw(nullptr, nullptr));
}

}  // namespace halvir
