#include "api/engine_root.h"

#include <mutex>
#include "api/engine_options.h"
#include "api/host_callback.h"
#include "backends/direct2d/application_plus.h"
#include "backends/direct2d/glyph_painter.h"
#include "backends/direct2d/text_flow_analysis.h"
#include "backends/direct2d/window.h"
#include "backends/gdiplus/application.h"
#include "backends/gdiplus/glyph_painter.h"
#include "dom/ports/style.h"
#include "graphics/ports/application.h"
#include "layout/layout_engine.h"
#include "net/builtin_archive.h"
#include "net/inet_client.h"
#include "net/source_loader.h"
#include "paint/script_text_layout.h"
#include "paint/shape_painter.h"
#include "paint/svg_image.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "style/sheets/style_engine.h"
#include "view/host_view.h"
#include "view/view_images.h"
#include "controls/behavior_registry.h"
#include "xdomjs/reactor_ctl.h"
#include "base/os.h"
#include "xdomjs/globals.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/window_class.h"
#include "xdomjs/xview.h"

namespace halvir {

namespace {

// The host's part in every view's requests: the callback set for the view's window.
class api_request_host : public html::request_host {
 public:
  bool load_data(html::view* v, html::request* rq) override { return send_load_data(window_of(v), rq) > 0; }
  bool data_loaded(html::view* v, html::request* rq) override { return send_data_loaded(window_of(v), rq); }

 private:
  static HWINDOW window_of(html::view* v) {
    auto* hv = type_cast<html::host_view>(v);
    return hv ? reinterpret_cast<HWINDOW>(uintptr_t(hv->window_handle())) : nullptr;
  }
};

thread_local tool::handle<html::host_view> last_made_view;

// The view of a new native window, set up from the window's parameters.
html::window_view* make_view(const mswin::window_params& p) {
  html::host_view* v = new html::host_view();
  html::view_params vp;
  vp.direction = p.rtl ? 1 : 255;
  vp.main_window = p.main_window;
  vp.kind = p.kind;
  vp.debug = p.debug;
  tool::handle<html::host_view> parent;
  if (p.parent) parent = html::host_view::from_window_handle(uint64_t(uintptr_t(p.parent->hwnd())));
  vp.parent = parent.ptr();
  v->init(vp);
  static api_request_host* host = [] {
    auto* h = new api_request_host();
    h->add_ref();  // lives for the process
    return h;
  }();
  v->set_request_host(host);
  last_made_view = v;
  return v->window();
}

// The windows scripts open: a frame window or a dialog with its view attached.
tool::handle<html::host_view> make_script_window(const mswin::window_params& p) {
  mswin::application* app = mswin::get_application();
  if (!app) return {};
  tool::handle<mswin::window> w;
  if (p.kind == 6) w = app->create_dialog_window(p);  // a backend without dialogs makes a frame
  if (!w) w = app->create_frame_window(p);
  HWINDOW h = w ? reinterpret_cast<HWINDOW>(w->hwnd()) : nullptr;
  attach_created_view(h);
  if (!h) return {};
  return html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(h)));
}

// @env.launch: the text opened by the shell with its default handler; empty text opens nothing.
bool launch_with_shell(const char16_t* target, size_t length) {
  return length > 0 && tool::shell_open(tool::wchars(target, length));
}

}  // namespace

void attach_created_view(HWINDOW hwnd) {
  if (hwnd && last_made_view) last_made_view->attach(uint64_t(reinterpret_cast<uintptr_t>(hwnd)));
  last_made_view = nullptr;
}

void start_engine() {
  static std::once_flag once;
  std::call_once(once, [] {
    html::install_builtin_archive();
    html::install_style();
    html::install_layout();
    html::install_paint();
    html::install_document_images();
    html::install_svg_images();
    // The application object of the fonts serves the graphics core too: its imaging factory
    // decodes JPEG, BMP, ICO and TIFF images, its paths and surfaces draw vector images.
    static d2d::application fonts;
    d2d::install_text_layout(fonts);
    gool::install_application(&fonts);
    d2d::install_glyph_painter();
    gdi::install_glyph_painter();  // in front of the Direct2D one, for GDI+ surfaces
    html::install_source_loader();
    html::install_inet_client();
    install_host_loader();
    qjs::install_script_views();
    qjs::set_window_maker(&make_script_window);
    qjs::set_env_launcher(&launch_with_shell);
    html::register_builtin_behaviors();
    html::install_behavior_registry_service();
    qjs::install_reactor_behavior();
    qjs::install_canvas_behavior();
    mswin::backend_makers makers;
    makers.make_d2d = &d2d::make_application;
    makers.make_gdi = &gdi::make_application;
    makers.make_view = &make_view;
    makers.make_text_layout = &html::make_text_layout;
    mswin::install_backends(makers);
    publish_platform_media_vars();
  });
}

}  // namespace halvir
