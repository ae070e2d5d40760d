/*
 * Creates the process's application object on demand and holds the settings that decide which kind
 * it is. install_backends has to come first: get_application then reads the switches, picks a
 * maker by graphics layer and installs the result as the current html::application_port. The
 * singleton, the makers and the retired list are shared under one recursive lock, while the layer
 * and theme settings are atomics read without it. shutdown takes the object out of service but
 * keeps its reference, so pointers handed out earlier stay valid.
 */
#include "platform/windows/application.h"

#include <mutex>

#include "base/os.h"
#include "base/utf.h"
#include "dom/ports/builtin_resources.h"
#include "platform/windows/message_handler.h"
#include "platform/windows/window.h"
#include "sys/kernel/command_line.h"
#include "sys/ole/com.h"
#include "sys/user/dpi.h"
#include "sys/user/message.h"
#include "sys/user/sysparams.h"
#include "view/print_view.h"
#include "view/window_view.h"

namespace mswin {
namespace {

// Windows 7 SP1 (305) and later 3, Windows 7 without a service pack 2, older systems 1.
int default_graphics_layer() {
  int v = tool::os_version();
  return v >= 305 ? GFX_D2D : v >= 304 ? GFX_D2D_WARP : GFX_GDIPLUS;
}

// The first call from anywhere computes the default. After that the stored number stands until a
// switch, a setter or the test reset replaces it.
std::atomic<int>& layer() {
  static std::atomic<int> l{default_graphics_layer()};
  return l;
}
std::atomic<bool>& themes() {
  static std::atomic<bool> t{true};
  return t;
}

// The application lock; the backends' font caches share it.
std::recursive_mutex& app_lock() {
  // Allocated and not deleted, so code running during static destruction still finds a live mutex.
  // It is recursive because get_application calls the makers while holding it, and a maker may
  // come back to a function here that locks again.
  static auto* m = new std::recursive_mutex();
  return *m;
}
application* singleton = nullptr;
// Applications shut down while the process held them: callers may still hold their pointers, so
// they stay until process exit (or a test's reset).
std::vector<application*>& retired() {
  static auto* r = new std::vector<application*>();
  return *r;
}
backend_makers makers;

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string trimmed(const char16_t* s) {
  std::u16string t(s);
  size_t b = 0, e = t.size();
  while (b < e && is_blank(t[b])) ++b;
  while (e > b && is_blank(t[e - 1])) --e;
  // For " ux-theming " b stops at 1 and e at 11, giving the 10 units between. Text of blanks alone
  // ends with b equal to e and gives an empty string.
  return t.substr(b, e - b);
}

}  // namespace

const backend_tag WINDOWS_LAYER_TAG{"windows"}, GDIPLUS_TAG{"gdi+"}, DIRECT2D_TAG{"direct2d"};

int graphics_layer() { return layer().load(); }
void set_graphics_layer(int l) { layer().store(l); }
bool uses_platform_themes() { return themes().load(); }
void set_uses_platform_themes(bool on) { themes().store(on); }

void parse_graphics_switches() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return;
  struct row {
    const char16_t* text;
    int layer;  // 0: the themes switch
  };
  static const row rows[] = {{u"halvir-gfx=gdi", GFX_GDIPLUS},
                             {u"halvir-gfx=d2d", GFX_D2D},
                             {u"halvir-gfx=d2d-warp", GFX_D2D_WARP},
                             {u"halvir-gfx=skia", GFX_SKIA},
                             {u"halvir-gfx=skia-opengl", GFX_SKIA_OPENGL},
                             {u"ux-theming", 0}};
  // The program name at index 0 goes through the same comparison, which needs no special case
  // because it has to equal a switch exactly to count.
  for (int i = 0; i < count; ++i) {
    std::u16string arg = trimmed(args[i]);
    for (const row& r : rows)
      if (arg == r.text) {
        if (r.layer)
          set_graphics_layer(r.layer);
        else
          set_uses_platform_themes(false);
      }
  }
  // The pointer array and its strings are one allocation, so a single call frees both.
  LocalFree(args);
}

application::application() { register_child_window_class(); }

application::~application() {
  // A zero cookie means that no registration is in force, so there is nothing to take back.
  if (desktop_notices_ && desktop_cookie_) desktop_notices_->Unregister(desktop_cookie_);
}

tool::bytes application::builtin_resource(tool::chars path) {
  return html::builtin_resource(tool::ansi_to_ustring(path)());
}

void application::shutdown() {
  std::lock_guard<std::recursive_mutex> g(app_lock());
  // The reference that get_application took passes to the retired list rather than being released.
  // On a second call the singleton is no longer this object, so it is not listed twice.
  if (singleton == this) {
    singleton = nullptr;
    retired().push_back(this);
  }
  if (html::application_port::current() == this) html::application_port::install(nullptr);
  drop_all_device_resources();
  register_child_window_class();
}

bool application::start(const std::vector<std::u16string>& arguments) {
  CoInitialize(nullptr);
  arguments_ = arguments;
  return true;
}

int application::run_message_loop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message the filter has handled must not be dispatched as well.
    if (CallMsgFilterW(&msg, 0)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return int(msg.wParam);
}

void application::quit(int exit_code) { PostQuitMessage(exit_code); }

bool application::get_system_font(const std::u16string& name, std::u16string& face, int& size, int& weight,
                                  bool& italic) {
  NONCLIENTMETRICSW ncm{};
  // The padded border joined the record with Vista.
  ncm.cbSize = tool::os_version() >= 288 ? sizeof(NONCLIENTMETRICSW) : sizeof(NONCLIENTMETRICSW) - sizeof(int);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0)) return false;
  const LOGFONTW* f = &ncm.lfMessageFont;
  if (name == u"system-caption")
    f = &ncm.lfCaptionFont;
  else if (name == u"system-menu")
    f = &ncm.lfMenuFont;
  else if (name == u"system-status")
    f = &ncm.lfStatusFont;
  face = f->lfFaceName;
  UINT dpi = GetDpiForSystem();
  // A negative lfHeight is a character height and a positive one a cell height; only the magnitude
  // is used. It is in system pixels and is scaled back to 96 per inch: -18 at 144 dpi gives 18 *
  // 96 / 144 = 12. A dpi of zero counts as 96.
  size = int((f->lfHeight < 0 ? -f->lfHeight : f->lfHeight) * 96 / int(dpi ? dpi : 96));
  weight = f->lfWeight;
  italic = f->lfItalic != 0;
  return italic;
}

tool::handle<tool::spell_checker> application::spell_checker(const tool::ustring& language) {
  // Held through creation as well as lookup, so two threads asking for the same language cannot
  // both make a checker.
  std::lock_guard<std::mutex> g(spell_lock_);
  std::u16string key(language.c_str(), language.length());
  for (auto& entry : spell_checkers_)
    if (entry.first == key) return entry.second;
  // The flag is separate from the handle so that a failed attempt, which leaves the handle null,
  // is not repeated for each new language.
  if (!spell_factory_made_) {
    spell_factory_made_ = true;
    spell_factory_ = tool::make_spell_checker_factory();
  }
  tool::handle<tool::spell_checker> checker;
  if (spell_factory_) checker = spell_factory_->create_checker(language);
  // A language without a dictionary is remembered too: the factory is not asked again.
  spell_checkers_.emplace_back(key, checker);
  return checker;
}

tool::handle<gool::text_layout> application::create_text_layout(tool::wchars text) {
  tool::handle<gool::text_layout> (*maker)(tool::wchars) = nullptr;
  {
    // Only the pointer is copied under the lock; the maker runs after it is released, so other
    // threads need not wait for the layout to be built.
    std::lock_guard<std::recursive_mutex> g(app_lock());
    maker = makers.make_text_layout;
  }
  return maker ? maker(text) : tool::handle<gool::text_layout>();
}

application* get_application() {
  std::lock_guard<std::recursive_mutex> g(app_lock());
  if (singleton) return singleton;
  parse_graphics_switches();
  int l = graphics_layer();
  // A Direct2D maker that answers null falls through to GDI+, and the skia layers, 4 and 5, go
  // there directly. The layer setting is not adjusted here, so after a fallback it can still read
  // 3. If neither maker delivers, the singleton stays null and the next call starts over, switches
  // included.
  if ((l == GFX_D2D || l == GFX_D2D_WARP) && makers.make_d2d) singleton = makers.make_d2d();
  if (!singleton && makers.make_gdi) singleton = makers.make_gdi();
  if (singleton) {
    singleton->add_ref();  // the process keeps it
    html::application_port::install(singleton);
  }
  return singleton;
}

tool::handle<html::window_view> make_view(const window_params& params) {
  html::window_view* (*maker)(const window_params&) = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(app_lock());
    maker = makers.make_view;
  }
  return tool::handle<html::window_view>(maker ? maker(params) : nullptr);
}

void install_backends(const backend_makers& m) {
  std::lock_guard<std::recursive_mutex> g(app_lock());
  makers = m;
}

void reset_application_for_tests() {
  std::lock_guard<std::recursive_mutex> g(app_lock());
  if (html::application_port::current() == singleton) html::application_port::install(nullptr);
  if (singleton) singleton->release();
  singleton = nullptr;
  // These are the references that shutdown kept back; pointers obtained before the reset must not
  // be used after it.
  for (application* a : retired()) a->release();
  retired().clear();
  set_graphics_layer(default_graphics_layer());
  set_uses_platform_themes(true);
}

tool::handle<html::print_view> application::create_print_view(html::host_view* host) {
  return new html::print_view(host);
}

}  // namespace mswin
