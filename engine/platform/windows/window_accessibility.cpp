// The window's side of accessibility: WM_GETOBJECT answers and the notifications assistive
// clients get when the view sends behavior events or moves the focus.
#include "base/func_proxy.h"
#include "dom/tag_table.h"
#include "platform/windows/accessible.h"
#include "platform/windows/window.h"
#include "sys/ole/com.h"
#include "sys/user/win_event.h"

namespace mswin {

namespace {

// The UI Automation entry points are found in the DLL by name at run time, so callers test bind()
// before calling through a proxy. When one cannot be bound, the UI Automation path is skipped and
// MSAA still works.
func_proxy<LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*)> uia_return_provider(
    u"uiautomationcore.dll", "UiaReturnRawElementProvider");
func_proxy<HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**)> uia_window_host_provider(u"uiautomationcore.dll",
                                                                                     "UiaHostProviderFromHwnd");
func_proxy<BOOL(WINAPI*)()> uia_listening(u"uiautomationcore.dll", "UiaClientsAreListening");
func_proxy<HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID)> uia_raise(u"uiautomationcore.dll",
                                                                          "UiaRaiseAutomationEvent");

// The behavior event codes assistive clients hear of.
enum : uint32_t {
  NOTICE_SELECT_CHANGED = 2,
  NOTICE_SELECT_STATE = 5,
  NOTICE_EDIT_VALUE = 4,
  NOTICE_SELECT_SELECTED = 6,
  NOTICE_POPUP_SHOWN = 8,
  NOTICE_POPUP_HIDDEN = 9,
  NOTICE_FOCUS = 10,
  NOTICE_CONTENT_CHANGED = 21,
  NOTICE_VALUE_CHANGED = 23,
  NOTICE_LIVE_REGION = 28,
  NOTICE_LAYOUT_A = 144,
  NOTICE_LAYOUT_B = 145,
  NOTICE_CONTENT_LOADED = 152,
  // A flag bit added to a code, not a code of its own: 0x10017 is NOTICE_VALUE_CHANGED (23) with
  // the flag set.
  NOTICE_HANDLED = 0x10000,
};

bool automation_listening() { return uia_listening.bind() && uia_listening() != FALSE; }

}  // namespace

// *handled stays 0 until an answer exists, so a window without a view or root element falls back
// to the default procedure, even though its in-use mark is already set.
LRESULT window::on_get_object(WPARAM wparam, LPARAM lparam, int* handled) {
  *handled = 0;
  // Object ids are 32-bit and negative (OBJID_CLIENT is -4), so only the low half of lparam is
  // compared; a zero-extended value on 64-bit would not match otherwise.
  bool automation = html::ui_automation_enabled() && LONG(lparam) == UiaRootObjectId && uia_return_provider.bind();
  // Set ahead of the id test, so a request for another object id turns on the WinEvents too.
  if (!automation) msaa_in_use_ = 1;
  if (!automation && LONG(lparam) != OBJID_CLIENT) return 0;  // the default procedure's
  if (automation) uia_in_use_ = 1;
  html::element* root = view_ ? view_->root() : nullptr;
  if (!root) return 0;
  tool::handle<html::element> hold(root);
  html::view_general_guard g(root->get_view());
  if (automation) {
    IRawElementProviderSimple* provider = html::make_root_provider(hwnd_, root);
    LRESULT answer = uia_return_provider(hwnd_, wparam, lparam, provider);
    provider->Release();
    *handled = 1;
    return answer;
  }
  html::accessible* object = html::make_accessible(root);
  object->AddRef();
  LRESULT answer = LresultFromObject(IID_IAccessible, wparam, object);
  // LresultFromObject returns its error code in place of an answer. Only the "COM not initialised"
  // error is retried, once, after OLE is started on this thread; any other result goes back as it
  // is.
  if (answer == LRESULT(CO_E_NOTINITIALIZED)) {
    OleInitialize(nullptr);
    ole_initialized_here_ = true;
    answer = LresultFromObject(IID_IAccessible, wparam, object);
  }
  // Two releases: one for the AddRef above, one for the reference make_accessible returned.
  object->Release();
  object->Release();
  *handled = 1;
  return answer;
}

// Raises the event on the window's host provider, so clients learn that something in the window
// changed, not which element. Does nothing until on_get_object has set uia_in_use_ to 1; its
// initial 255 also counts as off.
void window::raise_window_automation_event(int event_id) {
  if (uia_in_use_ != 1 || !hwnd_ || !uia_window_host_provider.bind() || !uia_raise.bind()) return;
  if (!automation_listening()) return;
  IRawElementProviderSimple* host = nullptr;
  if (FAILED(uia_window_host_provider(hwnd_, &host)) || !host) return;
  uia_raise(host, event_id);
  host->Release();
}

void window::accessibility_notice(html::element* target, uint32_t code) {
  if (!target || !hwnd_) return;
  uint32_t bare = code & ~uint32_t(NOTICE_HANDLED);
  // The element's uid travels as the child id, relative to the window's client object.
  auto msaa = [&](DWORD event) {
    if (msaa_in_use_ == 1) NotifyWinEvent(event, hwnd_, OBJID_CLIENT, target->uid);
  };
  switch (bare) {
    case NOTICE_SELECT_CHANGED:
    case NOTICE_SELECT_STATE:
      raise_window_automation_event(UIA_Selection_InvalidatedEventId);
      msaa(EVENT_OBJECT_STATECHANGE);
      break;
    case NOTICE_VALUE_CHANGED:
      // A value change already handled is not announced: 0x10017 stops here, while plain 23 falls
      // through and is reported like an edit. NOTICE_EDIT_VALUE is reported with or without the
      // flag.
      if (code & NOTICE_HANDLED) break;
      [[fallthrough]];
    case NOTICE_EDIT_VALUE:
      msaa(EVENT_OBJECT_VALUECHANGE);
      raise_window_automation_event(UIA_Text_TextChangedEventId);
      break;
    case NOTICE_SELECT_SELECTED: raise_window_automation_event(UIA_SelectionItem_ElementSelectedEventId); break;
    case NOTICE_POPUP_SHOWN:
      raise_window_automation_event(UIA_MenuOpenedEventId);
      msaa(target->tag == html::TAG_MENU ? EVENT_SYSTEM_MENUPOPUPSTART : EVENT_OBJECT_SHOW);
      break;
    case NOTICE_POPUP_HIDDEN:
      raise_window_automation_event(UIA_MenuClosedEventId);
      msaa(target->tag == html::TAG_MENU ? EVENT_SYSTEM_MENUPOPUPEND : EVENT_OBJECT_HIDE);
      break;
    // Only the WinEvent is sent here; the UI Automation focus event comes from notify_focus.
    case NOTICE_FOCUS: msaa(EVENT_OBJECT_FOCUS); break;
    case NOTICE_CONTENT_CHANGED: raise_window_automation_event(UIA_StructureChangedEventId); break;
    case NOTICE_LIVE_REGION: {
      if (target->accessible_live() != 0) msaa(EVENT_OBJECT_LIVEREGIONCHANGED);
      // Repeats the tests of raise_window_automation_event because this event is raised on the
      // element's own provider, not on the window's host.
      if (uia_in_use_ != 1 || !uia_raise.bind() || !automation_listening()) break;
      html::element* root = view_ ? view_->root() : nullptr;
      IRawElementProviderSimple* root_provider = html::make_root_provider(hwnd_, root);
      IRawElementProviderSimple* provider = html::make_element_provider(root_provider, target);
      uia_raise(provider, UIA_LiveRegionChangedEventId);
      provider->Release();
      root_provider->Release();
      break;
    }
    case NOTICE_LAYOUT_A:
    case NOTICE_LAYOUT_B: raise_window_automation_event(UIA_LayoutInvalidatedEventId); break;
    case NOTICE_CONTENT_LOADED: raise_window_automation_event(UIA_AsyncContentLoadedEventId); break;
    default: break;
  }
}

// The UI Automation event goes out whatever el and flag are; the WinEvent needs both. The result
// tells whether MSAA is in use, not whether an event was sent.
bool window::notify_focus(html::element* el, bool flag) {
  raise_window_automation_event(UIA_AutomationFocusChangedEventId);
  if (msaa_in_use_ == 1 && el && flag && hwnd_) NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, el->uid);
  return msaa_in_use_ == 1;
}

}  // namespace mswin
