// The shell's virtual desktops as the system's clients reach them: the immersive shell made as a
// local server, its desktop manager and notification service, receivers told of each switch with
// the old and new desktops, and the errors of bad windows, cookies and switches.
#include <gtest/gtest.h>

#include <vector>

#include "sys/ole/com_object.h"
#include "sys/shell/virtual_desktops.h"
#include "sys/user/window.h"

namespace {

struct desktop_switch {
  GUID from, to;
};

// Counts its own references, so it is made with new and given up with Release, not delete. Only
// the change of the current desktop is recorded; the other notifications are accepted and dropped.
class switch_log : public sys::com_single<IVirtualDesktopNotification, IID_IVirtualDesktopNotification> {
 public:
  std::vector<desktop_switch> seen;
  HRESULT WINAPI VirtualDesktopCreated(IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyBegin(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyFailed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI ViewVirtualDesktopChanged(IUnknown*) override { return S_OK; }
  HRESULT WINAPI CurrentVirtualDesktopChanged(IVirtualDesktop* from, IVirtualDesktop* to) override {
    desktop_switch s{};
    // Keeps the identifiers rather than the desktop pointers, so the log needs no references to
    // desktops after the call returns.
    from->GetID(&s.from);
    to->GetID(&s.to);
    seen.push_back(s);
    return S_OK;
  }
};

class VirtualDesktops : public ::testing::Test {
 protected:
  void SetUp() override {
    // The desktops are state shared by the whole process, so each test starts from a reset and
    // TearDown resets them again for whatever runs next.
    sys::shell::reset_virtual_desktops();
    ASSERT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_LOCAL_SERVER, IID_IServiceProvider,
                               reinterpret_cast<void**>(shell.put())),
              S_OK);
    // The manager is asked for by its interface identifier in both places, while the notification
    // service below has a class identifier of its own.
    ASSERT_EQ(shell->QueryService(IID_IVirtualDesktopManager, IID_IVirtualDesktopManager,
                                  reinterpret_cast<void**>(manager.put())),
              S_OK);
    ASSERT_EQ(shell->QueryService(CLSID_VirtualDesktopNotificationService, IID_IVirtualDesktopNotificationService,
                                  reinterpret_cast<void**>(notices.put())),
              S_OK);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DesktopWindow";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, u"DesktopWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The window goes before its class, since a class with a live window cannot be unregistered.
    DestroyWindow(hwnd);
    UnregisterClassW(u"DesktopWindow", nullptr);
    sys::shell::reset_virtual_desktops();
  }
  // A failed query is reported but does not stop the test; the answer then stays at its initial
  // false.
  bool on_current(HWND h) {
    BOOL on = FALSE;
    EXPECT_EQ(manager->IsWindowOnCurrentVirtualDesktop(h, &on), S_OK);
    return on;
  }
  sys::com_ptr<IServiceProvider> shell;
  sys::com_ptr<IVirtualDesktopManager> manager;
  sys::com_ptr<IVirtualDesktopNotificationService> notices;
  // Null until SetUp gets as far as making the window; TearDown runs even when SetUp stops at a
  // failed assertion.
  HWND hwnd = nullptr;
};

TEST_F(VirtualDesktops, ReceiversHearEachSwitchOnceWithBothDesktops) {
  // The test owns the first reference and keeps it past Unregister, so the log can still be read
  // before the final Release.
  auto* log = new switch_log();
  DWORD cookie = 0;
  ASSERT_EQ(notices->Register(log, &cookie), S_OK);
  // Three desktops with number 0 current. Setting them up must not count as a switch, or the log
  // would hold more than one entry below.
  sys::shell::set_virtual_desktops(3, 0);
  sys::shell::switch_virtual_desktop(2);
  // The same desktop again and desktops that do not exist are no switches.
  for (int none : {2, 3, -1}) sys::shell::switch_virtual_desktop(none);
  // Fatal, because the next lines read the first entry.
  ASSERT_EQ(log->seen.size(), 1u);
  EXPECT_TRUE(log->seen[0].from == sys::shell::virtual_desktop_id(0));
  EXPECT_TRUE(log->seen[0].to == sys::shell::virtual_desktop_id(2));
  // Without distinct identifiers the two checks above could not tell the old desktop from the new
  // one.
  EXPECT_FALSE(sys::shell::virtual_desktop_id(0) == sys::shell::virtual_desktop_id(2));
  // Unregistered, the receiver hears nothing more; a cookie is good once.
  EXPECT_EQ(notices->Unregister(cookie), S_OK);
  EXPECT_EQ(notices->Unregister(cookie), E_INVALIDARG);
  // A real switch, from 2 to 1, which a receiver still registered would have logged.
  sys::shell::switch_virtual_desktop(1);
  EXPECT_EQ(log->seen.size(), 1u);
  log->Release();
}

TEST_F(VirtualDesktops, WindowsAreOnTheDesktopThatShowsThem) {
  sys::shell::set_virtual_desktops(2, 0);
  EXPECT_TRUE(on_current(hwnd));  // never placed: on every desktop
  // The window is tied to desktop 0 while that is current; the switch to 1 then leaves it behind
  // without touching the window itself.
  sys::shell::set_window_desktop(hwnd, 0);
  sys::shell::switch_virtual_desktop(1);
  EXPECT_FALSE(on_current(hwnd));
  GUID id{};
  EXPECT_EQ(manager->GetWindowDesktopId(hwnd, &id), S_OK);
  EXPECT_TRUE(id == sys::shell::virtual_desktop_id(0));
  // Moving the window to desktop 1, which is current by now, brings it back into view with no
  // further switch.
  EXPECT_EQ(manager->MoveWindowToDesktop(hwnd, sys::shell::virtual_desktop_id(1)), S_OK);
  EXPECT_TRUE(on_current(hwnd));
  // Only desktops 0 and 1 exist, so the identifier for 7 matches none of them.
  EXPECT_EQ(manager->MoveWindowToDesktop(hwnd, sys::shell::virtual_desktop_id(7)), E_INVALIDARG);
  BOOL on = FALSE;
  EXPECT_EQ(manager->IsWindowOnCurrentVirtualDesktop(reinterpret_cast<HWND>(uintptr_t(0x1234)), &on), E_INVALIDARG);
  // The window is valid here, so the null result pointer alone causes the error.
  EXPECT_EQ(manager->IsWindowOnCurrentVirtualDesktop(hwnd, nullptr), E_POINTER);
}

TEST(VirtualDesktopService, TheShellIsALocalServerOnly) {
  sys::com_ptr<IServiceProvider> shell;
  EXPECT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_INPROC_SERVER, IID_IServiceProvider,
                             reinterpret_cast<void**>(shell.put())),
            REGDB_E_CLASSNOTREG);
  // CLSCTX_ALL includes the local server, so the class refused above as an in-process server is
  // found this time.
  ASSERT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_ALL, IID_IServiceProvider,
                             reinterpret_cast<void**>(shell.put())),
            S_OK);
  void* other = nullptr;
  // An interface the object itself supports is still no service it offers, and the result pointer
  // must be null after the refusal.
  EXPECT_EQ(shell->QueryService(IID_IServiceProvider, IID_IServiceProvider, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
