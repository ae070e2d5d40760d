/*
 * Translates a host's creation flags, rectangle, delegate and parent into one window_params, then
 * has the application object create a frame window from it. The kind comes first because it brings
 * default styles, which the flags then adjust. A child window leaves that path early and keeps its
 * kind's styles unchanged.
 */
#include "platform/windows/host_window.h"

#include <new>

#include "platform/windows/application.h"
#include "platform/windows/window.h"

namespace mswin {

void window_params::set_kind(int k) {
  kind = k;
  switch (k) {
    case 3:  // tool window
      style = WS_OVERLAPPEDWINDOW;
      ex_style = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
      break;
    case 4:  // child window
      style = WS_CHILD;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    default:  // application windows and dialogs
      style = WS_OVERLAPPEDWINDOW;
      ex_style = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
      break;
  }
}

window_params host_window_params(uint32_t flags, const RECT* rect, delegate_proc delegate,
                                 void* delegate_param, HWND parent) {
  // Kind 5 has no case of its own in set_kind, so it belongs to the default styles.
  window_params p((flags & HOST_TOOL) ? 3 : 5);
  if (parent) {
    tool::handle<window> owner = window::from_hwnd(parent);
    p.parent = owner.ptr();
    // A parent that is no engine window leaves p.parent null and is passed on by its raw handle.
    p.parent_hwnd = owner ? owner->hwnd() : parent;
    p.parent_is_handle = true;
  }
  if (rect && rect->left < rect->right && rect->top < rect->bottom) {
    p.left = rect->left;
    p.top = rect->top;
    p.width = rect->right - rect->left;
    p.height = rect->bottom - rect->top;
  }
  p.delegate = delegate;
  p.delegate_param = delegate_param;
  // set_kind(4) replaces the styles of a tool window too. Title bar, alpha, popup and main flags
  // have no effect on a child.
  if (flags & HOST_CHILD) {
    p.set_kind(4);
    if (flags & HOST_ENABLE_DEBUG) p.debug = 1;
    return p;
  }
  // WS_POPUP replaces the kind's whole style, so a caption then comes from HOST_TITLEBAR alone.
  // WS_OVERLAPPEDWINDOW already contains a caption, which stays without that flag.
  DWORD style = (flags & (HOST_ALPHA | HOST_POPUP)) ? WS_POPUP : p.style;
  if (flags & HOST_TITLEBAR) style |= WS_CAPTION;
  if (flags & HOST_RESIZEABLE)
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  else
    style &= ~(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (flags & HOST_CONTROLS)
    style |= WS_SYSMENU;
  else
    style &= ~WS_SYSMENU;
  p.style = style;
  if (flags & HOST_ALPHA) p.ex_style |= WS_EX_LAYERED;
  if (flags & HOST_TOOL) p.ex_style |= WS_EX_TOOLWINDOW;
  p.main_window = flags & HOST_MAIN;
  if (flags & HOST_ENABLE_DEBUG) p.debug = 1;
  p.layered = flags & HOST_ALPHA;
  return p;
}

HWND create_host_window(uint32_t flags, const RECT* rect, delegate_proc delegate, void* delegate_param,
                        HWND parent) {
  try {
    window_params p = host_window_params(flags, rect, delegate, delegate_param, parent);
    application* app = get_application();
    if (!app) return nullptr;
    tool::handle<window> w = app->create_frame_window(p);
    return w ? w->hwnd() : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace mswin
