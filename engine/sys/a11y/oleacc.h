// Active Accessibility: the IAccessible interface, its roles, states and navigation directions,
// the hand-over of objects through WM_GETOBJECT (LresultFromObject on the window's side,
// ObjectFromLresult on the client's) and AccessibleObjectFromWindow, which asks a window for one
// and answers a standard object for windows that offer none (the desktop among them).
//
// Objects stay in this process: a result of LresultFromObject is a ticket to a kept reference,
// which ObjectFromLresult redeems once.
#pragma once

#include "sys/a11y/variant.h"
#include "sys/user/user_types.h"
#include "sys/user/win_event.h"

inline constexpr LONG OBJID_WINDOW = 0;
inline constexpr LONG OBJID_CLIENT = -4;

inline constexpr LONG NAVDIR_UP = 1, NAVDIR_DOWN = 2, NAVDIR_LEFT = 3, NAVDIR_RIGHT = 4, NAVDIR_NEXT = 5,
                      NAVDIR_PREVIOUS = 6, NAVDIR_FIRSTCHILD = 7, NAVDIR_LASTCHILD = 8;

inline constexpr LONG ROLE_SYSTEM_TITLEBAR = 1, ROLE_SYSTEM_MENUBAR = 2, ROLE_SYSTEM_SCROLLBAR = 3,
                      ROLE_SYSTEM_WINDOW = 9, ROLE_SYSTEM_CLIENT = 10, ROLE_SYSTEM_MENUPOPUP = 11,
                      ROLE_SYSTEM_MENUITEM = 12, ROLE_SYSTEM_TOOLTIP = 13, ROLE_SYSTEM_PANE = 16,
                      ROLE_SYSTEM_DIALOG = 18, ROLE_SYSTEM_GROUPING = 20, ROLE_SYSTEM_TOOLBAR = 22,
                      ROLE_SYSTEM_STATUSBAR = 23, ROLE_SYSTEM_TABLE = 24, ROLE_SYSTEM_ROW = 28,
                      ROLE_SYSTEM_CELL = 29, ROLE_SYSTEM_LINK = 30, ROLE_SYSTEM_LIST = 33,
                      ROLE_SYSTEM_LISTITEM = 34, ROLE_SYSTEM_PAGETAB = 37, ROLE_SYSTEM_GRAPHIC = 40,
                      ROLE_SYSTEM_STATICTEXT = 41, ROLE_SYSTEM_TEXT = 42, ROLE_SYSTEM_PUSHBUTTON = 43,
                      ROLE_SYSTEM_CHECKBUTTON = 44, ROLE_SYSTEM_RADIOBUTTON = 45, ROLE_SYSTEM_COMBOBOX = 46,
                      ROLE_SYSTEM_PROGRESSBAR = 48, ROLE_SYSTEM_SLIDER = 51, ROLE_SYSTEM_BUTTONDROPDOWN = 56,
                      ROLE_SYSTEM_PAGETABLIST = 60;

inline constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_SELECTED = 0x2, STATE_SYSTEM_FOCUSED = 0x4,
                       STATE_SYSTEM_PRESSED = 0x8, STATE_SYSTEM_CHECKED = 0x10, STATE_SYSTEM_READONLY = 0x40,
                       STATE_SYSTEM_EXPANDED = 0x200, STATE_SYSTEM_COLLAPSED = 0x400,
                       STATE_SYSTEM_INVISIBLE = 0x8000, STATE_SYSTEM_OFFSCREEN = 0x10000,
                       STATE_SYSTEM_FOCUSABLE = 0x00100000, STATE_SYSTEM_LINKED = 0x00400000,
                       STATE_SYSTEM_TRAVERSED = 0x00800000, STATE_SYSTEM_ALERT_MEDIUM = 0x08000000,
                       STATE_SYSTEM_ALERT_HIGH = 0x10000000, STATE_SYSTEM_HASPOPUP = 0x40000000;

inline constexpr IID IID_IAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct IAccessible : IDispatch {
  virtual HRESULT WINAPI get_accParent(IDispatch** parent) = 0;
  virtual HRESULT WINAPI get_accChildCount(LONG* count) = 0;
  virtual HRESULT WINAPI get_accChild(VARIANT child, IDispatch** out) = 0;
  virtual HRESULT WINAPI get_accName(VARIANT child, BSTR* name) = 0;
  virtual HRESULT WINAPI get_accValue(VARIANT child, BSTR* value) = 0;
  virtual HRESULT WINAPI get_accDescription(VARIANT child, BSTR* description) = 0;
  virtual HRESULT WINAPI get_accRole(VARIANT child, VARIANT* role) = 0;
  virtual HRESULT WINAPI get_accState(VARIANT child, VARIANT* state) = 0;
  virtual HRESULT WINAPI get_accHelp(VARIANT child, BSTR* help) = 0;
  virtual HRESULT WINAPI get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) = 0;
  virtual HRESULT WINAPI get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
  virtual HRESULT WINAPI get_accFocus(VARIANT* child) = 0;
  virtual HRESULT WINAPI get_accSelection(VARIANT* children) = 0;
  virtual HRESULT WINAPI get_accDefaultAction(VARIANT child, BSTR* action) = 0;
  virtual HRESULT WINAPI accSelect(LONG flags, VARIANT child) = 0;
  virtual HRESULT WINAPI accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) = 0;
  virtual HRESULT WINAPI accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
  virtual HRESULT WINAPI accHitTest(LONG x, LONG y, VARIANT* child) = 0;
  virtual HRESULT WINAPI accDoDefaultAction(VARIANT child) = 0;
  virtual HRESULT WINAPI put_accName(VARIANT child, BSTR name) = 0;
  virtual HRESULT WINAPI put_accValue(VARIANT child, BSTR value) = 0;
};

// A positive ticket for a reference to the object (kept until redeemed); CO_E_NOTINITIALIZED when
// COM is not initialised on the calling thread.
LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wparam, IUnknown* object);
// Redeems a ticket once: the object as `riid`; E_INVALIDARG for an unknown ticket.
HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wparam, void** object);
// Sends WM_GETOBJECT to the window and redeems its answer; a window that answers nothing (and the
// desktop) gets a standard object: role window for OBJID_WINDOW, client for OBJID_CLIENT, named
// by the window text, placed at the window's rectangle. E_FAIL for a handle that names no window.
HRESULT WINAPI AccessibleObjectFromWindow(HWND hwnd, DWORD object_id, REFIID riid, void** object);
HRESULT WINAPI CreateStdAccessibleObject(HWND hwnd, LONG object_id, REFIID riid, void** object);

namespace sys {

// Tickets handed out and not redeemed (tests check that nothing is left behind).
size_t pending_lresult_objects();
// Keeps a reference to the object and answers its ticket (what LresultFromObject and the UI
// Automation hand-over share).
LRESULT keep_for_lresult(IUnknown* object);

}  // namespace sys
