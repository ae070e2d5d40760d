// The UI Automation root provider of a window and the element providers under it.
#include "base/func_proxy.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/ports/hit_testing.h"
#include "dom/tag_table.h"
#include "platform/windows/accessible.h"
#include "sys/kernel/error.h"
#include "sys/user/window.h"
#include "view/iwindow.h"

namespace html {

namespace {

// Looked up by name at run time, so a call is valid only after bind() has succeeded.
// get_HostRawElementProvider tests that first and answers E_FAIL when the export can't be had.
mswin::func_proxy<HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**)> uia_host_provider(u"uiautomationcore.dll",
                                                                                       "UiaHostProviderFromHwnd");

// The setters fill a VARIANT the caller has already passed through VariantInit; they don't clear
// an old value. VARIANT_TRUE is -1, not 1, so a C++ bool must not be stored in boolVal directly.
void set_uia_bool(VARIANT* v, bool on) {
  v->vt = VT_BOOL;
  v->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
}

void set_uia_i4(VARIANT* v, LONG n) {
  v->vt = VT_I4;
  v->lVal = n;
}

// Strings go out only when not empty.
void set_uia_text(VARIANT* v, const tool::ustring& t) {
  // Leaves the VARIANT as VT_EMPTY, which tells UI Automation that there is no value here, rather
  // than that the value is an empty string.
  if (t.is_empty()) return;
  v->vt = VT_BSTR;
  // The length is passed explicitly, so the slice needs no terminating zero. The BSTR belongs to
  // whoever receives the VARIANT and is freed by VariantClear.
  v->bstrVal = SysAllocStringLen(t().start, UINT(t().length));
}

// The offset between view coordinates and the screen coordinates UI Automation works in:
// get_BoundingRectangle adds it, ElementProviderFromPoint subtracts it. Without a view or window
// it is (0, 0), so boxes then pass through unshifted.
gool::point uia_client_origin(view* v) {
  iwindow* w = v ? v->window_of(nullptr) : nullptr;
  return w ? w->client_origin() : gool::point{0, 0};
}


class root_provider;

// Answers for one element. Two providers for the same element are different COM objects, so
// clients must tell elements apart by GetRuntimeId, not by pointer. The counted root pointer keeps
// the root provider alive as long as an element provider exists; the root holds none in return, so
// there is no reference cycle.
class element_provider : public IRawElementProviderSimple, public IRawElementProviderFragment {
  std::atomic<ULONG> refs_{1};
  tool::handle<element> el_;
  IRawElementProviderSimple* root_;  // counted

 public:
  // Both arguments must be non-null: root is dereferenced here and again in the destructor, and
  // the methods use el_ without testing it. The count starts at 1, and that reference is the
  // creator's.
  element_provider(IRawElementProviderSimple* root, element* el) : el_(el), root_(root) { root_->AddRef(); }
  virtual ~element_provider() { root_->Release(); }

  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // IUnknown must give the same pointer on every query, as COM compares identity by it. Each
    // base has its own vtable pointer, so the casts matter: `this` stored without one could be
    // read through the wrong table.
    if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple)
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (riid == IID_IRawElementProviderFragment)
      *out = static_cast<IRawElementProviderFragment*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // The count is kept in a local because refs_ is gone after the delete. The atomic decrement
    // lets just one thread see zero.
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }

  // IRawElementProviderSimple
  HRESULT WINAPI get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_ProviderOwnsSetFocus |
                               ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT WINAPI GetPatternProvider(PATTERNID pattern, IUnknown** provider) override {
    // An unsupported pattern is not an error: make_pattern_provider gives null and the call still
    // returns S_OK.
    if (!provider) return E_POINTER;
    *provider = make_pattern_provider(static_cast<IRawElementProviderSimple*>(this), el_.ptr(), pattern);
    return S_OK;
  }
  HRESULT WINAPI GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT WINAPI get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    // Only the window's root provider is tied to an HWND; an element inside it has no host of its
    // own.
    if (!host) return E_POINTER;
    *host = nullptr;
    return S_OK;
  }

  // IRawElementProviderFragment
  HRESULT WINAPI Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction == NavigateDirection_Parent) return root_->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(out));
    int msaa = 0;
    // The element's own walk takes MSAA direction codes, so the remaining UI Automation directions
    // are translated first. Parent has been dealt with above and has no code here.
    switch (direction) {
      case NavigateDirection_NextSibling: msaa = NAVDIR_NEXT; break;
      case NavigateDirection_PreviousSibling: msaa = NAVDIR_PREVIOUS; break;
      case NavigateDirection_FirstChild: msaa = NAVDIR_FIRSTCHILD; break;
      case NavigateDirection_LastChild: msaa = NAVDIR_LASTCHILD; break;
      default: return UIA_E_ELEMENTNOTAVAILABLE;
    }
    element* found = nullptr;
    {
      view_general_guard g(el_->get_view());
      found = el_->accessible_navigate(msaa);
    }
    if (!found) return UIA_E_ELEMENTNOTAVAILABLE;
    // The new provider starts with one reference and QueryInterface adds a second for the caller.
    // Releasing the first leaves the caller as sole owner, or destroys the object if the query
    // failed.
    IRawElementProviderSimple* made = make_element_provider(root_, found);
    HRESULT hr = made->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(out));
    made->Release();
    return hr;
  }
  HRESULT WINAPI GetRuntimeId(SAFEARRAY** id) override {
    if (!id) return E_POINTER;
    *id = SafeArrayCreateVector(VT_I4, 0, 2);
    if (!*id) return E_OUTOFMEMORY;
    LONG at = 0, first = UiaAppendRuntimeId, node_id = el_->uid;
    SafeArrayPutElement(*id, &at, &first);
    // SafeArrayPutElement takes the index by address, so the same variable is moved on to the
    // second slot.
    at = 1;
    SafeArrayPutElement(*id, &at, &node_id);
    return S_OK;
  }
  HRESULT WINAPI get_BoundingRectangle(UiaRect* rect) override {
    // Three outcomes: S_FALSE with a zero rectangle when the element has no view, S_OK with a zero
    // rectangle when it has no layout, and S_OK with the real box otherwise. IsOffscreen in
    // GetPropertyValue relies on this difference.
    if (!rect) return E_POINTER;
    *rect = {0, 0, 0, 0};
    view* v = el_->get_view();
    if (!v) return S_FALSE;
    view_general_guard g(v);
    if (el_->layout) {
      gool::rect box = el_->border_box(v, 4);
      // UiaRect wants position and size, not edges. With origin (100, 50) and a box of left 10,
      // top 5, right 110, bottom 25, the answer is left 110, top 55, width 100, height 20.
      gool::point origin = uia_client_origin(v);
      *rect = {double(origin.x + box.left), double(origin.y + box.top), double(box.right - box.left),
               double(box.bottom - box.top)};
    }
    return S_OK;
  }
  HRESULT WINAPI GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
    if (!roots) return E_POINTER;
    *roots = nullptr;
    return S_OK;
  }
  HRESULT WINAPI SetFocus() override { return S_OK; }
  HRESULT WINAPI get_FragmentRoot(IRawElementProviderFragmentRoot** root) override {
    if (!root) return E_POINTER;
    // The stored pointer is the root's simple interface; the query converts it and adds the
    // reference the caller receives.
    return root_->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(root));
  }
};

// Works under the view's lock from start to end. A property that is unknown, or has nothing to
// report, stays VT_EMPTY with S_OK, and UI Automation then uses its default. An element that has
// left its view answers UIA_E_ELEMENTNOTAVAILABLE.
HRESULT WINAPI element_provider::GetPropertyValue(PROPERTYID property, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  view* v = el_->get_view();
  if (!v) return UIA_E_ELEMENTNOTAVAILABLE;
  view_general_guard g(v);
  element* e = el_.ptr();
  // This is the engine's own control type number, which the pattern tests below use. It must not
  // be mixed up with the UIA_*ControlTypeId values that uia_control_type derives from it.
  int type = e->control_type_in(v);
  switch (property) {
    case UIA_ControlTypePropertyId: set_uia_i4(value, uia_control_type(e, v)); break;
    case UIA_NamePropertyId: {
      tool::ustring name;
      // The name is taken from the first source that gives text: the computed accessible name, the
      // title attribute, then the trimmed text of a sole text child. An element whose only child
      // is the text " Save " is named "Save"; with a second child it would get no name from its
      // text.
      if (!e->accessible_name(v, name) || name.is_empty()) name = e->attributes.find(ATTR_TITLE);
      if (name.is_empty() && e->children.length() == 1 && e->children[0]->is_text())
        name = tool::ustring(tool::trim(e->children[0]->chars()));
      set_uia_text(value, name);
      break;
    }
    case UIA_HasKeyboardFocusPropertyId: set_uia_bool(value, (e->state & state_bits::FOCUS) != 0); break;
    case UIA_IsKeyboardFocusablePropertyId:
      if (e->state & state_bits::FOCUSABLE) set_uia_bool(value, true);
      break;
    case UIA_IsEnabledPropertyId: set_uia_bool(value, !e->is_disabled()); break;
    case UIA_AutomationIdPropertyId: {
      // The id attribute wins; the name attribute stands in when id is missing or empty.
      tool::ustring id = e->attributes.find(ATTR_ID);
      set_uia_text(value, id.is_empty() ? e->attributes.find(ATTR_NAME) : id);
      break;
    }
    case UIA_ClassNamePropertyId: set_uia_text(value, e->attributes.find(ATTR_CLASS)); break;
    case UIA_HelpTextPropertyId: set_uia_text(value, e->attributes.find(ATTR_ALT)); break;
    case UIA_IsControlElementPropertyId:
    case UIA_IsContentElementPropertyId:
    case UIA_IsLegacyIAccessiblePatternAvailablePropertyId: set_uia_bool(value, true); break;
    case UIA_IsPasswordPropertyId:
      if (type == 13) set_uia_bool(value, true);
      break;
    case UIA_IsOffscreenPropertyId: {
      UiaRect r{};
      // Takes the view's lock a second time, which works because that mutex is recursive. An
      // element without layout has a zero rectangle and so counts as offscreen. S_FALSE leaves the
      // property unset.
      if (get_BoundingRectangle(&r) == S_OK) set_uia_bool(value, r.width <= 0 || r.height <= 0);
      break;
    }
    case UIA_IsInvokePatternAvailablePropertyId:
      if (uia_offers_invoke(type)) set_uia_bool(value, true);
      break;
    // Types 7 and 6 are the ones uia_control_type reports as radio button and check box, hence
    // selection item for the first and toggle for the second.
    case UIA_IsSelectionItemPatternAvailablePropertyId:
      if (type == 7) set_uia_bool(value, true);
      break;
    case UIA_IsTogglePatternAvailablePropertyId:
      if (type == 6) set_uia_bool(value, true);
      break;
    case UIA_IsValuePatternAvailablePropertyId: set_uia_bool(value, uia_offers_value(type)); break;
    case UIA_AriaRolePropertyId: set_uia_text(value, e->attributes.find(ATTR_ROLE)); break;
    case UIA_DescribedByPropertyId:
      set_uia_text(value, e->attributes.find(tool::intern_symbol("aria-describedby")));
      break;
    case UIA_LiveSettingPropertyId: set_uia_i4(value, e->accessible_live()); break;
    default: break;
  }
  return S_OK;
}

// Stands for the window itself and is the entry point for hit testing and focus queries. The
// document's root element appears as its one child, not as this object. Element providers made
// here count a reference to it, so it can outlive the client's own reference.
class root_provider : public IRawElementProviderSimple,
                      public IRawElementProviderFragment,
                      public IRawElementProviderFragmentRoot {
  std::atomic<ULONG> refs_{1};
  // May be null for a window without a document; the methods that need it test it first.
  tool::handle<element> root_;
  HWND hwnd_;

  IRawElementProviderSimple* simple() { return static_cast<IRawElementProviderSimple*>(this); }
  // A new element provider for the element, handed out as a fragment.
  HRESULT fragment_for(element* el, IRawElementProviderFragment** out) {
    // The element provider adds its own reference to this root. The query and release then leave
    // the caller holding the only reference to the new object, as in element_provider::Navigate.
    IRawElementProviderSimple* made = make_element_provider(simple(), el);
    HRESULT hr = made->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(out));
    made->Release();
    return hr;
  }

 public:
  root_provider(HWND hwnd, element* root) : root_(root), hwnd_(hwnd) {}
  virtual ~root_provider() = default;

  HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple)
      *out = simple();
    else if (riid == IID_IRawElementProviderFragment)
      *out = static_cast<IRawElementProviderFragment*>(this);
    else if (riid == IID_IRawElementProviderFragmentRoot)
      *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }

  HRESULT WINAPI get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT WINAPI GetPatternProvider(PATTERNID, IUnknown** provider) override {
    if (!provider) return E_POINTER;
    *provider = nullptr;
    return S_OK;
  }
  HRESULT WINAPI GetPropertyValue(PROPERTYID property, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    switch (property) {
      case UIA_ControlTypePropertyId: set_uia_i4(value, UIA_PaneControlTypeId); break;
      case UIA_NamePropertyId:
        if (root_) {
          view* v = root_->get_view();
          // The guard accepts a null view and then locks nothing, so the view can be tested
          // afterwards.
          view_general_guard g(v);
          tool::ustring name;
          if (v && root_->accessible_name(v, name)) set_uia_text(value, name);
        }
        break;
      case UIA_HasKeyboardFocusPropertyId:
      case UIA_IsControlElementPropertyId: set_uia_bool(value, true); break;
      case UIA_AutomationIdPropertyId: {
        // The automation id is the window title, cut to 255 characters by the buffer. A count of
        // zero means an empty title or a failed call, and the property stays unset in both cases.
        WCHAR text[256] = {};
        int n = GetWindowTextW(hwnd_, text, 256);
        if (n > 0) set_uia_text(value, tool::ustring(tool::wchars(text, size_t(n))));
        break;
      }
      case UIA_LiveSettingPropertyId: set_uia_i4(value, root_ ? root_->accessible_live() : 0); break;
      default: break;
    }
    return S_OK;
  }
  HRESULT WINAPI get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    if (!host) return E_POINTER;
    *host = nullptr;
    // The system's provider for the HWND supplies the window's standard properties and its place
    // in the desktop tree. bind() has to come before the call.
    if (!uia_host_provider.bind()) return E_FAIL;
    return uia_host_provider(hwnd_, host);
  }

  HRESULT WINAPI Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // First and last child are the same because the root element is the only child. Other
    // directions give null with S_OK, since the window's parent and siblings are found through the
    // host provider.
    if ((direction == NavigateDirection_FirstChild || direction == NavigateDirection_LastChild) && root_)
      return fragment_for(root_.ptr(), out);
    return S_OK;
  }
  HRESULT WINAPI GetRuntimeId(SAFEARRAY** id) override {
    // A null id is right for a root hosted in a window: UI Automation takes the id from the HWND.
    if (!id) return E_POINTER;
    *id = nullptr;
    return S_OK;
  }
  HRESULT WINAPI get_BoundingRectangle(UiaRect* rect) override {
    if (!rect) return E_POINTER;
    RECT r{};
    // This is the whole window with its frame, already in screen coordinates, so no client origin
    // is added. Edges become sizes: (100, 50, 900, 650) gives width 800 and height 600.
    // GetLastError has to be read before another API call can overwrite it.
    if (!GetWindowRect(hwnd_, &r)) return HRESULT_FROM_WIN32(GetLastError());
    *rect = {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
    return S_OK;
  }
  HRESULT WINAPI GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
    if (!roots) return E_POINTER;
    *roots = nullptr;
    return S_OK;
  }
  HRESULT WINAPI SetFocus() override { return S_OK; }
  HRESULT WINAPI get_FragmentRoot(IRawElementProviderFragmentRoot** root) override {
    if (!root) return E_POINTER;
    *root = nullptr;
    // A client can keep this provider after the window is destroyed, so the handle is checked
    // before the root offers itself.
    if (!IsWindow(hwnd_)) return UIA_E_ELEMENTNOTAVAILABLE;
    *root = static_cast<IRawElementProviderFragmentRoot*>(this);
    AddRef();
    return S_OK;
  }

  // Finds the element under a screen point. S_FALSE means no test could be made: no document, no
  // view, no hit tester installed, or an invisible root.
  HRESULT WINAPI ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!root_) return S_FALSE;
    view* v = root_->get_view();
    element* hit = nullptr;
    {
      view_general_guard g(v);
      hit_testing* ht = installed_hit_testing();
      if (!v || !ht || !root_->is_visible(v)) return S_FALSE;
      gool::point origin = uia_client_origin(v);
      gool::rect box = root_->border_box(v, 4);
      // The hit tester is given a point relative to the root's border box. With origin x 100 and
      // box left 10, screen x 330 becomes 220.
      hit = ht->element_at_point(v, root_.ptr(),
                                 {int32_t(x) - origin.x - box.left, int32_t(y) - origin.y - box.top});
    }
    // A hit on the root element is treated like no hit: null with S_OK, which leaves this provider
    // as the answer.
    if (hit && hit != root_.ptr()) return fragment_for(hit, out);
    return S_OK;
  }
  HRESULT WINAPI GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    view* v = root_ ? root_->get_view() : nullptr;
    element* focus = nullptr;
    {
      view_general_guard g(v);
      focus = v ? v->focus_element() : nullptr;
    }
    // Without a view or a focused element the answer is S_FALSE. Unlike in the point query, the
    // root element itself can be returned here.
    if (!focus) return S_FALSE;
    return fragment_for(focus, out);
  }
};

}  // namespace

// The first rule that matches decides, so the order matters: engine control type, href, list item
// in a menu control, role attribute, pop-up state, tag, then content. The element must not be
// null; without a view the result is 0. GetPropertyValue calls it with the view's lock held.
LONG uia_control_type(element* el, view* v) {
  if (!v) return 0;
  int type = el->control_type_in(v);
  switch (type) {
    case 2: case 3: case 11: case 12: case 13: return UIA_EditControlTypeId;
    case 5: return UIA_ButtonControlTypeId;
    case 6: return UIA_CheckBoxControlTypeId;
    case 7: return UIA_RadioButtonControlTypeId;
    case 8: case 9: return UIA_ListControlTypeId;
    case 10: return UIA_ComboBoxControlTypeId;
    case 14: return UIA_ProgressBarControlTypeId;
    case 15: return UIA_SliderControlTypeId;
    case 16: case 17: return UIA_TextControlTypeId;
    case 18: return UIA_ScrollBarControlTypeId;
    case 26: return UIA_HyperlinkControlTypeId;
    case 28: return UIA_MenuBarControlTypeId;
    case 29: return UIA_MenuControlTypeId;
    case 30: return UIA_MenuItemControlTypeId;
    case 31: case 32: return UIA_PaneControlTypeId;
    case 33: return UIA_ToolTipControlTypeId;
    default: break;
  }
  // Comes before the role table, so a link with role "option" is still reported as a hyperlink.
  if (el->attributes.exist(ATTR_HREF)) return UIA_HyperlinkControlTypeId;
  element* parent = el->parent_element();
  // Tests the parent's control type, so a list item counts as a menu item when its parent acts as
  // a menu, whatever the parent's tag. The tag test further down covers a plain menu element. The
  // document's root has no parent, hence the null check.
  if (el->tag == TAG_LI && parent && parent->control_type_in(v) == 29) return UIA_MenuItemControlTypeId;
  struct role_row {
    const char16_t* name;
    LONG type;
  };
  static const role_row roles[] = {
      {u"option", UIA_ListItemControlTypeId},  {u"statusbar", UIA_StatusBarControlTypeId},
      {u"toolbar", UIA_ToolBarControlTypeId},  {u"panel", UIA_PaneControlTypeId},
      {u"group", UIA_GroupControlTypeId},      {u"menu-item", UIA_MenuItemControlTypeId},
      {u"dialog", UIA_WindowControlTypeId},    {u"page-tab", UIA_TabItemControlTypeId},
      {u"page-tab-list", UIA_TabControlTypeId},
  };
  // A role in the table overrides the tag: a ul with role "group" is a group, not a list. A role
  // that isn't listed, such as "tab", doesn't end the search; the later rules still apply.
  tool::ustring role = el->attributes.find(ATTR_ROLE);
  if (!role.is_empty())
    for (const role_row& r : roles)
      if (role == r.name) return r.type;
  // Checked before the tag, so a ul currently shown as a pop-up is reported as a menu rather than
  // a list.
  if (el->state & state_bits::POPUP) return UIA_MenuControlTypeId;
  switch (el->tag) {
    case TAG_UL: case TAG_OL: case TAG_DL: return UIA_ListControlTypeId;
    case TAG_MENU: return UIA_MenuControlTypeId;
    case TAG_LI: return parent && parent->tag == TAG_MENU ? UIA_MenuItemControlTypeId : UIA_ListItemControlTypeId;
    case TAG_DD: case TAG_DT: case TAG_OPTION: return UIA_ListItemControlTypeId;
    case TAG_IMG: return UIA_ImageControlTypeId;
    case TAG_TABLE: case TAG_FIELDSET: case TAG_IFRAME: return UIA_PaneControlTypeId;
    case TAG_TBODY: case TAG_THEAD: case TAG_TFOOT: return UIA_TableControlTypeId;
    case TAG_TR: return UIA_GroupControlTypeId;
    case TAG_POPUP: return UIA_WindowControlTypeId;
    case TAG_TD: case TAG_TH: return UIA_TextControlTypeId;
    default: break;
  }
  // For tags without a rule, a sole text child makes a text control. An empty element or one with
  // mixed content is a pane.
  if (el->children.length() == 1 && el->children[0]->is_text()) return UIA_TextControlTypeId;
  return UIA_PaneControlTypeId;
}

// The caller owns the one reference. root may be null; the window handle is only stored, never
// closed here.
IRawElementProviderSimple* make_root_provider(HWND hwnd, element* root) { return new root_provider(hwnd, root); }

// Neither argument may be null. The provider takes its own reference to root, so the caller keeps
// and releases its own as before.
IRawElementProviderSimple* make_element_provider(IRawElementProviderSimple* root, element* el) {
  return new element_provider(root, el);
}

}  // namespace html
