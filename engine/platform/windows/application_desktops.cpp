// Virtual desktops: the shell's desktop manager answers whether a window is on the current desktop,
// and its notices of a switch become each live view's "spacechange".
#include "platform/windows/application.h"
#include "sys/ole/com_object.h"
#include "sys/ole/task_memory.h"
#include "view/host_view.h"

namespace mswin {

namespace {

// Answers every notice; a switch of the current desktop reaches the live views, newest first.
class desktop_notice_receiver
    : public sys::com_single<IVirtualDesktopNotification, IID_IVirtualDesktopNotification> {
 public:
  HRESULT WINAPI VirtualDesktopCreated(IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyBegin(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyFailed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI VirtualDesktopDestroyed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT WINAPI ViewVirtualDesktopChanged(IUnknown*) override { return S_OK; }
  HRESULT WINAPI CurrentVirtualDesktopChanged(IVirtualDesktop*, IVirtualDesktop*) override {
    // Works through a local list of handles, so the loop does not walk the registry itself while
    // the handlers run.
    tool::array<tool::handle<html::host_view>> views = html::host_view::registered_views();
    for (int i = views.length() - 1; i >= 0; --i) {
      // Keeps the view alive until its handler returns, even if the handler drops other references
      // to it.
      tool::handle<html::host_view> hold = views[i];
      if (html::iwindow* w = hold->native_window()) w->on_space_change();
    }
    return S_OK;
  }
};

}  // namespace

// Both queries below call this first, so the shell is contacted on the first question rather than
// at startup. After a failure the next question tries again.
bool application::acquire_desktop_manager() {
  if (desktop_manager_) return true;
  sys::com_ptr<IServiceProvider> shell;
  // The shell object lives in another process, hence the local server context. A success code with
  // a null pointer is treated as failure too.
  if (FAILED(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_LOCAL_SERVER, IID_IServiceProvider,
                              reinterpret_cast<void**>(shell.put()))) ||
      !shell)
    return false;
  shell->QueryService(IID_IVirtualDesktopManager, IID_IVirtualDesktopManager,
                      reinterpret_cast<void**>(desktop_manager_.put()));
  // The notices are optional: without them the manager still answers questions, and the views
  // merely hear nothing of a desktop switch.
  if (SUCCEEDED(shell->QueryService(CLSID_VirtualDesktopNotificationService, IID_IVirtualDesktopNotificationService,
                                    reinterpret_cast<void**>(desktop_notices_.put()))) &&
      desktop_notices_) {
    auto* receiver = new desktop_notice_receiver();
    // Zero tells the destructor that there is nothing to unregister.
    if (FAILED(desktop_notices_->Register(receiver, &desktop_cookie_))) desktop_cookie_ = 0;
    // Gives up the reference held here; after a successful Register the service keeps the receiver
    // alive with its own.
    receiver->Release();
  }
  return bool(desktop_manager_);
}

int application::is_on_current_desktop(HWND hwnd) {
  if (!acquire_desktop_manager()) return 255;
  BOOL on = FALSE;
  if (FAILED(desktop_manager_->IsWindowOnCurrentVirtualDesktop(hwnd, &on))) return 255;
  return on ? 1 : 0;
}

tool::value application::desktop_id(HWND hwnd) {
  GUID id{};
  LPOLESTR text = nullptr;
  // The tests run in order, and text is set only by the last one, so the early return has nothing
  // to free.
  if (!acquire_desktop_manager() || FAILED(desktop_manager_->GetWindowDesktopId(hwnd, &id)) ||
      FAILED(StringFromCLSID(id, &text)))
    return tool::value();
  // The braced form has a fixed length: 32 hexadecimal digits, 4 hyphens and 2 braces make 38
  // units.
  tool::value out(tool::ustring(tool::wchars(reinterpret_cast<const char16_t*>(text), 38)));
  CoTaskMemFree(text);
  return out;
}

}  // namespace mswin
