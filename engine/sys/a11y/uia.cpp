/*
 * Turns providers into WM_GETOBJECT answers and raised automation events into entries of the
 * accessibility event log. A provider handed out becomes a ticket through sys::keep_for_lresult. A
 * raised event is traced to a window by asking its provider for a private host id, or failing that
 * to a node through the provider's runtime id. The listener count is separate from this path:
 * UiaClientsAreListening reads it, but raising an event does not.
 */
#include "sys/a11y/uia.h"

#include <atomic>

#include "sys/ole/com_object.h"
#include "sys/user/window.h"

namespace {

// A count and not a flag: with two listeners alive, the end of one leaves 1 and the answer stays
// true.
std::atomic<int> automation_listeners{0};

// A private id under which a window's host provider answers itself, so the event log can name
// the window.
inline constexpr IID IID_host_window_provider = {
    0x5A1C0E11, 0x7D2B, 0x4C6E, {0x9B, 0x41, 0x3E, 0x55, 0x0A, 0x17, 0x62, 0x90}};

class host_window_provider : public IRawElementProviderSimple {
  // Starts at 1, the reference that UiaHostProviderFromHwnd passes to its caller.
  std::atomic<ULONG> refs_{1};

 public:
  explicit host_window_provider(HWND hwnd) : hwnd(hwnd) {}
  virtual ~host_window_provider() = default;
  const HWND hwnd;

  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // Answering the private id marks the object as this class; the downcast in
    // UiaRaiseAutomationEvent rests on that.
    if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple || riid == IID_host_window_provider) {
      *out = static_cast<IRawElementProviderSimple*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // Copied first, because refs_ is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
  HRESULT WINAPI get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = ProviderOptions_ServerSideProvider;
    return S_OK;
  }
  HRESULT WINAPI GetPatternProvider(PATTERNID, IUnknown** provider) override {
    if (!provider) return E_POINTER;
    *provider = nullptr;
    return S_OK;
  }
  HRESULT WINAPI GetPropertyValue(PROPERTYID, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    return S_OK;
  }
  HRESULT WINAPI get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    if (!host) return E_POINTER;
    *host = nullptr;
    return S_OK;
  }
};

}  // namespace

LRESULT WINAPI UiaReturnRawElementProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* el) {
  if (!el) return 0;
  return sys::keep_for_lresult(el);
}

HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider) {
  if (!provider) return E_INVALIDARG;
  *provider = nullptr;
  // Tested at creation only; the provider keeps the bare handle and does not keep the window
  // alive.
  if (!IsWindow(hwnd)) return E_INVALIDARG;
  *provider = new host_window_provider(hwnd);
  return S_OK;
}

BOOL WINAPI UiaClientsAreListening() { return automation_listeners.load() > 0; }

HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
  if (!provider) return E_INVALIDARG;
  sys::accessibility_event e{true, DWORD(id), nullptr, 0, 0};
  IRawElementProviderSimple* host = nullptr;
  if (SUCCEEDED(provider->QueryInterface(IID_host_window_provider, reinterpret_cast<void**>(&host))) && host) {
    e.hwnd = static_cast<host_window_provider*>(host)->hwnd;
    host->Release();
  } else {
    IRawElementProviderFragment* fragment = nullptr;
    if (SUCCEEDED(provider->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment))) &&
        fragment) {
      SAFEARRAY* runtime = nullptr;
      if (SUCCEEDED(fragment->GetRuntimeId(&runtime)) && runtime) {
        // In a zero-based runtime id {UiaAppendRuntimeId, 42}, index 1 holds the 42 that becomes
        // child_id. An array without that index leaves child_id at 0.
        LONG at = 1, node = 0;
        if (SUCCEEDED(SafeArrayGetElement(runtime, &at, &node))) e.child_id = node;
        SafeArrayDestroy(runtime);
      }
      fragment->Release();
    }
  }
  // Reached even when neither a window nor a node was found; the entry then has a null hwnd and
  // child_id 0.
  sys::record_accessibility_event(e);
  return S_OK;
}

namespace sys {

listen_for_automation::listen_for_automation() { ++automation_listeners; }
listen_for_automation::~listen_for_automation() { --automation_listeners; }

}  // namespace sys
