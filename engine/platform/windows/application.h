// mswin::application: the process's one application object. get_application makes it on first
// use in the flavour the graphics-layer setting picks (Direct2D or GDI+; the backends install their
// constructors), after reading the command-line switches once. It registers the engine's window
// class and messages, runs the message loop and answers questions about the desktop.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/resource.h"
#include "base/spell/spell_checker_factory.h"
#include "dom/ports/application.h"
#include "dom/ports/view.h"
#include "graphics/ports/application.h"
#include "platform/windows/printers.h"
#include "platform/windows/window_params.h"
#include "sys/d3d11/d3d11.h"
#include "sys/gdi/gdi.h"
#include "sys/shell/virtual_desktops.h"

namespace html {
class host_view;
class print_view;
class window_view;
}

namespace mswin {

class window;

// The rendering backend: 1 GDI+, 2 Direct2D with the software rasterizer, 3 Direct2D, 4 "skia" and
// 5 "skia-opengl" (both served by GDI+).
enum graphics_layer_kind {
  GFX_GDIPLUS = 1,
  GFX_D2D_WARP = 2,
  GFX_D2D = 3,
  GFX_SKIA = 4,
  GFX_SKIA_OPENGL = 5
};
// The process setting; its default comes from the system version (3 on Windows 7 SP1 and later).
int graphics_layer();
void set_graphics_layer(int layer);
// The media variable "uses-platform-themes": cleared by the "ux-theming" switch.
bool uses_platform_themes();
void set_uses_platform_themes(bool on);

// Reads the switches "halvir-gfx=gdi|d2d|d2d-warp|skia|skia-opengl" and "ux-theming" from the
// command line: whole arguments, trimmed, case-sensitive; later ones win.
void parse_graphics_switches();

// Tags that tell the flavours of the application object apart without run-time type information:
// code that needs the Direct2D fields asks is_type(&DIRECT2D_TAG) first.
struct backend_tag {
  const char* name;
};
extern const backend_tag WINDOWS_LAYER_TAG, GDIPLUS_TAG, DIRECT2D_TAG;

class application : public html::application_port, public gool::application {
 public:
  HALVIR_TYPE_TOKEN(application, html::application_port)

  // Registers the child window class and the engine's registered messages.
  application();
  ~application() override;

  tool::chars class_name() const override { return tool::chars("application", 11); }

  // The built-in archive's item at the path.
  tool::bytes builtin_resource(tool::chars path) override;

  // Clears the singleton under the application lock and drops the shared caches; the flavours
  // then stop their libraries.
  virtual void shutdown();
  virtual bool is_usable() { return false; }
  // OLE for the thread, then keeps the arguments.
  virtual bool start(const std::vector<std::u16string>& arguments);
  // GetMessageW until WM_QUIT, each message offered to the message filter first; answers the
  // quit code.
  virtual int run_message_loop();
  virtual void quit(int exit_code);
  virtual int graphics_caps() { return 0; }
  virtual const backend_tag* type_tag() { return &WINDOWS_LAYER_TAG; }
  virtual bool is_type(const backend_tag* tag) { return tag == &WINDOWS_LAYER_TAG; }
  virtual bool is_gdi_flavour() { return false; }
  virtual bool is_d2d_flavour() { return false; }
  // Whether the backend renders filter effects and prints (media variables read them).
  virtual bool supports_filters() { return false; }
  virtual bool supports_printing() { return false; }
  // Whether the newer Direct2D factory (the one that makes devices, which printing needs) is
  // there; the GDI+ flavour answers the second question true.
  virtual bool has_d2d_factory1() { return false; }
  virtual bool has_d2d_factory1_or_gdi() { return false; }
  // A view without a window in which a document is laid out and drawn for printing, owned by the
  // host view (view/print_view.h). Both flavours draw it with their own text and glyph painting,
  // which the process installs, so one kind serves both.
  virtual tool::handle<html::print_view> create_print_view(html::host_view* host);
  // A window of the host's window (params.hwnd) whose document the host renders into its swap
  // chain and presents itself; only the Direct2D flavour makes one.
  virtual tool::handle<window> create_composition_window(const window_params&, IDXGISwapChain*) { return {}; }

  // Printing (printers.h). The printers, the default one first; null when there are none.
  tool::handle<printer_list> get_printers() { return mswin::get_printers(); }
  // The print target of the named printer, of the print setup dialog's choice (with an owner) or of
  // the default printer (neither); null when none is chosen.
  tool::handle<gool::print_target> print_dialog(window* owner, tool::wchars printer_name) {
    return choose_printer(create_print_target(), owner, printer_name);
  }
  // A new empty print target of the flavour.
  virtual tool::handle<gool::print_target> create_print_target() { return new hdc_print_target(); }
  // A drawing surface on a printer's device context; null when the flavour cannot draw there.
  virtual tool::handle<gool::graphics> create_print_surface(HDC dc);

  // The face, size in device-independent pixels, weight and italic flag of a system font:
  // "system-caption", "system-menu", "system-status"; any other name gives the message font.
  bool get_system_font(const std::u16string& name, std::u16string& face, int& size, int& weight,
                       bool& italic) override;

  // A window object for an existing native window (child windows and adopted host windows); the
  // caller attaches the handle. The backends make their window classes.
  virtual tool::handle<window> create_child_window(const window_params& params) = 0;
  // A top-level window with its native window (frame.h); null when either cannot be made.
  virtual tool::handle<window> create_frame_window(const window_params&) { return {}; }
  virtual tool::handle<window> create_dialog_window(const window_params&) { return {}; }

  const std::vector<std::u16string>& arguments() const { return arguments_; }

  // The system's spell checker of the language, made once per language over one factory.
  tool::handle<tool::spell_checker> spell_checker(const tool::ustring& language) override;
  // Through the maker the composition root installs; null without one.
  tool::handle<gool::text_layout> create_text_layout(tool::wchars text) override;

  // Virtual desktops (application_desktops.cpp). Asks the shell for its desktop manager while it
  // has none, and registers for its notices; whether the manager is there.
  bool acquire_desktop_manager();
  // 1 when the window is on the current desktop, 0 when not, 255 when that cannot be told.
  int is_on_current_desktop(HWND hwnd);
  // The id of the desktop that holds the window as braced text; undefined when that cannot be told.
  tool::value desktop_id(HWND hwnd);

 private:
  sys::com_ptr<IVirtualDesktopManager> desktop_manager_;
  sys::com_ptr<IVirtualDesktopNotificationService> desktop_notices_;
  DWORD desktop_cookie_ = 0;
  std::vector<std::u16string> arguments_;
  std::mutex spell_lock_;
  tool::handle<tool::spell_checker_factory> spell_factory_;
  bool spell_factory_made_ = false;
  std::vector<std::pair<std::u16string, tool::handle<tool::spell_checker>>> spell_checkers_;
};

// The process application object, made on first call; null when no backend could start.
application* get_application();

// What the backends give get_application: each maker answers null when its library cannot start.
struct backend_makers {
  application* (*make_d2d)() = nullptr;
  application* (*make_gdi)() = nullptr;
  // The document view of a new window (the view floor makes it; the backends cannot see it).
  html::window_view* (*make_view)(const window_params&) = nullptr;
  // The text layouts of script drawing (the painting floor makes them).
  tool::handle<gool::text_layout> (*make_text_layout)(tool::wchars text) = nullptr;
};
// A new view for a window, from the installed maker; null without one.
tool::handle<html::window_view> make_view(const window_params& params);
// Installed once by the composition root (and by tests).
void install_backends(const backend_makers& makers);
// Tests: forgets the application object (without shutting it down) and restores the default
// graphics layer, so the next get_application reads the switches again.
void reset_application_for_tests();

}  // namespace mswin
