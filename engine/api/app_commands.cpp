/*
 * Carries out application commands and makes native windows, remembering two thread ids so that a
 * quit can cross threads. Running the loop records its thread until the loop ends, and each window
 * made records the thread that made it. A quit prefers the loop's thread and falls back to the
 * window's. Window creation first settles the display driver, once for the process, and then joins
 * the new window to its view.
 */
#include "api/app_commands.h"
#include "api/engine_root.h"

#include <atomic>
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
#include "sys/kernel/thread.h"
#include "sys/user/message.h"
#include "sys/user/x11_driver.h"

namespace halvir {

namespace {

// The thread running the message loop through app_exec (0 when none does), and the thread that
// made the last window (whose loop a host may run itself): a quit from any thread reaches them.
std::atomic<DWORD> loop_thread{0};
std::atomic<DWORD> window_thread{0};

// With a loop on thread 7 and a call from thread 9, WM_QUIT is posted to 7; a call from 7 itself
// goes straight to the application. The result is 0 when the message cannot be posted.
int quit(mswin::application* app, int code) {
  DWORD target = loop_thread.load();
  if (target == 0) target = window_thread.load();
  if (target == 0 || target == GetCurrentThreadId()) {
    app->quit(code);  // the calling thread's loop, running or next
    return 1;
  }
  return PostThreadMessageW(target, WM_QUIT, WPARAM(code), 0) ? 1 : 0;
}

// The exchange succeeds only while no loop is recorded. A nested loop therefore leaves the id
// alone, and its end does not clear it while the outer loop still runs.
int run_loop(mswin::application* app) {
  DWORD self = GetCurrentThreadId(), idle = 0;
  bool outermost = loop_thread.compare_exchange_strong(idle, self);
  int code = app->run_message_loop();
  if (outermost) loop_thread.store(0);
  return code;
}

}  // namespace

// Zero stands for a refused or unknown command, but for the run-loop command the result is the
// loop's own exit code.
int app_exec(uint32_t command, intptr_t param, const char* const* argv) {
  mswin::application* app = mswin::get_application();
  if (!app) return 0;
  switch (command) {
    case HALVIR_APP_QUIT:
      return quit(app, int(param));
    case HALVIR_APP_RUN_LOOP:
      return run_loop(app);
    case HALVIR_APP_START: {
      // A null argv is accepted only with a count of zero.
      if (param < 0 || (param > 0 && !argv)) return 0;
      std::vector<std::u16string> arguments;
      // All arguments are converted before the start, so a null entry refuses the command without
      // having started anything.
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

// create_window casts the host's delegate to the engine's type, which holds only while these types
// are the same.
static_assert(std::is_same_v<intptr_t, LRESULT> && std::is_same_v<uintptr_t, WPARAM> &&
                  std::is_same_v<intptr_t, LPARAM> && std::is_same_v<int, BOOL> &&
                  std::is_same_v<HWINDOW, HWND>,
              "the public delegate and the engine's have one signature");

HWINDOW create_window(uint32_t flags, const halvir_rect* rect, halvir_window_delegate delegate,
                      void* delegate_param, HWINDOW parent) {
  // A display that is named but cannot be reached makes no windows: they would run unseen.
  static std::once_flag driver_chosen;
  // Written inside call_once and read after it, so every thread sees the outcome. A failed choice
  // is final: later calls return null too.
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
  // Called even when the window failed: it also clears the view remembered for this thread, which
  // would otherwise be attached to the next window.
  attach_created_view(h);
  if (h) window_thread.store(GetCurrentThreadId());
  if (!h) debug_printf(12, 2, "create_window: the %s backend could not make the window\n",
                       mswin::graphics_layer() == mswin::GFX_D2D || mswin::graphics_layer() == mswin::GFX_D2D_WARP
                           ? "Direct2D"
                           : "GDI+");
  return h;
}

}  // namespace halvir
