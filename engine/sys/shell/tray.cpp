/*
 * Keeps a process-wide list of notification icons in place of a real notification area.
 * Shell_NotifyIconW edits the list, with window and id together as the key; tray_icons copies it
 * out, and click_tray_icon posts the stored callback message to the owning window. One mutex
 * guards the list.
 */
#include "sys/shell/tray.h"

#include <algorithm>
#include <mutex>

#include "sys/kernel/error.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

std::mutex tray_mutex;
std::vector<sys::tray_icon> g_icons;

// The caller must hold tray_mutex and keep it while using the iterator.
std::vector<sys::tray_icon>::iterator find(HWND window, UINT id) {
  return std::find_if(g_icons.begin(), g_icons.end(),
                      [&](const sys::tray_icon& i) { return i.window == window && i.id == id; });
}

// Fields whose flag is not set keep their old values, so a modify can change the tip alone.
void take(sys::tray_icon& icon, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callback_message = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    // Stops at 127 characters, so a tip without a terminator is not read past its array.
    size_t n = 0;
    while (n < 127 && data.szTip[n]) ++n;
    icon.tip.assign(data.szTip, n);
  }
}

}  // namespace

BOOL WINAPI Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
  if (!data || data->cbSize != sizeof(NOTIFYICONDATAW) || !IsWindow(data->hWnd)) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(tray_mutex);
  // Icons of windows that are gone go with them.
  g_icons.erase(std::remove_if(g_icons.begin(), g_icons.end(), [](const sys::tray_icon& i) { return !IsWindow(i.window); }),
                g_icons.end());
  // Looked up after the clean-up, since erasing invalidates iterators.
  auto it = find(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      if (it != g_icons.end()) return FALSE;
      // Starts with callback 0; until NIF_MESSAGE supplies one, a click answers false.
      sys::tray_icon icon{data->hWnd, data->uID, 0, nullptr, {}};
      take(icon, *data);
      g_icons.push_back(icon);
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == g_icons.end()) return FALSE;
      take(*it, *data);
      return TRUE;
    case NIM_DELETE:
      if (it == g_icons.end()) return FALSE;
      g_icons.erase(it);
      return TRUE;
    default:
      SetLastError(87);
      return FALSE;
  }
}

HRESULT WINAPI Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* icon, RECT* place) {
  if (!icon || !place) return E_INVALIDARG;
  return E_FAIL;
}

namespace sys {

std::vector<tray_icon> tray_icons() {
  std::lock_guard<std::mutex> lock(tray_mutex);
  std::vector<tray_icon> shown;
  // Windows may have gone since the last Shell_NotifyIconW call, so they are filtered here too.
  for (const tray_icon& i : g_icons)
    if (IsWindow(i.window)) shown.push_back(i);
  return shown;
}

bool click_tray_icon(HWND window, UINT id, UINT mouse_message) {
  // The message is copied out so that posting happens after the lock is released.
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> lock(tray_mutex);
    auto it = find(window, id);
    if (it == g_icons.end() || !IsWindow(window)) return false;
    callback = it->callback_message;
  }
  return callback && PostMessageW(window, callback, WPARAM(id), LPARAM(mouse_message));
}

}  // namespace sys
