// Virtual desktops: the shell's immersive-shell object answers, through IServiceProvider, the
// desktop manager (is a window on the current desktop, which desktop holds it) and the notification
// service that tells registered receivers when the current desktop changes. The desktops are a
// numbered list the driver keeps up to date (under X11, _NET_NUMBER_OF_DESKTOPS,
// _NET_CURRENT_DESKTOP and each window's _NET_WM_DESKTOP); tests switch them directly.
#pragma once

#include "sys/ole/com.h"
#include "sys/user/user_types.h"

inline constexpr CLSID CLSID_ImmersiveShell = {
    0xC2F03A33, 0x21F5, 0x47FA, {0xB4, 0xBB, 0x15, 0x63, 0x62, 0xA2, 0xF2, 0x39}};
inline constexpr IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline constexpr IID IID_IVirtualDesktopManager = {
    0xA5CD92FF, 0x29BE, 0x454C, {0x8D, 0x04, 0xD8, 0x28, 0x79, 0xFB, 0x3F, 0x1B}};
inline constexpr GUID CLSID_VirtualDesktopNotificationService = {
    0xA501FDEC, 0x4A09, 0x464C, {0xAE, 0x4E, 0x1B, 0x9C, 0x21, 0xB8, 0x49, 0x18}};
inline constexpr IID IID_IVirtualDesktopNotificationService = {
    0x0CD45E71, 0xD927, 0x4F15, {0x8A, 0x0B, 0x8F, 0xEF, 0x52, 0x53, 0x37, 0xBF}};
inline constexpr IID IID_IVirtualDesktopNotification = {
    0xC179334C, 0x4295, 0x40D3, {0xBE, 0xA1, 0xC6, 0x54, 0xD9, 0x65, 0x60, 0x5A}};
inline constexpr IID IID_IVirtualDesktop = {
    0xFF72FFDD, 0xBE7E, 0x43FC, {0x9C, 0x03, 0xAD, 0x81, 0x68, 0x1E, 0x88, 0xE4}};

struct IServiceProvider : IUnknown {
  virtual HRESULT WINAPI QueryService(const GUID& service, REFIID iid, void** object) = 0;
};

struct IVirtualDesktopManager : IUnknown {
  virtual HRESULT WINAPI IsWindowOnCurrentVirtualDesktop(HWND window, BOOL* on_current) = 0;
  virtual HRESULT WINAPI GetWindowDesktopId(HWND window, GUID* desktop) = 0;
  virtual HRESULT WINAPI MoveWindowToDesktop(HWND window, const GUID& desktop) = 0;
};

struct IVirtualDesktop : IUnknown {
  virtual HRESULT WINAPI IsViewVisible(IUnknown* view, BOOL* visible) = 0;
  virtual HRESULT WINAPI GetID(GUID* id) = 0;
};

// The receiver's side: every notification of the desktops' life.
struct IVirtualDesktopNotification : IUnknown {
  virtual HRESULT WINAPI VirtualDesktopCreated(IVirtualDesktop* desktop) = 0;
  virtual HRESULT WINAPI VirtualDesktopDestroyBegin(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT WINAPI VirtualDesktopDestroyFailed(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT WINAPI VirtualDesktopDestroyed(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT WINAPI ViewVirtualDesktopChanged(IUnknown* view) = 0;
  virtual HRESULT WINAPI CurrentVirtualDesktopChanged(IVirtualDesktop* old_desktop, IVirtualDesktop* new_desktop) = 0;
};

struct IVirtualDesktopNotificationService : IUnknown {
  virtual HRESULT WINAPI Register(IVirtualDesktopNotification* receiver, DWORD* cookie) = 0;
  virtual HRESULT WINAPI Unregister(DWORD cookie) = 0;
};

namespace sys::shell {

HRESULT create_immersive_shell(REFIID iid, void** object);

// The desktops: how many there are and which is current (0-based). A switch to another desktop
// tells every registered receiver, on the calling thread.
void set_virtual_desktops(int count, int current);
void switch_virtual_desktop(int index);
int current_virtual_desktop();
// The desktop that shows the window; -1 shows it on every desktop (the default for windows never
// placed).
void set_window_desktop(HWND window, int index);
// The id of a desktop: a fixed GUID per number.
GUID virtual_desktop_id(int index);
// Back to one desktop, no placed windows and no receivers (tests).
void reset_virtual_desktops();

}  // namespace sys::shell
