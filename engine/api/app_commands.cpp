#include "api/app_commands.h"
#include "api/engine_root.h"

#include <string>
#include <vector>
#include "api/halvir.h"
#include "base/utf.h"
#include <mutex>
#include <type_traits>
#include "base/debug_output.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "platform/windows/host_window.h"
#include "sys/user/x11_driver.h"

namespace halvir {

int app_exec(uint32_t command, intptr_t param, const char* const* argv) {
  mswin::application* app = mswin::get_application();
  if (!app) return 0;
  switch (command) {
    case HALVIR_APP_QUIT:
      app->quit(int(param));
      return 1;
    case HALVIR_APP_RUN_LOOP:
      return app->run_message_loop();
    case HALVIR_APP_START: {
      if (param < 0 || (param > 0 && !argv)) return 0;
      std::vector<std::u16string> arguments;
      for (intptr_t i = 0; i < param; ++i) {
        if (!argv[i]) return 0;
        tool::ustring u = tool::utf8_to_ustring(tool::chars(argv[i], std::char_traits<char>::length(argv[i])));
        arguments.emplace_back(u.c_str(), size_t(u.length()));
      }
      return app->start(arguments) ? 1 : 0;
    }
    default:
      return 0;
  }
}

static_assert(std::is_same_v<intptr_t, LRESULT> && std::is_same_v<uintptr_t, WPARAM> &&
                  std::is_same_v<intptr_t, LPARAM> && std::is_same_v<int, BOOL> &&
                  std::is_same_v<HWINDOW, HWND>,
              "the public delegate and the engine's have one signature");

HWINDOW create_window(uint32_t flags, const halvir_rect* rect, halvir_window_delegate delegate,
                      void* delegate_param, HWINDOW parent) {
  // A display that is named but cannot be reached makes no windows: they would run unseen.
  static std::once_flag driver_chosen;
  static bool no_display = false;
  std::call_once(driver_chosen, [] {
    std::string error;
    if (sys::user::choose_driver(&error)) return;
    debug_printf(12, 2, "%s", error.c_str());
    no_display = true;
  });
  if (no_display) return nullptr;
  RECT r;
  if (rect) r = RECT{rect->left, rect->top, rect->right, rect->bottom};
  HWND h = mswin::create_host_window(
      flags, rect ? &r : nullptr, reinterpret_cast<mswin::delegate_proc>(delegate), delegate_param, parent);
  attach_created_view(h);
  return h;
}

}  // namespace halvir
