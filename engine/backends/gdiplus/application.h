// gdi::application: the GDI+ flavour of the process application object, made when the graphics
// layer asks for GDI+ (or "skia", which has no backend of its own) or when Direct2D cannot start.
// It exists only while GDI+ runs: the maker starts GDI+ and gives nothing when that fails, and
// shutdown stops it. It makes GDI+ paths, drawing surfaces over engine bitmaps and
// windows that paint through GDI+.
#pragma once

#include "graphics/graphics.h"
#include "graphics/path.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"

namespace gdi {

class application : public mswin::application {
 public:
  tool::handle<gool::path> create_path() override;
  // Draws into the bitmap's pixels and marks them changed when released.
  tool::handle<gool::graphics> surface_for(gool::bitmap* target, gool::argb clear, bool) override;
  tool::handle<mswin::window> create_child_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_dialog_window(const mswin::window_params& params) override;
  // A GDI+ surface on the printer's page.
  tool::handle<gool::graphics> create_print_surface(HDC dc) override;

  // The layer's shutdown, then GDI+ stops.
  void shutdown() override;
  bool is_usable() override;
  int graphics_caps() override { return 1; }
  const mswin::backend_tag* type_tag() override { return &mswin::GDIPLUS_TAG; }
  bool is_type(const mswin::backend_tag* tag) override { return tag == &mswin::GDIPLUS_TAG; }
  bool is_gdi_flavour() override { return true; }
  bool has_d2d_factory1_or_gdi() override { return true; }
  bool supports_printing() override { return true; }
};

// The maker that install_backends takes for the GDI+ flavour: a new application once GDI+ has
// started (version 1, no debug callback, with its background thread and codecs), else null.
mswin::application* make_application();
// Whether GDI+ was started by the maker and not stopped since.
bool gdiplus_started();

}  // namespace gdi
