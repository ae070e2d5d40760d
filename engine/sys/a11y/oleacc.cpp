/*
 * Finds the accessible object for a window or its client area. AccessibleObjectFromWindow asks the
 * window with WM_GETOBJECT; the window answers with a ticket from LresultFromObject, which
 * ObjectFromLresult trades back for the object. A window that gives no object of its own gets a
 * standard one that reports its title, role, visibility and place and has no children. Objects
 * waiting between the two calls sit in one table guarded by a mutex.
 */
#include "sys/a11y/oleacc.h"

#include <map>
#include <mutex>
#include <string>

#include "sys/a11y/uia.h"
#include "sys/fail.h"
#include "sys/ole/com.h"
#include "sys/ole/com_object.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/window.h"

namespace {

std::mutex& lresult_table_lock() {
  static std::mutex m;
  return m;
}

// Each entry owns one reference to its object, added by keep_for_lresult and given up by
// ObjectFromLresult.
std::map<LRESULT, IUnknown*>& lresult_table() {
  static std::map<LRESULT, IUnknown*> t;
  return t;
}

bool is_accessible_target(REFIID riid) { return riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible; }

// The object for a window that has none of its own: the window (its frame) or its client area.
class standard_window_accessible : public IAccessible {
  // Starts at 1 for whoever creates the object.
  std::atomic<ULONG> refs_{1};
  HWND hwnd_;
  LONG object_id_;

  // With no children, the object itself is the only child id that can be asked about.
  bool self(const VARIANT& v) const { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }
  bool is_desktop() const { return hwnd_ == GetDesktopWindow(); }

 public:
  standard_window_accessible(HWND hwnd, LONG object_id) : hwnd_(hwnd), object_id_(object_id) {}
  virtual ~standard_window_accessible() = default;

  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (!is_accessible_target(riid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IAccessible*>(this);
    // The reference belongs to the caller, who must release it.
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // Kept in a local because the member is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
  HRESULT WINAPI GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT WINAPI GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID* ids) override {
    if (ids) *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT WINAPI Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT WINAPI get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // The desktop ends the chain. Going up from a client area leads to its own window, then to the
    // parent window's client area, and so on until here.
    if (is_desktop()) return S_FALSE;
    // The client area's parent is its window; a top-level window's is the desktop.
    if (object_id_ == OBJID_CLIENT)
      return AccessibleObjectFromWindow(hwnd_, DWORD(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent));
    // The parent is asked through the public call, so a window with an object of its own answers
    // with that one.
    HWND up = GetAncestor(hwnd_, GA_PARENT);
    return AccessibleObjectFromWindow(up ? up : GetDesktopWindow(), DWORD(OBJID_CLIENT), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
  }
  HRESULT WINAPI get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT WINAPI get_accChild(VARIANT, IDispatch** out) override {
    // No child exists, so every id is refused.
    if (out) *out = nullptr;
    return E_INVALIDARG;
  }
  HRESULT WINAPI get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!self(child)) return E_INVALIDARG;
    if (is_desktop()) {
      *name = SysAllocString(u"Desktop");
      return S_OK;
    }
    WCHAR text[256] = {};
    // The buffer holds at most 255 characters and the terminator; a longer title is cut. A window
    // without a title has no name, reported as S_FALSE with a null string.
    int n = GetWindowTextW(hwnd_, text, 256);
    if (n <= 0) return S_FALSE;
    *name = SysAllocStringLen(text, UINT(n));
    return S_OK;
  }
  HRESULT WINAPI get_accValue(VARIANT, BSTR* value) override {
    // Properties a plain window lacks answer S_FALSE and clear the output, so callers never read a
    // stale pointer.
    if (value) *value = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI get_accDescription(VARIANT, BSTR* d) override {
    if (d) *d = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (!self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = object_id_ == OBJID_WINDOW ? ROLE_SYSTEM_WINDOW : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT WINAPI get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!self(child)) return E_INVALIDARG;
    state->vt = VT_I4;
    // The desktop counts as visible without being asked. A visible window has no state bits at
    // all, neither focus nor enabling being reported.
    state->lVal = (is_desktop() || IsWindowVisible(hwnd_)) ? 0 : LONG(STATE_SYSTEM_INVISIBLE);
    return S_OK;
  }
  HRESULT WINAPI get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT WINAPI get_accKeyboardShortcut(VARIANT, BSTR* s) override {
    if (s) *s = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI get_accFocus(VARIANT* child) override {
    if (child) VariantInit(child);
    return S_FALSE;
  }
  HRESULT WINAPI get_accSelection(VARIANT* children) override {
    if (children) VariantInit(children);
    return S_FALSE;
  }
  HRESULT WINAPI get_accDefaultAction(VARIANT, BSTR* a) override {
    if (a) *a = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI accSelect(LONG, VARIANT) override { return S_FALSE; }
  HRESULT WINAPI accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (!self(child)) return E_INVALIDARG;
    RECT r{};
    if (is_desktop()) {
      r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else if (object_id_ == OBJID_CLIENT) {
      // A client rectangle starts at 0,0, so its right and bottom are the width and height. A 300
      // by 200 area whose origin is at 50,80 on the screen becomes 50,80,350,280, and the
      // subtraction below gives back 300 and 200.
      if (!GetClientRect(hwnd_, &r)) return S_FALSE;
      POINT o{0, 0};
      ClientToScreen(hwnd_, &o);
      r = {o.x, o.y, o.x + r.right, o.y + r.bottom};
    } else if (!GetWindowRect(hwnd_, &r)) {
      return S_FALSE;
    }
    *left = r.left, *top = r.top, *width = r.right - r.left, *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT WINAPI accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return S_FALSE;
  }
  HRESULT WINAPI accHitTest(LONG, LONG, VARIANT* child) override {
    // The answer is the object itself for any point; the coordinates are not compared with its
    // bounds.
    if (!child) return E_POINTER;
    VariantInit(child);
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT WINAPI accDoDefaultAction(VARIANT) override { return S_FALSE; }
  HRESULT WINAPI put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT WINAPI put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
};

}  // namespace

LRESULT WINAPI LresultFromObject(REFIID, WPARAM, IUnknown* object) {
  // Errors are negative and tickets positive, so one return value carries both and the receiver
  // tells them apart by sign.
  if (!object) return E_INVALIDARG;
  if (!sys::com_initialized()) return CO_E_NOTINITIALIZED;
  return sys::keep_for_lresult(object);
}

LRESULT sys::keep_for_lresult(IUnknown* object) {
  // Shared by all threads, so it is changed only after the lock below is taken.
  static LRESULT next = 0;
  std::lock_guard<std::mutex> g(lresult_table_lock());
  LRESULT ticket = ++next;
  if (ticket <= 0) ticket = next = 1;  // wrapped: tickets stay positive
  // Keeps the object alive after the window procedure has returned and until the ticket is traded
  // in.
  object->AddRef();
  lresult_table()[ticket] = object;
  return ticket;
}

HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IUnknown* kept = nullptr;
  {
    std::lock_guard<std::mutex> g(lresult_table_lock());
    auto it = lresult_table().find(result);
    if (it == lresult_table().end()) return E_INVALIDARG;
    kept = it->second;
    // A ticket works once; a second try finds no entry and gets E_INVALIDARG.
    lresult_table().erase(it);
  }
  // Called with the lock released, since this runs the object's own code. If that code came back
  // to the table, the mutex, which is not recursive, would block.
  HRESULT hr = kept->QueryInterface(riid, object);
  // Gives up the table's reference. The caller's own came from QueryInterface; if that failed, the
  // object may be destroyed here.
  kept->Release();
  return hr;
}

HRESULT WINAPI CreateStdAccessibleObject(HWND hwnd, LONG object_id, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The desktop is accepted without the IsWindow test, as in AccessibleObjectFromWindow.
  if (hwnd != GetDesktopWindow() && !IsWindow(hwnd)) return E_INVALIDARG;
  if (object_id != OBJID_WINDOW && object_id != OBJID_CLIENT) return E_INVALIDARG;
  return sys::hand_out(new standard_window_accessible(hwnd, object_id), riid, object);
}

HRESULT WINAPI AccessibleObjectFromWindow(HWND hwnd, DWORD object_id, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (sys::injected_failure("AccessibleObjectFromWindow")) return E_FAIL;
  if (hwnd != GetDesktopWindow()) {
    if (!IsWindow(hwnd)) return E_FAIL;
    // The cast through LONG keeps the sign: OBJID_CLIENT, 0xFFFFFFFC, arrives as -4 in a 64-bit
    // LPARAM too.
    LRESULT answer = SendMessageW(hwnd, WM_GETOBJECT, 0, LPARAM(LONG(object_id)));
    if (answer > 0) return ObjectFromLresult(answer, riid, 0, object);
    // A zero answer or E_NOTIMPL means that the window offers no object, so the standard one is
    // made below; other errors go back to the caller.
    if (answer < 0 && HRESULT(answer) != E_NOTIMPL) return HRESULT(answer);
  }
  return CreateStdAccessibleObject(hwnd, LONG(object_id), riid, object);
}

namespace sys {

size_t pending_lresult_objects() {
  // Counts the tickets handed out but not yet traded in.
  std::lock_guard<std::mutex> g(lresult_table_lock());
  return lresult_table().size();
}

}  // namespace sys
