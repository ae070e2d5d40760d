// What assistive clients see of a window's document: MSAA objects for elements and text nodes
// (html::accessible, html::accessible_text_node), made afresh for every answer, and the UI
// Automation providers: one root provider per request for the window, element providers under it,
// and the pattern providers an element provider hands out. None holds a copy of the document:
// every call looks at the live element under its view's general lock.
#pragma once

#include <atomic>
#include <mutex>

#include "dom/element.h"
#include "dom/text.h"
#include "sys/a11y/oleacc.h"
#include "sys/a11y/uia.h"

namespace html {

// Holds a view's general lock for a scope (nothing for a view without one).
class view_general_guard {
  std::unique_lock<std::recursive_mutex> lock_;

 public:
  explicit view_general_guard(view* v) {
    if (std::recursive_mutex* m = v ? v->general_lock() : nullptr) lock_ = std::unique_lock<std::recursive_mutex>(*m);
  }
};

// IUnknown and IDispatch of the MSAA objects; the IAccessible operations are the derived classes'.
class accessible_base : public IAccessible {
  std::atomic<ULONG> refs_{1};

 public:
  virtual ~accessible_base() = default;
  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override;
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override;
  HRESULT WINAPI GetTypeInfoCount(UINT* count) override;
  HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT WINAPI GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID* ids) override;
  HRESULT WINAPI Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

class accessible : public accessible_base {
 public:
  explicit accessible(element* el) : el_(el) {}
  element* target() const { return el_.ptr(); }

  HRESULT WINAPI get_accParent(IDispatch** parent) override;
  HRESULT WINAPI get_accChildCount(LONG* count) override;
  HRESULT WINAPI get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT WINAPI get_accName(VARIANT child, BSTR* name) override;
  HRESULT WINAPI get_accValue(VARIANT child, BSTR* value) override;
  HRESULT WINAPI get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT WINAPI get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT WINAPI get_accState(VARIANT child, VARIANT* state) override;
  HRESULT WINAPI get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT WINAPI get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
  HRESULT WINAPI get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT WINAPI get_accFocus(VARIANT* child) override;
  HRESULT WINAPI get_accSelection(VARIANT* children) override;
  HRESULT WINAPI get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT WINAPI accSelect(LONG flags, VARIANT child) override;
  HRESULT WINAPI accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT WINAPI accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT WINAPI accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT WINAPI accDoDefaultAction(VARIANT child) override;
  HRESULT WINAPI put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT WINAPI put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

 private:
  // The element a child id names (S_OK), S_FALSE for a stale id or a text child, E_INVALIDARG.
  HRESULT resolve(const VARIANT& child, element*& out);
  tool::handle<element> el_;
};

class accessible_text_node : public accessible_base {
 public:
  explicit accessible_text_node(text* t) : node_(t) {}

  HRESULT WINAPI get_accParent(IDispatch** parent) override;
  HRESULT WINAPI get_accChildCount(LONG* count) override;
  HRESULT WINAPI get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT WINAPI get_accName(VARIANT child, BSTR* name) override;
  HRESULT WINAPI get_accValue(VARIANT, BSTR* value) override;
  HRESULT WINAPI get_accDescription(VARIANT, BSTR* description) override;
  HRESULT WINAPI get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT WINAPI get_accState(VARIANT child, VARIANT* state) override;
  HRESULT WINAPI get_accHelp(VARIANT, BSTR* help) override;
  HRESULT WINAPI get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override;
  HRESULT WINAPI get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override;
  HRESULT WINAPI get_accFocus(VARIANT* child) override;
  HRESULT WINAPI get_accSelection(VARIANT* children) override;
  HRESULT WINAPI get_accDefaultAction(VARIANT, BSTR* action) override;
  HRESULT WINAPI accSelect(LONG, VARIANT) override { return S_FALSE; }
  HRESULT WINAPI accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT WINAPI accNavigate(LONG, VARIANT, VARIANT* end) override;
  HRESULT WINAPI accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT WINAPI accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT WINAPI put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT WINAPI put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

 private:
  tool::handle<text> node_;
};

// A new object (count 1) for the element, which may be null.
accessible* make_accessible(element* el);

// The MSAA role of an element; `legacy` gives the UI Automation legacy pattern's variant.
LONG accessible_role(element* el, view* v, bool legacy);
// The MSAA state bits of an element: from its control-adjusted state word (`legacy`: its own
// state word, no pop-up or alert bits).
LONG accessible_state(element* el, view* v, bool legacy);
// The UI Automation control type of an element.
LONG uia_control_type(element* el, view* v);
// The UI Automation value text: none (false) without a view, for control types 0 and 5; eight
// asterisks for a password.
bool uia_value_text(element* el, view* v, tool::ustring& out);
// Which control types the Invoke and Value patterns serve.
bool uia_offers_invoke(int type);
bool uia_offers_value(int type);
// The native window of an element that owns one (a windowed element's child window); null else.
HWND element_own_window(element* el, view* v);
// The view's window handle; null when it has none.
HWND view_window_handle(view* v);

// UI Automation providers (accessible_uia.cpp).
IRawElementProviderSimple* make_root_provider(HWND hwnd, element* root);
IRawElementProviderSimple* make_element_provider(IRawElementProviderSimple* root, element* el);
// A pattern provider of the element provider's element, null when the pattern is not offered
// (uia_patterns.cpp).
IUnknown* make_pattern_provider(IRawElementProviderSimple* element_provider, element* el, PATTERNID pattern);

// The host's UI Automation switch (engine option 17); off by default.
void set_ui_automation_enabled(bool on);
bool ui_automation_enabled();

}  // namespace html
