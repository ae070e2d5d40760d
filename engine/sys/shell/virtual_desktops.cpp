/*
 * Keeps a process-wide model of numbered desktops and serves it through COM objects. The immersive
 * shell hands out a manager, which answers from the window table, and a notification service,
 * which edits the receiver list. These objects hold no state of their own, so a cookie from one
 * service object can be given back through another. A switch changes the current number under the
 * lock, then calls the receivers after releasing it.
 */
#include "sys/shell/virtual_desktops.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "sys/ole/com_object.h"
#include "sys/user/window.h"

namespace {

struct desktop_state {
  int count = 1, current = 0;
  // A window that is missing here or has a negative number shows on every desktop.
  std::map<HWND, int> windows;
  std::vector<std::pair<DWORD, IVirtualDesktopNotification*>> receivers;  // each holds a reference
  // Starts at 1, so the first cookies handed out differ from zero.
  DWORD next_cookie = 1;
};

std::recursive_mutex& desktops_lock() {
  static std::recursive_mutex m;
  return m;
}

// Never destroyed: receivers may still be registered when the process ends.
desktop_state& desktops() {
  static auto* s = new desktop_state();
  return *s;
}

class virtual_desktop : public sys::com_single<IVirtualDesktop, IID_IVirtualDesktop> {
 public:
  explicit virtual_desktop(int index) : index_(index) {}
  HRESULT WINAPI IsViewVisible(IUnknown*, BOOL* visible) override {
    if (!visible) return E_POINTER;
    *visible = FALSE;
    return S_OK;
  }
  HRESULT WINAPI GetID(GUID* id) override {
    if (!id) return E_POINTER;
    *id = sys::shell::virtual_desktop_id(index_);
    return S_OK;
  }

 private:
  int index_;
};

class desktop_manager : public sys::com_single<IVirtualDesktopManager, IID_IVirtualDesktopManager> {
 public:
  HRESULT WINAPI IsWindowOnCurrentVirtualDesktop(HWND window, BOOL* on_current) override {
    if (!on_current) return E_POINTER;
    if (!IsWindow(window)) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    auto it = desktops().windows.find(window);
    *on_current = it == desktops().windows.end() || it->second < 0 || it->second == desktops().current;
    return S_OK;
  }
  HRESULT WINAPI GetWindowDesktopId(HWND window, GUID* desktop) override {
    if (!desktop) return E_POINTER;
    if (!IsWindow(window)) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    auto it = desktops().windows.find(window);
    // A window on every desktop has no number of its own, so it reports the current desktop's id,
    // and the answer changes with each switch.
    int index = it == desktops().windows.end() || it->second < 0 ? desktops().current : it->second;
    *desktop = sys::shell::virtual_desktop_id(index);
    return S_OK;
  }
  HRESULT WINAPI MoveWindowToDesktop(HWND window, const GUID& desktop) override {
    if (!IsWindow(window)) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    // Ids are matched by building the id of each existing desktop, so the id of a desktop beyond
    // the count is refused and the window stays where it was.
    for (int i = 0; i < desktops().count; ++i)
      if (sys::shell::virtual_desktop_id(i) == desktop) {
        desktops().windows[window] = i;
        return S_OK;
      }
    return E_INVALIDARG;
  }
};

class notification_service
    : public sys::com_single<IVirtualDesktopNotificationService, IID_IVirtualDesktopNotificationService> {
 public:
  HRESULT WINAPI Register(IVirtualDesktopNotification* receiver, DWORD* cookie) override {
    if (!receiver || !cookie) return E_POINTER;
    // The list's own reference, given back by Unregister or by reset_virtual_desktops.
    receiver->AddRef();
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    *cookie = desktops().next_cookie++;
    desktops().receivers.emplace_back(*cookie, receiver);
    return S_OK;
  }
  HRESULT WINAPI Unregister(DWORD cookie) override {
    // The entry leaves the list under the lock, but Release waits until after it, because it may
    // run the receiver's destructor.
    IVirtualDesktopNotification* gone = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(desktops_lock());
      auto& r = desktops().receivers;
      auto it = std::find_if(r.begin(), r.end(), [cookie](const auto& e) { return e.first == cookie; });
      if (it == r.end()) return E_INVALIDARG;
      gone = it->second;
      r.erase(it);
    }
    gone->Release();
    return S_OK;
  }
};

class immersive_shell : public sys::com_single<IServiceProvider, IID_IServiceProvider> {
 public:
  HRESULT WINAPI QueryService(const GUID& service, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (service == IID_IVirtualDesktopManager) return sys::hand_out(new desktop_manager(), iid, object);
    if (service == CLSID_VirtualDesktopNotificationService)
      return sys::hand_out(new notification_service(), iid, object);
    return E_NOINTERFACE;
  }
};

}  // namespace

namespace sys::shell {

HRESULT create_immersive_shell(REFIID iid, void** object) { return hand_out(new immersive_shell(), iid, object); }

GUID virtual_desktop_id(int index) {
  // The last two bytes carry the low 16 bits of the index, high byte first: desktop 258 ends in 1,
  // 2.
  return GUID{0x4D455348, 0x4B53, 0x5444, {0x80, 0x00, 0, 0, 0, 0, uint8_t(index >> 8), uint8_t(index)}};
}

void set_virtual_desktops(int count, int current) {
  {
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    // Stored before the switch, which checks its index against the count. Going from one desktop
    // to (4, 2) would otherwise be refused. At least one desktop always remains.
    desktops().count = std::max(1, count);
  }
  switch_virtual_desktop(current);
}

void switch_virtual_desktop(int index) {
  std::vector<IVirtualDesktopNotification*> receivers;
  int old;
  {
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    desktop_state& s = desktops();
    // An index out of range or equal to the current one changes nothing and notifies nobody.
    if (index < 0 || index >= s.count || index == s.current) return;
    old = s.current;
    s.current = index;
    for (auto& [cookie, r] : s.receivers) {
      // The extra reference keeps a receiver alive if it is unregistered between leaving the lock
      // and its call below.
      r->AddRef();
      receivers.push_back(r);
    }
  }
  // Runs without the lock on a snapshot, so a receiver may register or unregister during its call
  // without disturbing this loop. One removed meanwhile can still get this last notification.
  for (IVirtualDesktopNotification* r : receivers) {
    auto* from = new virtual_desktop(old);
    auto* to = new virtual_desktop(index);
    r->CurrentVirtualDesktopChanged(from, to);
    // Drops the creating reference, so a receiver that keeps a desktop object beyond the call
    // needs its own.
    from->Release();
    to->Release();
    r->Release();
  }
}

int current_virtual_desktop() {
  std::lock_guard<std::recursive_mutex> g(desktops_lock());
  return desktops().current;
}

// Stores the number as given and notifies no receiver.
void set_window_desktop(HWND window, int index) {
  std::lock_guard<std::recursive_mutex> g(desktops_lock());
  desktops().windows[window] = index;
}

void reset_virtual_desktops() {
  std::vector<IVirtualDesktopNotification*> receivers;
  {
    std::lock_guard<std::recursive_mutex> g(desktops_lock());
    // Takes over the list's references without adding any. The assignment below discards the raw
    // pointers without releasing them, so they must be saved first and released once the lock is
    // gone. Cookies start again at 1 afterwards, so old ones must not be used.
    for (auto& [cookie, r] : desktops().receivers) receivers.push_back(r);
    desktops() = desktop_state();
  }
  for (IVirtualDesktopNotification* r : receivers) r->Release();
}

}  // namespace sys::shell
