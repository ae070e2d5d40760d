/*
 * Creates, runs and destroys top-level windows. The window object travels through the creation
 * parameter to WM_CREATE, which ties it to the native handle; later messages find it again from
 * that handle. Messages then pass through the common handler, the host's delegate and finally the
 * system default. The creating and close_requested flags are shared between creation and the
 * window procedure, so that a close arriving during creation is recorded instead of destroying a
 * window still being set up.
 */
#include "platform/windows/frame.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/windows/message_handler.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/error.h"
#include "sys/kernel/module.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// Allocated once and never freed, so it stays usable while other static objects are being
// destroyed at exit.
std::mutex& frame_class_lock() {
  static auto* m = new std::mutex();
  return *m;
}
// Class names registered so far, by flavour suffix.
std::map<std::u16string, ATOM>& frame_atoms() {
  static auto* a = new std::map<std::u16string, ATOM>();
  return *a;
}

HICON frame_icon(HINSTANCE module, const char16_t* name) {
  HICON icon = LoadIconW(module, name);
  return icon ? icon : LoadIconW(module, MAKEINTRESOURCEW(107));
}

}  // namespace

std::u16string register_frame_class(const char16_t* suffix) {
  std::u16string name = std::u16string(FRAME_WINDOW_CLASS) + suffix;
  // Held across both the lookup and the registration, so two threads cannot register the same
  // suffix at once.
  std::lock_guard<std::mutex> g(frame_class_lock());
  if (frame_atoms().count(suffix)) return name;
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = frame_window_proc;
  wc.cbWndExtra = 8;
  wc.hInstance = module;
  wc.hbrBackground = HBRUSH(CreateSolidBrush(0xFFFFFF));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = frame_icon(module, u"HALVIR-FRAME-ICON");
  wc.hIconSm = frame_icon(module, u"HALVIR-FRAME-ICON-SMALL");
  wc.lpszClassName = name.c_str();
  ATOM atom = RegisterClassExW(&wc);
  if (!atom) {
    // Registered before this object's process state was reset (tests).
    WNDCLASSEXW existing{};
    atom = ATOM(GetClassInfoExW(module, name.c_str(), &existing));
    // A registered class owns its background brush; here the registration failed, so the brush is
    // still ours to delete.
    DeleteObject(wc.hbrBackground);
  }
  // Nothing is recorded on failure, so a later call tries again.
  if (!atom) return {};
  frame_atoms()[suffix] = atom;
  return name;
}

HWND create_frame_native_window(window& w, frame_part& part, const window_params& params,
                                const char16_t* suffix) {
  std::u16string cls = register_frame_class(suffix);
  if (cls.empty()) return nullptr;
  // These must be set before CreateWindowExW, which sends messages to the window procedure before
  // it returns.
  part.delegate = params.delegate;
  part.delegate_param = params.delegate_param;
  part.creating = true;
  part.close_requested = false;

  HWND parent = params.parent_hwnd;
  if (params.parent && !params.parent_is_handle) parent = params.parent->hwnd();

  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  auto given = [](int32_t v) { return v == NOT_GIVEN ? 0 : v; };
  // Without both a width and a height the system chooses size and place, and a given left or top
  // is ignored. With them, a missing left or top counts as 0.
  if (given(params.width) >= 1 && given(params.height) >= 1) {
    x = given(params.left);
    y = given(params.top);
    cx = params.width;
    cy = params.height;
    // The request describes the client area, so the frame is added around it. With 8-pixel borders
    // and 31 pixels on top, 800x600 at (100,100) becomes 816x639 at (92,69).
    if (params.client_size) {
      RECT r{x, y, x + cx, y + cy};
      AdjustWindowRectEx(&r, params.style, FALSE, params.ex_style);
      x = r.left;
      y = r.top;
      cx = r.right - r.left;
      cy = r.bottom - r.top;
    }
  }
  HWND h = CreateWindowExW(params.ex_style, cls.c_str(), params.caption.c_str(), params.style, x, y, cx, cy,
                           parent, nullptr, GetModuleHandleW(nullptr), &w);
  if (!h) {
    // No message box on this platform: the failure goes to the error stream.
    std::fprintf(stderr, "CreateWindowEx failed with error %d\n", int(GetLastError()));
    part.creating = false;
    return nullptr;
  }
  // A close came during creation: on_create is skipped and creating stays set, so further closes
  // are only recorded too. The caller learns of it from close_requested.
  if (part.close_requested) return h;
  part.creating = false;
  w.set_hwnd(h);
  w.on_create();
  return h;
}

bool destroy_dialog(HWND h) {
  if (!h || !IsWindow(h)) return false;
  HWND owner = GetWindow(h, GW_OWNER);
  if (owner && IsWindow(owner)) {
    // The owner is enabled before the dialog goes; otherwise the system finds it disabled and may
    // activate another application's window.
    EnableWindow(owner, TRUE);
    DestroyWindow(h);
    SetActiveWindow(owner);
  } else {
    DestroyWindow(h);
  }
  return true;
}

LRESULT CALLBACK frame_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    if (auto* w = cs ? static_cast<window*>(cs->lpCreateParams) : nullptr) w->set_hwnd(hwnd);
    return 0;
  }
  // The handle keeps the window object alive until this message is finished, even if a handler
  // drops the other references.
  tool::handle<window> held = window::from_hwnd(hwnd);
  frame_part* part = held ? held->as_frame() : nullptr;
  if (message == WM_DESTROY && held) {
    if (held->is_main_window()) PostQuitMessage(0);
    if (part) {
      // Cleared before the dispatch below, so the host's delegate does not see WM_DESTROY or
      // anything after it.
      part->delegate = nullptr;
      part->delegate_param = nullptr;
    }
  }
  int handled = 0;
  LRESULT r = window_message_handler(hwnd, message, wparam, lparam, &handled);
  // Tested after the common handler, which may have detached the window. A delegate that handles
  // the message replaces the common handler's result.
  if (part && part->delegate && held->hwnd()) {
    BOOL delegate_handled = FALSE;
    LRESULT dr = part->delegate(hwnd, message, wparam, lparam, part->delegate_param, &delegate_handled);
    if (delegate_handled) {
      r = dr;
      handled = 1;
    }
  }
  // WM_CLOSE does not reach the default procedure, which would destroy the window itself. Marking
  // it handled keeps the window open; otherwise destroy_window is used, so a dialog can also
  // restore its owner.
  if (message == WM_CLOSE) {
    if (held && part) {
      if (part->creating)
        part->close_requested = true;
      else if (!handled)
        held->destroy_window();
    } else if (!handled) {
      DestroyWindow(hwnd);
    }
    return 0;
  }
  if (handled) return r;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace mswin
