// The UI Automation pattern providers an element provider hands out: LegacyIAccessible for every
// element, Value, Toggle, SelectionItem and Invoke by control type.
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/ports/control.h"
#include "platform/windows/accessible.h"
#include "view/host_view.h"

namespace html {

namespace {

// The shared part of the pattern providers: one interface, a count and the element.
template <typename I, const IID& iid>
class pattern_provider : public I {
  // Starts at one: that first reference belongs to whoever receives the new object, so
  // make_pattern_provider needs no AddRef.
  std::atomic<ULONG> refs_{1};

 protected:
  // Keeps the element alive for as long as a client holds the provider, which may be longer than
  // the element has a view.
  tool::handle<element> el_;
  // Asked anew in each call rather than stored, since the element can lose its view between two
  // calls of a client.
  view* current_view() const { return el_ ? el_->get_view() : nullptr; }

 public:
  explicit pattern_provider(element* el) : el_(el) {}
  // Virtual because Release deletes through this base, and selection_item_provider has a container
  // to release.
  virtual ~pattern_provider() = default;
  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // The count goes into a local because the member is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
};

// The length is passed explicitly, so a zero character inside the text does not cut it short. The
// caller owns the BSTR.
BSTR pattern_bstr(const tool::ustring& t) { return SysAllocStringLen(t().start, UINT(t().length)); }

// Only a host_view can look up element values. The cast gives null for another kind of view and
// for a null one, and both read as having no value.
bool read_element_value(element* el, view* v, tool::value& out) {
  auto* hv = dynamic_cast<host_view*>(v);
  return hv && hv->get_element_value(el, out);
}

// The same rule as for reading: without a host_view nothing is written and the answer is false.
bool write_element_value(element* el, view* v, const tool::value& val) {
  auto* hv = dynamic_cast<host_view*>(v);
  return hv && hv->set_element_value(el, val);
}

// The descriptive getters follow one pattern: check the out pointer, clear it, then fill it under
// the view's guard. S_FALSE with a null string tells the client that the element has nothing to
// say.
class legacy_iaccessible_provider : public pattern_provider<ILegacyIAccessibleProvider, IID_ILegacyIAccessibleProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT WINAPI Select(LONG) override { return S_FALSE; }
  HRESULT WINAPI DoDefaultAction() override { return S_FALSE; }
  HRESULT WINAPI SetValue(LPCWSTR) override { return S_FALSE; }
  HRESULT WINAPI GetIAccessible(IAccessible** out) override {
    if (!out) return E_POINTER;
    *out = make_accessible(el_.ptr());
    return S_OK;
  }
  HRESULT WINAPI get_ChildId(int* id) override {
    if (!id) return E_POINTER;
    *id = el_->uid;
    return S_OK;
  }
  HRESULT WINAPI get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    view* v = current_view();
    if (!v) return S_OK;
    view_general_guard g(v);
    tool::ustring text;
    // The title stands in both when there is no accessible name and when the name is empty.
    if (!el_->accessible_name(v, text) || text.is_empty()) text = el_->attributes.find(ATTR_TITLE);
    if (text.is_empty()) return S_FALSE;
    *name = pattern_bstr(text);
    return S_OK;
  }
  HRESULT WINAPI get_Value(BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    view* v = current_view();
    view_general_guard g(v);
    tool::ustring text;
    // Shares its text with value_provider, so both patterns report the same value and the same
    // mask for type 13.
    if (!uia_value_text(el_.ptr(), v, text)) return S_FALSE;
    *value = pattern_bstr(text);
    return S_OK;
  }
  HRESULT WINAPI get_Description(BSTR* description) override {
    if (!description) return E_POINTER;
    *description = nullptr;
    view* v = current_view();
    view_general_guard g(v);
    tool::ustring text;
    // Tried in order: the accessible description, alt, then title. The two attributes need no
    // view, so an element without one can still be described: with alt "Logo" the answer is
    // "Logo".
    if (!(v && el_->accessible_description(v, text) && !text.is_empty())) text = el_->attributes.find(ATTR_ALT);
    if (text.is_empty()) text = el_->attributes.find(ATTR_TITLE);
    if (text.is_empty()) return S_FALSE;
    *description = pattern_bstr(text);
    return S_OK;
  }
  HRESULT WINAPI get_Role(DWORD* role) override {
    if (!role) return E_POINTER;
    view* v = current_view();
    view_general_guard g(v);
    *role = DWORD(accessible_role(el_.ptr(), v, true));
    return S_OK;
  }
  HRESULT WINAPI get_State(DWORD* state) override {
    if (!state) return E_POINTER;
    *state = 0;
    view* v = current_view();
    // Without a view no state can be worked out, so the client gets 0 along with S_FALSE.
    if (!v) return S_FALSE;
    view_general_guard g(v);
    *state = DWORD(accessible_state(el_.ptr(), v, true));
    return S_OK;
  }
  HRESULT WINAPI get_Help(BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    return S_OK;
  }
  HRESULT WINAPI get_KeyboardShortcut(BSTR* shortcut) override {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    tool::ustring key = el_->attributes.find(tool::intern_symbol("accesskey"));
    if (key.is_empty()) return S_FALSE;
    *shortcut = pattern_bstr(key);
    return S_OK;
  }
  HRESULT WINAPI GetSelection(SAFEARRAY** selected) override {
    if (selected) *selected = nullptr;
    return S_FALSE;
  }
  HRESULT WINAPI get_DefaultAction(BSTR* action) override {
    if (action) *action = nullptr;
    return S_FALSE;
  }
};

class value_provider : public pattern_provider<IValueProvider, IID_IValueProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT WINAPI SetValue(LPCWSTR text) override {
    view* v = current_view();
    view_general_guard g(v);
    if (!v || !text) return S_OK;
    int type = el_->control_type_in(v);
    // uia_offers_value gives type 13 this pattern, but the text is not written to it; it can only
    // be read, and then as a mask.
    if (type == 0 || type == 13) return S_OK;
    write_element_value(el_.ptr(), v, tool::value(tool::ustring(text)));
    return S_OK;
  }
  HRESULT WINAPI get_Value(BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    view* v = current_view();
    view_general_guard g(v);
    tool::ustring text;
    if (!uia_value_text(el_.ptr(), v, text)) return S_FALSE;
    *value = pattern_bstr(text);
    return S_OK;
  }
  HRESULT WINAPI get_IsReadOnly(BOOL* read_only) override {
    if (!read_only) return E_POINTER;
    view_general_guard g(current_view());
    bool ro = false;
    // Read-only is inherited: the walk goes up from the element and stops at the first ancestor
    // with the flag, so a field inside a read-only form reports TRUE without carrying the flag
    // itself.
    for (element* e = el_.ptr(); e && !ro; e = e->parent_element()) ro = (e->state & state_bits::READ_ONLY) != 0;
    *read_only = ro ? TRUE : FALSE;
    return S_OK;
  }
};

// Maps an element's value to the three toggle states and back. Reading accepts booleans, integers
// and null, while writing stores a boolean only.
class toggle_proivder : public pattern_provider<IToggleProvider, IID_IToggleProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT WINAPI get_ToggleState(ToggleState* state) override {
    if (!state) return E_POINTER;
    *state = ToggleState_Off;
    view* v = current_view();
    if (!v) return S_FALSE;
    view_general_guard g(v);
    tool::value val;
    if (!read_element_value(el_.ptr(), v, val)) return S_FALSE;
    if (val.is_bool()) {
      *state = val.get_bool() ? ToggleState_On : ToggleState_Off;
    } else if (val.is_int()) {
      // 0 and numbers other than 1 and 2 keep the Off set at the top.
      int n = val.get_int();
      if (n == 1) *state = ToggleState_On;
      if (n == 2) *state = ToggleState_Indeterminate;
    } else if (val.is_null()) {
      *state = ToggleState_Indeterminate;  // a three-state box in its third state reads null
    } else if (val.is_undefined()) {
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT WINAPI Toggle() override {
    ToggleState now = ToggleState_Off;
    // An element whose value cannot be read, or is undefined, is left alone. The inner call has
    // released its own guard by the time the one below is taken.
    if (get_ToggleState(&now) != S_OK) return S_OK;
    view* v = current_view();
    view_general_guard g(v);
    // Only Off turns to true; On and Indeterminate both turn to false. A box that reads null
    // therefore goes to false, then true, then false, and does not come back to its third state
    // this way.
    write_element_value(el_.ptr(), v, tool::value(now == ToggleState_Off));
    return S_OK;
  }
};

class selection_item_provider : public pattern_provider<ISelectionItemProvider, IID_ISelectionItemProvider> {
  IRawElementProviderSimple* container_;  // counted

 public:
  // The container must not be null, as it is counted here without a test. The reference lasts
  // until the destructor.
  selection_item_provider(element* el, IRawElementProviderSimple* container) : pattern_provider(el), container_(container) {
    container_->AddRef();
  }
  ~selection_item_provider() override { container_->Release(); }
  HRESULT WINAPI Select() override { return S_OK; }
  HRESULT WINAPI AddToSelection() override { return S_OK; }
  HRESULT WINAPI RemoveFromSelection() override { return S_OK; }
  HRESULT WINAPI get_IsSelected(BOOL* selected) override {
    if (!selected) return E_POINTER;
    *selected = FALSE;
    view* v = current_view();
    if (!v) return S_FALSE;
    view_general_guard g(v);
    int type = el_->control_type_in(v);
    // The CHECKED bit is read for these two types alone; for others the answer stays FALSE with
    // S_FALSE.
    if (type != 6 && type != 7) return S_FALSE;
    *selected = (el_->state & state_bits::CHECKED) ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT WINAPI get_SelectionContainer(IRawElementProviderSimple** container) override {
    if (!container) return E_POINTER;
    *container = container_;
    // The client gets a reference of its own, apart from the one this object releases in its
    // destructor.
    container_->AddRef();
    return S_OK;
  }
};

class invoke_provider : public pattern_provider<IInvokeProvider, IID_IInvokeProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT WINAPI Invoke() override {
    view* v = current_view();
    if (!v) return S_FALSE;
    view_general_guard g(v);
    // The click method request (code 0): the controls that take method calls first, else focus.
    call_record click(0);
    // The handle keeps a control alive during its call, so its next can still be read if the call
    // takes it off the element. The first control that accepts the click ends the walk, and the
    // default action is then not run.
    for (tool::handle<ctl> c = el_->behaviors; c; c = tool::handle<ctl>(c->next))
      if (c->dispatch_call(v, el_.ptr(), click)) return S_OK;
    if (auto* hv = dynamic_cast<host_view*>(v)) hv->invoke_default_action(el_.ptr());
    return S_OK;
  }
};

}  // namespace

// Types 6 and 7 are in this list and in uia_offers_value, so type 6 offers Invoke, Value and
// Toggle together, and type 7 Invoke, Value and SelectionItem.
bool uia_offers_invoke(int type) {
  return type == 4 || type == 5 || type == 6 || type == 7 || type == 26 || type == 30;
}

bool uia_offers_value(int type) {
  switch (type) {
    case 2: case 3: case 6: case 7: case 11: case 12: case 13: case 15: case 16: case 17: return true;
    default: return false;
  }
}

bool uia_value_text(element* el, view* v, tool::ustring& out) {
  if (!v || !el) return false;
  int type = el->control_type_in(v);
  if (type == 0 || type == 5) return false;
  if (type == 13) {
    // The real value is not read at all, and the mask has a fixed length: three characters or
    // twenty both come out as eight asterisks, so the length is not given away either.
    out = tool::ustring(u"********");
    return true;
  }
  tool::value val;
  // Undefined means there is no value. Null does count as one and is turned into text like the
  // rest.
  if (!read_element_value(el, v, val) || val.is_undefined()) return false;
  out = tool::value_to_text(val);
  return true;
}

// Null means that the element does not support the pattern. A provider comes back with one
// reference, which the caller has to release.
IUnknown* make_pattern_provider(IRawElementProviderSimple* element_provider, element* el, PATTERNID pattern) {
  view* v = el ? el->get_view() : nullptr;
  int type = 0;
  {
    view_general_guard g(v);
    // Without a view the type is 0, which none of the type tests below accepts, so only
    // LegacyIAccessible remains on offer.
    type = v ? el->control_type_in(v) : 0;
  }
  switch (pattern) {
    case UIA_LegacyIAccessiblePatternId: return new legacy_iaccessible_provider(el);
    case UIA_InvokePatternId: return uia_offers_invoke(type) ? new invoke_provider(el) : nullptr;
    case UIA_ValuePatternId: return uia_offers_value(type) ? new value_provider(el) : nullptr;
    case UIA_SelectionItemPatternId: return type == 7 ? new selection_item_provider(el, element_provider) : nullptr;
    case UIA_TogglePatternId: return type == 6 ? new toggle_proivder(el) : nullptr;
    default: return nullptr;
  }
}

}  // namespace html
