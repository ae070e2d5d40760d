// The layer's accessibility calls as clients and windows use them: the WM_GETOBJECT hand-over,
// standard objects for windows that offer none, automation events into the log, automation
// values; and menus of the window manager with their bad inputs.
#include <gtest/gtest.h>

#include <string>

#include "sys/a11y/uia.h"
#include "sys/fail.h"
#include "sys/ole/com.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

LRESULT CALLBACK plain_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class AccessibilityLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plain_window_proc;
    wc.lpszClassName = u"A11yLayerWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    hwnd = CreateWindowExW(0, u"A11yLayerWindow", u"Layer", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    sys::clear_accessibility_events();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    UnregisterClassW(u"A11yLayerWindow", nullptr);
    sys::fail_clear();
  }
  HWND hwnd = nullptr;
};

VARIANT self_id() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  return v;
}

TEST_F(AccessibilityLayer, TicketsAreRedeemedOnceAndNeedCom) {
  IAccessible* object = nullptr;
  ASSERT_EQ(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)), S_OK);
  // COM not initialised on this thread: the caller is told so.
  while (sys::com_initialized()) CoUninitialize();
  EXPECT_EQ(LresultFromObject(IID_IAccessible, 0, object), LRESULT(CO_E_NOTINITIALIZED));
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  LRESULT ticket = LresultFromObject(IID_IAccessible, 0, object);
  ASSERT_GT(ticket, 0);
  EXPECT_EQ(sys::pending_lresult_objects(), 1u);
  IAccessible* back = nullptr;
  ASSERT_EQ(ObjectFromLresult(ticket, IID_IAccessible, 0, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, object);
  back->Release();
  EXPECT_EQ(ObjectFromLresult(ticket, IID_IAccessible, 0, reinterpret_cast<void**>(&back)), E_INVALIDARG);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(sys::pending_lresult_objects(), 0u);
  object->Release();
  CoUninitialize();
}

TEST_F(AccessibilityLayer, WindowsWithoutObjectsGetStandardOnes) {
  struct row {
    HWND window;
    LONG id;
    HRESULT hr;
    LONG role;
    const char16_t* name;
  } rows[] = {
      {hwnd, OBJID_WINDOW, S_OK, ROLE_SYSTEM_WINDOW, u"Layer"},
      {hwnd, OBJID_CLIENT, S_OK, ROLE_SYSTEM_CLIENT, u"Layer"},
      {GetDesktopWindow(), OBJID_CLIENT, S_OK, ROLE_SYSTEM_CLIENT, u"Desktop"},
      {reinterpret_cast<HWND>(uintptr_t(0x7777)), OBJID_CLIENT, E_FAIL, 0, nullptr},
  };
  for (const row& r : rows) {
    IAccessible* a = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(r.window, DWORD(r.id), IID_IAccessible, reinterpret_cast<void**>(&a)), r.hr);
    if (r.hr != S_OK) {
      EXPECT_EQ(a, nullptr);
      continue;
    }
    ASSERT_NE(a, nullptr);
    VARIANT role;
    ASSERT_EQ(a->get_accRole(self_id(), &role), S_OK);
    EXPECT_EQ(role.lVal, r.role);
    BSTR name = nullptr;
    ASSERT_EQ(a->get_accName(self_id(), &name), S_OK);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), r.name);
    SysFreeString(name);
    a->Release();
  }
  // The window's location is its rectangle.
  IAccessible* frame = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_WINDOW), IID_IAccessible, reinterpret_cast<void**>(&frame)), S_OK);
  LONG l, t, w, h;
  ASSERT_EQ(frame->accLocation(&l, &t, &w, &h, self_id()), S_OK);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  frame->Release();
  sys::fail_next("AccessibleObjectFromWindow", 0);
  EXPECT_EQ(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_WINDOW), IID_IAccessible, reinterpret_cast<void**>(&frame)),
            E_FAIL);
}

TEST_F(AccessibilityLayer, AutomationEventsAreLoggedWhileClientsListen) {
  EXPECT_FALSE(UiaClientsAreListening());
  IRawElementProviderSimple* host = nullptr;
  ASSERT_EQ(UiaHostProviderFromHwnd(hwnd, &host), S_OK);
  {
    sys::listen_for_automation listening;
    EXPECT_TRUE(UiaClientsAreListening());
    EXPECT_EQ(UiaRaiseAutomationEvent(host, UIA_MenuOpenedEventId), S_OK);
  }
  EXPECT_FALSE(UiaClientsAreListening());
  EXPECT_EQ(UiaRaiseAutomationEvent(nullptr, UIA_MenuOpenedEventId), E_INVALIDARG);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, -1001);
  auto log = sys::accessibility_events();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].automation);
  EXPECT_EQ(log[0].event, DWORD(UIA_MenuOpenedEventId));
  EXPECT_EQ(log[0].hwnd, hwnd);
  EXPECT_FALSE(log[1].automation);
  EXPECT_EQ(log[1].child_id, -1001);
  host->Release();
  IRawElementProviderSimple* none = nullptr;
  EXPECT_EQ(UiaHostProviderFromHwnd(reinterpret_cast<HWND>(uintptr_t(0x7777)), &none), E_INVALIDARG);
}

TEST_F(AccessibilityLayer, VariantsAndArraysStayInBounds) {
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 2), nullptr);  // only integers here
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 2);
  ASSERT_NE(a, nullptr);
  LONG value = 7, out = 0;
  for (LONG i : {-1L, 2L}) {
    EXPECT_EQ(SafeArrayPutElement(a, &i, &value), DISP_E_BADINDEX) << i;
    EXPECT_EQ(SafeArrayGetElement(a, &i, &out), DISP_E_BADINDEX) << i;
  }
  LONG last = 1;
  ASSERT_EQ(SafeArrayPutElement(a, &last, &value), S_OK);
  ASSERT_EQ(SafeArrayGetElement(a, &last, &out), S_OK);
  EXPECT_EQ(out, 7);
  LONG upper = 0;
  ASSERT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
  EXPECT_EQ(upper, 1);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = a;
  EXPECT_EQ(VariantClear(&v), S_OK);  // frees the array (the sanitizer sees a leak otherwise)
  EXPECT_EQ(v.vt, VT_EMPTY);
  sys::fail_next("SafeArrayCreateVector", 0);
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 2), nullptr);
}

TEST_F(AccessibilityLayer, MenusKeepTheirItemsAndRefuseBadInput) {
  HMENU bar = CreateMenu(), sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 41, u"Open"));
  ASSERT_TRUE(InsertMenuW(bar, 0, MF_BYPOSITION | MF_POPUP, UINT_PTR(sub), u"File"));
  ASSERT_TRUE(InsertMenuW(bar, 99, MF_BYPOSITION, 42, u"A rather long item text"));  // past the end: appended
  ASSERT_TRUE(InsertMenuW(bar, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));
  EXPECT_EQ(GetMenuItemID(bar, 2), 42u);
  EXPECT_EQ(GetSubMenu(bar, 0), sub);
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 1u);  // a submenu of one item
  // Texts are cut to the buffer, never beyond it.
  char16_t small[6];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_EQ(GetMenuStringW(bar, 42, small, 5, MF_BYCOMMAND), 4);
  EXPECT_EQ(std::u16string(small), u"A ra");
  EXPECT_EQ(small[5], u'#');
  EXPECT_EQ(GetMenuStringW(bar, 2, nullptr, 0, MF_BYPOSITION), 23);
  // Bad handles and positions.
  HMENU stale = reinterpret_cast<HMENU>(uintptr_t(0x12));
  EXPECT_FALSE(InsertMenuW(stale, 0, MF_BYPOSITION, 1, u"x"));
  EXPECT_EQ(GetMenuItemCount(stale), -1);
  EXPECT_FALSE(RemoveMenu(bar, 7, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(bar, 7, MF_BYPOSITION), UINT(-1));
  EXPECT_EQ(GetSubMenu(bar, -1), nullptr);
  // The window's bar: a chosen item posts WM_COMMAND with its id.
  ASSERT_TRUE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetMenu(hwnd), bar);
  EXPECT_TRUE(sys::choose_menu_item(hwnd, 41));
  EXPECT_FALSE(sys::choose_menu_item(hwnd, 43));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, 41u);
  // Destroying the bar destroys its submenus and takes it off the window.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  EXPECT_FALSE(sys::choose_menu_item(hwnd, 41));
}

}  // namespace
