/*
 * Exposes the element tree to assistive programs through IAccessible. An `accessible` wraps an
 * element and an `accessible_text_node` wraps a text, which is a leaf. Most calls on an element
 * take the view's guard, turn the child VARIANT into an element with resolve, and then ask that
 * element for the answer. Roles and states come from two shared functions that also serve a
 * second, "legacy" set of rules. Objects for parents, children and hits are made afresh on
 * request, and S_FALSE is the usual answer when there is nothing to report.
 */
#include "platform/windows/accessible.h"

#include "base/slice.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/ports/hit_testing.h"
#include "dom/tag_table.h"
#include "platform/windows/popup.h"
#include "platform/windows/window.h"
#include "sys/fail.h"
#include "sys/user/window.h"
#include "view/iwindow.h"

namespace html {

namespace {

std::atomic<bool> g_ui_automation{false};

// The string is a fresh system allocation that passes to the COM caller, who frees it with
// SysFreeString.
BSTR bstr_of(tool::wchars t) { return SysAllocStringLen(t.start, UINT(t.length)); }

bool is_i4(const VARIANT& v) { return v.vt == VT_I4; }

void set_i4(VARIANT* v, LONG n) {
  VariantInit(v);
  v->vt = VT_I4;
  v->lVal = n;
}

// Stores the pointer without AddRef, so the VARIANT takes over the reference the caller of this
// function held.
void set_dispatch(VARIANT* v, IDispatch* d) {
  VariantInit(v);
  v->vt = VT_DISPATCH;
  v->pdispVal = d;
}

tool::ustring trimmed_text(tool::wchars t) { return tool::ustring(tool::trim(t)); }

tool::ustring attribute_text(element* el, const char* name) {
  return el->attributes.find(tool::intern_symbol(name));
}

bool only_text_child(element* el) { return el->children.length() == 1 && el->children[0]->is_text(); }

// The accessible children: texts and exposed elements, or the list a control gives.
tool::array<tool::handle<node>> accessible_children(element* el) {
  tool::array<tool::handle<node>> out;
  el->get_accessible_children(out);
  return out;
}

// Control types whose parts are not separate objects.
bool childless_control(int type) {
  // Affects only the count reported by get_accChildCount; get_accChild and resolve still accept
  // child numbers for these types.
  switch (type) {
    case 2: case 3: case 5: case 6: case 7: case 11: case 13: case 39: return true;
    default: return false;
  }
}

// "role" attribute rows shared by the MSAA and legacy tables; 0 when none applies.
LONG role_by_attribute(const tool::ustring& role, bool legacy) {
  struct row {
    const char16_t* name;
    LONG role;
    bool legacy;
  };
  // Rows marked false apply only to the non-legacy rules: "window" gives a role there and 0 for a
  // legacy caller.
  static const row rows[] = {
      {u"option", ROLE_SYSTEM_LISTITEM, true},         {u"statusbar", ROLE_SYSTEM_STATUSBAR, true},
      {u"toolbar", ROLE_SYSTEM_TOOLBAR, true},         {u"panel", ROLE_SYSTEM_PANE, true},
      {u"group", ROLE_SYSTEM_GROUPING, true},          {u"menu-item", ROLE_SYSTEM_MENUITEM, true},
      {u"dialog", ROLE_SYSTEM_DIALOG, true},           {u"page-tab", ROLE_SYSTEM_PAGETAB, true},
      {u"page-tab-list", ROLE_SYSTEM_PAGETABLIST, true}, {u"window-caption", ROLE_SYSTEM_TITLEBAR, false},
      {u"window", ROLE_SYSTEM_WINDOW, false},
  };
  if (role.is_empty()) return 0;
  for (const row& r : rows)
    if ((r.legacy || !legacy) && role == r.name) return r.role;
  return 0;
}

// Zero means the type decides nothing, and accessible_role goes on to attributes and tags.
LONG role_by_control_type(int type) {
  switch (type) {
    case 2: case 3: case 11: case 12: case 13: case 16: case 17: return ROLE_SYSTEM_TEXT;
    case 5: return ROLE_SYSTEM_PUSHBUTTON;
    case 6: return ROLE_SYSTEM_CHECKBUTTON;
    case 7: return ROLE_SYSTEM_RADIOBUTTON;
    case 8: case 9: return ROLE_SYSTEM_LIST;
    case 10: return ROLE_SYSTEM_COMBOBOX;
    case 14: return ROLE_SYSTEM_PROGRESSBAR;
    case 15: return ROLE_SYSTEM_SLIDER;
    case 18: return ROLE_SYSTEM_SCROLLBAR;
    case 26: return ROLE_SYSTEM_LINK;
    case 28: return ROLE_SYSTEM_MENUBAR;
    case 29: return ROLE_SYSTEM_MENUPOPUP;
    case 30: return ROLE_SYSTEM_BUTTONDROPDOWN;
    case 31: case 32: return ROLE_SYSTEM_PANE;
    case 33: return ROLE_SYSTEM_TOOLTIP;
    default: return 0;
  }
}

// Type 29 is the one role_by_control_type reports as a popup menu.
bool parent_is_menu_control(element* el, view* v) {
  element* p = el->parent_element();
  return p && p->control_type_in(v) == 29;
}

// The keyboard shortcut as MSAA shows it: "^s" Ctrl+s, "_s" Shift+s, "!s" as written, "s" Alt+s.
tool::ustring shortcut_text(const tool::ustring& key) {
  tool::wchars k = key();
  if (k.length && k[0] == u'^') return tool::ustring(u"Ctrl+") + k.sub(1);
  if (k.length && k[0] == u'_') return tool::ustring(u"Shift+") + k.sub(1);
  if (k.length && k[0] == u'!') return key;
  return tool::ustring(u"Alt+") + k;
}

bool is_visible_element(element* el, view* v) { return v && el->is_visible(v); }

// Without a window the origin is 0,0, so boxes stay in view coordinates.
gool::point client_origin_of(view* v) {
  iwindow* w = v ? v->window_of(nullptr) : nullptr;
  return w ? w->client_origin() : gool::point{0, 0};
}

}  // namespace

// ---- process switch and helpers ------------------------------------------------------------------

void set_ui_automation_enabled(bool on) { g_ui_automation = on; }
bool ui_automation_enabled() { return g_ui_automation; }

// Null when there is no view, or when its window is not an mswin::window.
HWND view_window_handle(view* v) {
  auto* w = dynamic_cast<mswin::window*>(v ? v->window_of(nullptr) : nullptr);
  return w ? w->hwnd() : nullptr;
}

// Only popups of kind 4 that belong to exactly this element count.
HWND element_own_window(element* el, view* v) {
  auto* w = dynamic_cast<mswin::window*>(v ? v->window_of(nullptr) : nullptr);
  if (!w || !el) return nullptr;
  for (const tool::handle<mswin::popup>& p : w->popups())
    if (p->kind() == 4 && p->element() == el) return p->hwnd();
  return nullptr;
}

// The first rule that matches wins, from the most specific to the most general: own window,
// control type, link, menu item, "role" attribute, popup state, tag, content. An element with an
// href therefore stays a link even with role="toolbar", while role="toolbar" on a UL overrides the
// list role.
LONG accessible_role(element* el, view* v, bool legacy) {
  if (!v) return 0;
  if (!legacy && element_own_window(el, v)) return ROLE_SYSTEM_WINDOW;
  int type = el->control_type_in(v);
  if (LONG r = role_by_control_type(type)) return r;
  if (el->attributes.exist(ATTR_HREF)) return ROLE_SYSTEM_LINK;
  if (el->tag == TAG_LI && parent_is_menu_control(el, v)) return ROLE_SYSTEM_MENUITEM;
  if (LONG r = role_by_attribute(el->attributes.find(ATTR_ROLE), legacy)) return r;
  if (el->state & state_bits::POPUP) return ROLE_SYSTEM_MENUPOPUP;
  element* parent = el->parent_element();
  switch (el->tag) {
    case TAG_UL: case TAG_OL: case TAG_DL: return ROLE_SYSTEM_LIST;
    case TAG_MENU: return ROLE_SYSTEM_MENUPOPUP;
    case TAG_LI: return parent && parent->tag == TAG_MENU ? ROLE_SYSTEM_MENUITEM : ROLE_SYSTEM_LISTITEM;
    case TAG_DD: case TAG_DT: case TAG_OPTION: return ROLE_SYSTEM_LISTITEM;
    case TAG_IMG: return ROLE_SYSTEM_GRAPHIC;
    // The outermost document is the client area; one nested under a parent is a pane. Legacy
    // callers skip both this and the body case and get the static text or pane answer at the end.
    case TAG_HTML:
      if (legacy) break;
      return parent ? ROLE_SYSTEM_PANE : ROLE_SYSTEM_CLIENT;
    case TAG_BODY:
      if (legacy) break;
      return ROLE_SYSTEM_PANE;
    case TAG_TABLE: case TAG_FIELDSET: case TAG_IFRAME: return ROLE_SYSTEM_PANE;
    case TAG_TD: case TAG_TH: return ROLE_SYSTEM_CELL;
    case TAG_TBODY: case TAG_THEAD: case TAG_TFOOT: return ROLE_SYSTEM_TABLE;
    case TAG_TR: return ROLE_SYSTEM_ROW;
    case TAG_POPUP: return ROLE_SYSTEM_DIALOG;
    default: break;
  }
  // Reached only when no earlier rule applied: an element whose single child is a text is reported
  // as text itself.
  if (only_text_child(el)) return ROLE_SYSTEM_STATICTEXT;
  return legacy ? ROLE_SYSTEM_PANE : ROLE_SYSTEM_GROUPING;
}

LONG accessible_state(element* el, view* v, bool legacy) {
  uint64_t st = el->state;
  // `st` is a local copy, so additions made for accessibility do not reach the element's real
  // state.
  if (!legacy) el->get_accessible_state(v, st);
  struct row {
    uint64_t bit;
    DWORD msaa;
  };
  // Each set bit adds its flags, and several may add up. A checked, focused element gives CHECKED
  // | FOCUSED, and SELECTED as well under the legacy rules.
  const row rows[] = {
      {state_bits::LINK, STATE_SYSTEM_LINKED},
      {state_bits::ACTIVE, STATE_SYSTEM_PRESSED},
      {state_bits::FOCUS, STATE_SYSTEM_FOCUSED},
      {state_bits::VISITED, STATE_SYSTEM_TRAVERSED},
      {state_bits::CURRENT, STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED},
      {state_bits::CHECKED, legacy ? (STATE_SYSTEM_CHECKED | STATE_SYSTEM_SELECTED) : STATE_SYSTEM_CHECKED},
      {state_bits::READ_ONLY, STATE_SYSTEM_READONLY},
      {state_bits::EXPANDED, STATE_SYSTEM_EXPANDED},
      {state_bits::COLLAPSED, STATE_SYSTEM_COLLAPSED},
  };
  DWORD bits = 0;
  for (const row& r : rows)
    if (st & r.bit) bits |= r.msaa;
  if (el->is_disabled()) bits |= STATE_SYSTEM_UNAVAILABLE;
  if (v && el->is_focusable(v)) bits |= STATE_SYSTEM_FOCUSABLE;
  // No view counts as not visible, so such an element is both invisible and off screen.
  if (!is_visible_element(el, v)) bits |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  if (!legacy) {
    // Type 10 is the combo box of role_by_control_type.
    if (el->control_type_in(v) == 10) bits |= STATE_SYSTEM_HASPOPUP;
    int live = el->accessible_live();
    if (live == 1) bits |= STATE_SYSTEM_ALERT_MEDIUM;
    if (live == 2) bits |= STATE_SYSTEM_ALERT_HIGH;
  }
  return LONG(bits);
}

// ---- IUnknown and IDispatch ----------------------------------------------------------------------

HRESULT WINAPI accessible_base::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
  // The reference added here belongs to the caller.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG WINAPI accessible_base::Release() {
  // The count is kept in a local because refs_ no longer exists after the delete.
  ULONG n = --refs_;
  if (!n) delete this;
  return n;
}

// With no type information and no names to look up, clients have to call the IAccessible methods
// directly rather than by name.
HRESULT WINAPI accessible_base::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT WINAPI accessible_base::GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID* ids) {
  if (ids) *ids = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// Two calls for one element give two objects, so comparing pointers does not tell whether they
// stand for the same element.
accessible* make_accessible(element* el) { return new accessible(el); }

// ---- html::accessible ----------------------------------------------------------------------------

HRESULT accessible::resolve(const VARIANT& child, element*& out) {
  // Child numbers have three ranges: 0 is this element, 1 to n are its accessible children in
  // order, and values below -1000 are unique ids searched for under it. -5 is invalid, and so is 4
  // when there are three children. The callers take the view's guard first, since `out` is a bare
  // pointer that holds no reference.
  out = nullptr;
  if (!is_i4(child) || !el_) return E_INVALIDARG;
  LONG id = child.lVal;
  if (id == CHILDID_SELF) {
    out = el_.ptr();
    return S_OK;
  }
  if (id < -1000) {
    out = el_->find_by_uid(id);
    return out ? S_OK : S_FALSE;
  }
  if (id < 0) return E_INVALIDARG;
  tool::array<tool::handle<node>> kids = accessible_children(el_.ptr());
  if (int64_t(id) > int64_t(kids.length())) return E_INVALIDARG;
  // A child that is a text has no element, so the answer is S_FALSE with `out` null; texts are
  // reached as objects through get_accChild.
  out = as_element(kids[size_t(id) - 1].ptr());
  return out ? S_OK : S_FALSE;
}

HRESULT WINAPI accessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  // A view is needed to find the parent, since ui_parent is asked per view.
  view* v = el_ ? el_->get_view() : nullptr;
  if (!v) return S_FALSE;
  HWND hwnd = nullptr;
  {
    view_general_guard g(v);
    if (element* up = el_->ui_parent(v)) {
      *parent = make_accessible(up);
      return S_OK;
    }
    // Only a document or popup without a parent goes on to the desktop; any other element without
    // one ends in S_FALSE.
    if (el_->is_document() || el_->is_popup()) hwnd = view_window_handle(v);
  }
  // The root's parent is the desktop's client object, asked for outside the view's lock.
  if (hwnd && IsWindow(hwnd))
    return AccessibleObjectFromWindow(GetDesktopWindow(), DWORD(OBJID_CLIENT), IID_IAccessible,
                                      reinterpret_cast<void**>(parent));
  return S_FALSE;
}

HRESULT WINAPI accessible::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  view* v = el_ ? el_->get_view() : nullptr;
  if (!v) return S_FALSE;
  view_general_guard g(v);
  // A childless control still answers S_OK, with the count of 0 set above.
  if (!childless_control(el_->control_type_in(v))) *count = LONG(accessible_children(el_.ptr()).length());
  return S_OK;
}

HRESULT WINAPI accessible::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!is_i4(child) || !el_) return E_INVALIDARG;
  view* v = el_->get_view();
  if (!v) return S_FALSE;
  // The handle keeps the node alive after the guard's block ends, while the object for it is being
  // made.
  tool::handle<node> found;
  {
    view_general_guard g(v);
    LONG id = child.lVal;
    if (id == CHILDID_SELF) {
      found = el_.ptr();
    } else if (id < -1000) {
      // Uses the same numbering as resolve, but looks for nodes rather than elements, so a text
      // can be the result.
      found = el_->find_node_by_uid(id);
      if (!found) return S_FALSE;
    } else if (id > 0) {
      tool::array<tool::handle<node>> kids = accessible_children(el_.ptr());
      if (int64_t(id) > int64_t(kids.length())) return E_INVALIDARG;
      found = kids[size_t(id) - 1];
    } else {
      return E_INVALIDARG;
    }
  }
  element* e = as_element(found.ptr());
  if (HWND own = e ? element_own_window(e, v) : nullptr) {
    // A child native window answers for itself; its failure is the answer.
    HRESULT hr = AccessibleObjectFromWindow(own, DWORD(OBJID_WINDOW), IID_IAccessible, reinterpret_cast<void**>(out));
    if (FAILED(hr)) *out = nullptr;
    return hr;
  }
  if (e)
    *out = make_accessible(e);
  else if (found->is_text())
    *out = new accessible_text_node(static_cast<text*>(found.ptr()));
  return S_OK;
}

HRESULT WINAPI accessible::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  tool::ustring text;
  // The element's own accessible name comes first and the title is the fallback. An empty text is
  // reported as no name.
  if (!(v && e->accessible_name(v, text) && !text.is_empty())) text = e->attributes.find(ATTR_TITLE);
  if (text.is_empty()) return S_FALSE;
  *name = bstr_of(text());
  return S_OK;
}

HRESULT WINAPI accessible::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  int type = e->control_type_in(v);
  tool::ustring text;
  // Elements that are not controls (type 0) and push buttons (type 5) report no value.
  if (type == 0 || type == 5 || !e->get_accessible_value(v, text)) return S_FALSE;
  *value = bstr_of(text());
  return S_OK;
}

HRESULT WINAPI accessible::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  tool::ustring text;
  // Falls back to alt, then title. If the element computes neither text itself, alt "Logo" with
  // title "Home" gives the name "Home" and the description "Logo".
  if (!(v && e->accessible_description(v, text) && !text.is_empty())) text = e->attributes.find(ATTR_ALT);
  if (text.is_empty()) text = e->attributes.find(ATTR_TITLE);
  if (text.is_empty()) return S_FALSE;
  *description = bstr_of(text());
  return S_OK;
}

HRESULT WINAPI accessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  // The VARIANT is made empty before anything can fail, so the caller can clear it after an error
  // too.
  VariantInit(role);
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  set_i4(role, accessible_role(e, v, false));
  return S_OK;
}

HRESULT WINAPI accessible::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  if (!v) return S_FALSE;
  set_i4(state, accessible_state(e, v, false));
  return S_OK;
}

// There are no help texts; the child argument is checked only for its type, not for whether such a
// child exists.
HRESULT WINAPI accessible::get_accHelp(VARIANT child, BSTR* help) {
  if (help) *help = nullptr;
  return is_i4(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT WINAPI accessible::get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return is_i4(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT WINAPI accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  element* e = nullptr;
  view_general_guard g(el_ ? el_->get_view() : nullptr);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  // The raw accesskey is turned into readable form by shortcut_text.
  tool::ustring key = attribute_text(e, "accesskey");
  if (key.is_empty()) return S_FALSE;
  *shortcut = bstr_of(shortcut_text(key)());
  return S_OK;
}

HRESULT WINAPI accessible::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  view* v = el_ ? el_->get_view() : nullptr;
  if (!v) return S_FALSE;
  view_general_guard g(v);
  element* focus = v->focus_element();
  if (!focus) return S_FALSE;
  // Focus is reported only if it lies on this element or below it, found by climbing the ui_parent
  // chain from the focused element.
  bool contains = false;
  for (element* p = focus; p && !contains; p = p->ui_parent(v)) contains = p == el_.ptr();
  if (!contains) return S_FALSE;
  // The focused element may name another element as its focus item, and that one is reported. When
  // it is this very element the answer must be CHILDID_SELF instead of a new object.
  element* item = focus->get_focus_item(v);
  if (!item) return S_FALSE;
  if (item == el_.ptr())
    set_i4(child, CHILDID_SELF);
  else
    set_dispatch(child, make_accessible(item));
  return S_OK;
}

// Selection is not offered through this interface; neither are accSelect and a name for the
// default action, though accDoDefaultAction does work.
HRESULT WINAPI accessible::get_accSelection(VARIANT* children) {
  if (children) VariantInit(children);
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT WINAPI accessible::get_accDefaultAction(VARIANT, BSTR* action) {
  if (action) *action = nullptr;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT WINAPI accessible::accSelect(LONG, VARIANT) { return DISP_E_MEMBERNOTFOUND; }

HRESULT WINAPI accessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  // An element without layout has no box to report, and the four zeros set above remain.
  if (!v || !e->layout) return S_FALSE;
  gool::rect box = e->border_box(v, 4);
  // The box is moved from view to screen coordinates. With the origin at 100,200 and a box from
  // 10,20 to 60,50 the answer is left 110, top 220, width 50, height 30.
  gool::point origin = client_origin_of(v);
  *left = origin.x + box.left;
  *top = origin.y + box.top;
  *width = box.right - box.left;
  *height = box.bottom - box.top;
  return S_OK;
}

HRESULT WINAPI accessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  element* e = nullptr;
  view_general_guard g(el_ ? el_->get_view() : nullptr);
  HRESULT hr = resolve(start, e);
  if (hr != S_OK) return hr;
  // The direction goes to the element unchanged, so the element decides which directions it
  // supports.
  element* found = e->accessible_navigate(int(direction));
  if (!found) return S_FALSE;
  set_dispatch(end, make_accessible(found));
  return S_OK;
}

HRESULT WINAPI accessible::accHitTest(LONG x, LONG y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  view* v = el_ ? el_->get_view() : nullptr;
  if (!v) return S_FALSE;
  view_general_guard g(v);
  hit_testing* ht = installed_hit_testing();
  if (!ht || !is_visible_element(el_.ptr(), v)) return S_FALSE;
  gool::point origin = client_origin_of(v);
  gool::rect box = el_->border_box(v, 4);
  // The point arrives in screen coordinates and is made relative to this element's border box:
  // 130,250 with origin 100,200 and box corner 10,20 becomes 20,30.
  element* hit = ht->element_at_point(v, el_.ptr(), {x - origin.x - box.left, y - origin.y - box.top});
  element* result = hit;
  // Climbs from the deepest hit to the nearest control, so a click on a label inside a button
  // reports the button. Control types 31 and 32 are plain panes: they end the climb, but the
  // deepest element stays the answer, as it does when no control is found.
  for (element* p = hit; p; p = p->parent_element()) {
    int type = p->control_type_in(v);
    if (!type) continue;
    if (type != 31 && type != 32) result = p;
    break;
  }
  // This element is answered as CHILDID_SELF, and another one as an object of its own.
  if (result && result != el_.ptr())
    set_dispatch(child, make_accessible(result));
  else
    set_i4(child, CHILDID_SELF);
  return S_OK;
}

HRESULT WINAPI accessible::accDoDefaultAction(VARIANT child) {
  element* e = nullptr;
  view* v = el_ ? el_->get_view() : nullptr;
  view_general_guard g(v);
  HRESULT hr = resolve(child, e);
  if (hr != S_OK) return hr;
  if (!v) return S_FALSE;
  // S_FALSE tells the caller that the element did not carry out an action.
  return e->accessible_do_default_action(v) ? S_OK : S_FALSE;
}

// ---- html::accessible_text_node ------------------------------------------------------------------

HRESULT WINAPI accessible_text_node::get_accParent(IDispatch** parent) {
  // The parent is the element that holds the text in the tree, whereas `accessible` climbs by
  // ui_parent.
  if (!parent) return E_POINTER;
  *parent = nullptr;
  element* p = node_ ? node_->parent_element() : nullptr;
  if (!p) return S_FALSE;
  *parent = make_accessible(p);
  return S_OK;
}

HRESULT WINAPI accessible_text_node::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

// A text is a leaf: even CHILDID_SELF gives no object, and only the type of the argument decides
// between the two answers.
HRESULT WINAPI accessible_text_node::get_accChild(VARIANT child, IDispatch** out) {
  if (out) *out = nullptr;
  return is_i4(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT WINAPI accessible_text_node::get_accName(VARIANT, BSTR* name) {
  // The text itself serves as the name, without the white space around it. The child argument is
  // not looked at.
  if (!name) return E_POINTER;
  *name = bstr_of(trimmed_text(node_->chars())());
  return S_OK;
}

HRESULT WINAPI accessible_text_node::get_accValue(VARIANT, BSTR* value) {
  if (value) *value = nullptr;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accDescription(VARIANT, BSTR* description) {
  if (description) *description = nullptr;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  // Any integer child gets the same role, while get_accState and accLocation insist on
  // CHILDID_SELF.
  if (!is_i4(child)) return E_INVALIDARG;
  set_i4(role, ROLE_SYSTEM_STATICTEXT);
  return S_OK;
}

HRESULT WINAPI accessible_text_node::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  if (!is_i4(child) || child.lVal != CHILDID_SELF) return S_FALSE;
  // A text has no state flags of its own; focus and visibility are reported by the element around
  // it.
  set_i4(state, 0);
  return S_OK;
}

HRESULT WINAPI accessible_text_node::get_accHelp(VARIANT, BSTR* help) {
  if (help) *help = nullptr;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  if (shortcut) *shortcut = nullptr;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accFocus(VARIANT* child) {
  if (child) VariantInit(child);
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accSelection(VARIANT* children) {
  if (children) VariantInit(children);
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::get_accDefaultAction(VARIANT, BSTR* action) {
  if (action) *action = nullptr;
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                                 VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (!is_i4(child) || child.lVal != CHILDID_SELF) return S_FALSE;
  element* p = node_ ? node_->parent_element() : nullptr;
  view* v = p ? p->get_view() : nullptr;
  // Hidden parents and parents without layout give S_FALSE with the four zeros.
  if (!v || !p->is_visible(v) || !p->layout) return S_FALSE;
  // Text has no box of its own here: the parent's content box holds it.
  gool::rect box = p->content_box(v, 4);
  // Same shift to screen coordinates as in accessible::accLocation. All texts within one parent
  // therefore report the same rectangle.
  gool::point origin = client_origin_of(v);
  *left = origin.x + box.left;
  *top = origin.y + box.top;
  *width = box.right - box.left;
  *height = box.bottom - box.top;
  return S_OK;
}

HRESULT WINAPI accessible_text_node::accNavigate(LONG, VARIANT, VARIANT* end) {
  if (end) VariantInit(end);
  return S_FALSE;
}

HRESULT WINAPI accessible_text_node::accHitTest(LONG, LONG, VARIANT* child) {
  if (!child) return E_POINTER;
  // The point is not compared with any box, because a text has no parts to tell apart.
  set_i4(child, CHILDID_SELF);
  return S_OK;
}

}  // namespace html
