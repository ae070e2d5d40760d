#include "page_render.h"
#include <cstring>
#include "backends/direct2d/glyph_painter.h"
#include "backends/direct2d/graphics.h"
#include "backends/direct2d/text_flow_analysis.h"
#include "net/builtin_archive.h"
#include "layout_fixture.h"
#include "paint/element_painter.h"
#include "paint/shape_painter.h"

namespace page_render {

namespace {

// A surface over a memory target, drawing from construction on.
class memory_surface : public d2d::graphics {
 public:
  memory_surface(int32_t w, int32_t h) : graphics(false) {
    sys::d2d::create_memory_render_target(UINT(w), UINT(h), rt_.put());
    if (!rt_) return;
    set_render_target(rt_.get());
    rt_->BeginDraw();
    clip_ = gool::rect(0, 0, w, h);
  }
  ID2D1RenderTarget* rt() { return rt_.get(); }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

}  // namespace

bool render(const std::string& markup, int32_t width, int32_t height, picture& out, const char* png_path) {
  if (width <= 0 || height <= 0) return false;
  html::install_paint();
  static d2d::application fonts;
  d2d::install_text_layout(fonts);
  d2d::install_glyph_painter();
  html::install_builtin_archive();
  tool::handle<html::element> root = layout_fixture::parse(markup);
  layout_fixture::apply_styles(root);
  layout_fixture::layout_root(root, width, height);
  tool::handle<memory_surface> g(new memory_surface(width, height));
  if (!g->rt()) return false;
  g->fill_rect_color(gool::argb(255, 255, 255), gool::rect(0, 0, width, height));
  g->root_element = root;
  html::element_draw(root, nullptr, g, gool::point(0, 0), true);
  g->rt()->EndDraw(nullptr, nullptr);
  UINT stride = 0;
  const uint8_t* p = sys::d2d::memory_target_pixels(g->rt(), &stride);
  if (!p) return false;
  out.width = width, out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&out.pixels[size_t(y) * width], p + size_t(y) * stride, size_t(width) * 4);
  if (png_path && FAILED(sys::d2d::write_png(g->rt(), png_path))) return false;
  return true;
}

}  // namespace page_render
