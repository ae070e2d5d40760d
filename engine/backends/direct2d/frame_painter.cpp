#include "backends/direct2d/frame_painter.h"

namespace d2d {

bool frame_painter::paint(const gool::rect& area, const frame_drawer& draw) {
  bool full = !surface_;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (!surface_) {
      surface_ = make_(layer_);
      if (!surface_) return false;
      ++made_;
      full = true;
    }
    ID2D1RenderTarget* t = surface_->render_target();
    if (!t) {
      surface_ = nullptr;
      return false;
    }
    surface_->reset_counter();
    t->BeginDraw();
    D2D1_RECT_F clip{float(area.left), float(area.top), float(area.right), float(area.bottom)};
    t->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
    draw(surface_, full);
    // Whatever the drawing left open is closed before the frame ends.
    surface_->restore_state_to(0);
    while (surface_->layer_depth() > 0) surface_->pop_layer();
    t->PopAxisAlignedClip();
    HRESULT hr = t->EndDraw(nullptr, nullptr);
    if (SUCCEEDED(hr)) return true;
    surface_ = nullptr;
    if (hr == D2DERR_RECREATE_TARGET) continue;
    if (layer_ != 3) return false;
    layer_ = 2;  // try the software rasterizer
  }
  return false;
}

}  // namespace d2d
