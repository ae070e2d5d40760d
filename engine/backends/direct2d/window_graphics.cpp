/*
 * Makes Direct2D DC render targets and ties them to pixels, either those of a caller's DC or a DIB
 * the surface owns. The requested layer picks the target type, and the layer found to be supported
 * then replaces it. A window surface is bound by its caller, while a layered one binds itself when
 * its DIB is replaced.
 */
#include "backends/direct2d/window_graphics.h"

namespace d2d {

int32_t window_graphics::make_target(D2D1_RENDER_TARGET_USAGE usage) {
  ID2D1Factory* f = d2d_factory();
  D2D1_RENDER_TARGET_PROPERTIES p{
      layer_ == 2 ? D2D1_RENDER_TARGET_TYPE_SOFTWARE : D2D1_RENDER_TARGET_TYPE_DEFAULT,
      {DXGI_FORMAT_B8G8R8A8_UNORM, has_transparency() ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE},
      96,
      96,
      usage,
      D2D1_FEATURE_LEVEL_DEFAULT};
  if (!f || FAILED(f->CreateDCRenderTarget(&p, dc_target_.put())) || !dc_target_) return 0;
  set_render_target(dc_target_.get());
  // The description is reused as a question once the target exists: a software target fails the
  // hardware check and answers 2.
  p.type = D2D1_RENDER_TARGET_TYPE_HARDWARE;
  return dc_target_->IsSupported(&p) ? 3 : 2;
}

tool::handle<window_graphics> window_graphics::create(bool transparent, int32_t layer) {
  tool::handle<window_graphics> s(new window_graphics(transparent, layer));
  int32_t supported = s->make_target(D2D1_RENDER_TARGET_USAGE_NONE);
  if (!supported) return {};
  s->layer_ = supported;
  return s;
}

bool window_graphics::bind(HDC dc, gool::size client) {
  if (!dc_target_ || client.x <= 0 || client.y <= 0) return false;
  RECT r{0, 0, client.x, client.y};
  if (FAILED(dc_target_->BindDC(dc, &r))) return false;
  clip_ = gool::rect(0, 0, client.x, client.y);
  return true;
}

tool::handle<layered_window_graphics> layered_window_graphics::create(int32_t layer, gool::size client) {
  tool::handle<layered_window_graphics> s(new layered_window_graphics(layer));
  s->prepare_for_size(client);
  return s;
}

void layered_window_graphics::prepare_for_size(gool::size s) {
  // An unchanged size keeps both the DIB and its binding, so the old pixels are still there until
  // the next frame clears them.
  if (dc_target_ && dib_ && dib_->is_valid() && dib_->width() == s.x && dib_->height() == s.y) return;
  dib_ = new gool::dib32(s);
  if (!dc_target_) {
    int32_t supported = make_target(D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
    if (!supported) return;
    layer_ = supported;
  }
  if (dib_->is_valid() && dib_->dc()) {
    RECT r{0, 0, s.x, s.y};
    dc_target_->BindDC(dib_->dc(), &r);
  }
  clip_ = gool::rect(0, 0, s.x, s.y);
}

}  // namespace d2d
