// What assistive clients see of a window's document: MSAA objects fetched through WM_GETOBJECT as
// clients fetch them, UI Automation providers once the host switches them on, and the events the
// window raises into the layer's accessibility log.
#include <fstream>
#include <sstream>

#include "api/engine_options.h"
#include "host_document.h"
#include "base/symbol_table.h"
#include "platform/windows/popup.h"
#include "platform/windows/window.h"
#include "sys/a11y/uia.h"
#include "sys/fail.h"
#include "sys/ole/com.h"
#include "view/event.h"

namespace test_api {
namespace {

// MSAA names a child by a VARIANT of type VT_I4. Zero (CHILDID_SELF) is the object itself, 1 and
// up are positions in its list of children, and values below -1000 are node ids.
VARIANT child_id(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// The text of a string the callee allocated, freed.
std::string taken(BSTR b) {
  // A null string reads as "", so a test can compare the name after a call that returned none. The
  // BSTR is gone afterwards, and the caller's variable must be filled again before its next use.
  std::string out = b ? tool::ustring_to_utf8(tool::wchars(b, SysStringLen(b))).c_str() : "";
  SysFreeString(b);
  return out;
}

// Uses up the caller's reference to d: QueryInterface adds one for the result and Release gives
// back the one that came in. A null d, or an object without IAccessible, gives an empty pointer.
sys::com_ptr<IAccessible> as_accessible(IDispatch* d) {
  sys::com_ptr<IAccessible> a;
  if (d) {
    d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(a.put()));
    d->Release();
  }
  return a;
}

// Fixture whose helpers ask the window w through WM_GETOBJECT and go on from the object they get,
// so the tests take the same way in as a client. The event log and the engine's settings outlive a
// single test, so the log is cleared before each one and the settings are reset after it.
class AssistiveClients : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    // Comes after the base class's set-up, so that nothing logged while the window was made is
    // counted in a test.
    sys::clear_accessibility_events();
  }
  void TearDown() override {
    // The tests switch UI Automation on for the whole engine. Without the reset, a later test that
    // expects it to be off would get an answer for UiaRootObjectId.
    halvir::reset_engine_settings();
    // Drops a planned failure that a test did not use up, which could otherwise strike a call in a
    // later test.
    sys::fail_clear();
    HostDocument::TearDown();
  }
  // The root element's object, as a client gets it.
  sys::com_ptr<IAccessible> client_object() {
    sys::com_ptr<IAccessible> a;
    LRESULT r = SendMessageW(w, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    // A positive result is a token that ObjectFromLresult redeems for the interface. With zero or
    // an error the pointer stays empty, so callers test it before use.
    if (r > 0) ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(a.put()));
    return a;
  }
  // The object of the element with the id, through the root object's child id for its node.
  sys::com_ptr<IAccessible> object_of(const char16_t* id) {
    sys::com_ptr<IAccessible> root = client_object();
    html::element* e = by_id(id);
    IDispatch* d = nullptr;
    // Passing the node id reaches an element at any depth, not just a direct child of the root
    // object. The reference in d goes to as_accessible, which releases it.
    if (!root || !e || root->get_accChild(child_id(e->uid), &d) != S_OK) return {};
    return as_accessible(d);
  }
  std::string name_of(IAccessible* a, LONG child = CHILDID_SELF) {
    BSTR b = nullptr;
    HRESULT hr = a->get_accName(child_id(child), &b);
    // A result other than S_OK becomes text, "hr 1" for S_FALSE, so a failed comparison shows the
    // code rather than an empty name.
    return hr == S_OK ? taken(b) : "hr " + std::to_string(hr);
  }
  LONG role_of(IAccessible* a) {
    VARIANT r;
    // -1 stands for a failed call, so it does not pass for one of the roles the tests expect.
    return a->get_accRole(child_id(CHILDID_SELF), &r) == S_OK ? r.lVal : -1;
  }
  sys::com_ptr<IRawElementProviderSimple> root_provider() {
    sys::com_ptr<IRawElementProviderSimple> p;
    LRESULT r = SendMessageW(w, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId));
    // Works only while UI Automation is switched on; before that the window answers 0 and the
    // pointer stays empty, as does the result of provider_of.
    if (r > 0) ObjectFromLresult(r, IID_IRawElementProviderSimple, 0, reinterpret_cast<void**>(p.put()));
    return p;
  }
  // The element provider of the element with the id, found by walking from the root provider.
  sys::com_ptr<IRawElementProviderSimple> provider_of(const char16_t* id) {
    sys::com_ptr<IRawElementProviderSimple> root = root_provider();
    html::element* target = by_id(id);
    sys::com_ptr<IRawElementProviderFragment> top;
    if (!root || !target) return {};
    sys::com_ptr<IRawElementProviderFragment> rf;
    root->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(rf.put()));
    // The root provider stands for the window and is not compared itself. The search starts at its
    // first child, the document's root element.
    if (!rf || rf->Navigate(NavigateDirection_FirstChild, top.put()) != S_OK) return {};
    return find_provider(top, target->uid);
  }
  // Depth first: each fragment is compared, then its children are searched by recursion, then the
  // loop moves on to its next sibling.
  sys::com_ptr<IRawElementProviderSimple> find_provider(sys::com_ptr<IRawElementProviderFragment> f, LONG uid) {
    // The guard ends a chain of siblings that never closes with an empty result after 10000 steps
    // instead of hanging the test. It counts one level only; each recursion starts its own count.
    for (int guard = 0; f && guard < 10000; ++guard) {
      if (node_id_of(f.get()) == uid) {
        sys::com_ptr<IRawElementProviderSimple> s;
        f->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(s.put()));
        return s;
      }
      sys::com_ptr<IRawElementProviderFragment> child;
      if (f->Navigate(NavigateDirection_FirstChild, child.put()) == S_OK)
        if (auto found = find_provider(child, uid)) return found;
      sys::com_ptr<IRawElementProviderFragment> next;
      if (f->Navigate(NavigateDirection_NextSibling, next.put()) != S_OK) return {};
      f = next;
    }
    return {};
  }
  static LONG node_id_of(IRawElementProviderFragment* f) {
    SAFEARRAY* id = nullptr;
    // The node id is the element at index 1 of the runtime id. If the array cannot be had the
    // function returns 0, which matches no node id, since those are negative.
    LONG at = 1, node = 0;
    if (f->GetRuntimeId(&id) != S_OK || !id) return 0;
    SafeArrayGetElement(id, &at, &node);
    // The array belongs to the caller of GetRuntimeId, so it is destroyed here.
    SafeArrayDestroy(id);
    return node;
  }
  static VARIANT property(IRawElementProviderSimple* p, PROPERTYID id) {
    VARIANT v;
    // Starts as VT_EMPTY, so a property the provider does not supply reads as empty. The result of
    // the call is not passed on.
    VariantInit(&v);
    p->GetPropertyValue(id, &v);
    return v;
  }
  static std::string text_property(IRawElementProviderSimple* p, PROPERTYID id) {
    VARIANT v = property(p, id);
    if (v.vt != VT_BSTR) {
      VariantClear(&v);
      // Names the type that came instead of a string: "vt 0" is VT_EMPTY.
      return "vt " + std::to_string(v.vt);
    }
    // The BSTR inside the VARIANT is freed by taken, so there must be no VariantClear on this
    // path; it would free the string twice.
    BSTR b = v.bstrVal;
    return taken(b);
  }
  std::vector<sys::accessibility_event> win_events() {
    std::vector<sys::accessibility_event> out;
    for (const auto& e : sys::accessibility_events())
      if (!e.automation && e.hwnd == w) out.push_back(e);
    return out;
  }
  std::vector<DWORD> automation_events() {
    std::vector<DWORD> out;
    for (const auto& e : sys::accessibility_events())
      if (e.automation) out.push_back(e.event);
    return out;
  }
  void send(html::element* target, uint32_t code) {
    // The same element is passed twice, and the code may carry flag bits such as html::HANDLED.
    // The handle holds the event until send_event has returned.
    tool::handle<html::event_behavior> e(new html::event_behavior(target, target, code, 0));
    v->send_event(e.ptr());
  }
};

// Puts the three kinds of child id to one object, with the values between and beyond them. The box
// has two children, so 3 is one past the end; -5 and -1000 are neither positions nor node ids and
// are refused.
TEST_F(AssistiveClients, ChildIdsResolveByNodeIdOrListPositionAndRefuseTheRest) {
  load("<html><body><div#box title=Box>Caption<p#para>Para</p></div><button#b>OK</button></body></html>");
  draw();
  sys::com_ptr<IAccessible> box = object_of(u"box");
  ASSERT_TRUE(box);
  LONG count = -1;
  ASSERT_EQ(box->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);  // the text and the paragraph
  // S_FALSE means that the id is well formed but yields no name, E_INVALIDARG that it cannot name
  // a child at all.
  struct row {
    LONG id;
    HRESULT hr;
    std::string name;
  } rows[] = {
      {CHILDID_SELF, S_OK, "Box"},
      {1, S_FALSE, ""},  // a text child where an element is needed
      {3, E_INVALIDARG, ""},
      {-5, E_INVALIDARG, ""},
      {-1000, E_INVALIDARG, ""},
      {by_id(u"para")->uid, S_FALSE, ""},  // found, but without a name or title
      {-999999, S_FALSE, ""},              // a node id nobody has
  };
  for (const row& r : rows) {
    BSTR b = nullptr;
    EXPECT_EQ(box->get_accName(child_id(r.id), &b), r.hr) << r.id;
    // Runs after failed calls too, where b is still null and reads as "".
    EXPECT_EQ(taken(b), r.name) << r.id;
  }
  // A node id below -1000 names that node: its role is the paragraph's.
  VARIANT role;
  // The same id gave S_FALSE for the name above; S_OK for the role shows that the node itself was
  // found.
  ASSERT_EQ(box->get_accRole(child_id(by_id(u"para")->uid), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_STATICTEXT);
  // Wrong VARIANT types.
  VARIANT wrong;
  VariantInit(&wrong);
  wrong.vt = VT_BSTR;
  BSTR b = nullptr;
  EXPECT_EQ(box->get_accName(wrong, &b), E_INVALIDARG);
  IDispatch* d = nullptr;
  EXPECT_EQ(box->get_accChild(wrong, &d), E_INVALIDARG);
  // The text child is an object of its own: trimmed text, static text, no children.
  ASSERT_EQ(box->get_accChild(child_id(1), &d), S_OK);
  sys::com_ptr<IAccessible> text = as_accessible(d);
  ASSERT_TRUE(text);
  EXPECT_EQ(name_of(text.get()), "Caption");
  EXPECT_EQ(role_of(text.get()), ROLE_SYSTEM_STATICTEXT);
  // A button with a text child has no children.
  sys::com_ptr<IAccessible> button = object_of(u"b");
  ASSERT_TRUE(button);
  ASSERT_EQ(button->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(role_of(button.get()), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(name_of(button.get()), "OK");
  // Each token the window handed out has been redeemed; one left over would keep its object alive.
  EXPECT_EQ(sys::pending_lresult_objects(), 0u);
}

// MSAA spells the prefix out, "^s" as "Ctrl+s" and "_s" as "Shift+s", and adds "Alt+" to a bare
// key. A prefix it does not know stays as written. The legacy pattern of UI Automation returns the
// attribute's own text in all four rows.
TEST_F(AssistiveClients, KeyboardShortcutsFollowTheAccessKeyPrefix) {
  load("<html><head><style>button { display: block }</style></head><body><button#c accesskey='^s'>A</button><button#s accesskey='_s'>B</button>"
       "<button#x accesskey='!s'>C</button><button#a accesskey='s'>D</button><button#n>E</button></body></html>");
  draw();
  // Has to come before provider_of, which finds nothing while the option is off.
  ASSERT_EQ(api()->set_option(nullptr, HALVIR_OPTION_UI_AUTOMATION, 1), 1);
  struct row {
    const char16_t* id;
    const char* msaa;
    const char* legacy;
  } rows[] = {{u"c", "Ctrl+s", "^s"}, {u"s", "Shift+s", "_s"}, {u"x", "!s", "!s"}, {u"a", "Alt+s", "s"}};
  for (const row& r : rows) {
    sys::com_ptr<IAccessible> a = object_of(r.id);
    ASSERT_TRUE(a);
    BSTR b = nullptr;
    ASSERT_EQ(a->get_accKeyboardShortcut(child_id(CHILDID_SELF), &b), S_OK);
    EXPECT_EQ(taken(b), r.msaa);
    sys::com_ptr<IRawElementProviderSimple> p = provider_of(r.id);
    ASSERT_TRUE(p);
    sys::com_ptr<IUnknown> pattern;
    ASSERT_EQ(p->GetPatternProvider(UIA_LegacyIAccessiblePatternId, pattern.put()), S_OK);
    sys::com_ptr<ILegacyIAccessibleProvider> legacy;
    pattern->QueryInterface(IID_ILegacyIAccessibleProvider, reinterpret_cast<void**>(legacy.put()));
    ASSERT_TRUE(legacy);
    // b was freed by taken above and is filled anew by this call.
    ASSERT_EQ(legacy->get_KeyboardShortcut(&b), S_OK);
    EXPECT_EQ(taken(b), r.legacy);
  }
  sys::com_ptr<IAccessible> none = object_of(u"n");
  BSTR b = nullptr;
  // Without an accesskey there is no shortcut, which is S_FALSE and not an error.
  EXPECT_EQ(none->get_accKeyboardShortcut(child_id(CHILDID_SELF), &b), S_FALSE);
}

TEST_F(AssistiveClients, HitTestsLocationsAndTheWindowsAroundTheDocument) {
  load("<html><body style='margin:0'><button#b style='width:100px;height:40px'><span#cap>Caption</span></button>"
       "<p#p style='margin:0;height:30px'>Text</p></body></html>");
  ASSERT_TRUE(draw());
  sys::com_ptr<IAccessible> root = client_object();
  ASSERT_TRUE(root);
  EXPECT_EQ(role_of(root.get()), ROLE_SYSTEM_CLIENT);
  mswin::window* mw = mswin::window::from_hwnd(w).ptr();
  ASSERT_TRUE(mw);
  // MSAA works in screen coordinates and box_of in those of the client area, so this origin is
  // added to each expected value. With the client area at x 200 and the caption at 10, the point
  // tested is 212, two pixels inside.
  gool::point o = mw->client_origin();
  // The caption inside the button names the button.
  gool::rect cap = box_of(u"cap");
  VARIANT hit;
  ASSERT_EQ(root->accHitTest(o.x + cap.left + 2, o.y + cap.top + 2, &hit), S_OK);
  // VT_DISPATCH says that the hit is an object and not a child id. Its reference passes to
  // as_accessible.
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  sys::com_ptr<IAccessible> found = as_accessible(hit.pdispVal);
  EXPECT_EQ(role_of(found.get()), ROLE_SYSTEM_PUSHBUTTON);
  LONG l = 0, t = 0, wd = 0, ht = 0;
  ASSERT_EQ(found->accLocation(&l, &t, &wd, &ht, child_id(CHILDID_SELF)), S_OK);
  gool::rect b = box_of(u"b");
  EXPECT_EQ(l, o.x + b.left);
  EXPECT_EQ(t, o.y + b.top);
  EXPECT_EQ(wd, b.width());
  EXPECT_EQ(ht, b.height());
  // The root's parent is the desktop's client object.
  IDispatch* d = nullptr;
  ASSERT_EQ(root->get_accParent(&d), S_OK);
  sys::com_ptr<IAccessible> desktop = as_accessible(d);
  ASSERT_TRUE(desktop);
  EXPECT_EQ(name_of(desktop.get()), "Desktop");
  EXPECT_EQ(role_of(desktop.get()), ROLE_SYSTEM_CLIENT);
  // OBJID_WINDOW is the default procedure's: the window answers nothing, clients get the
  // standard window object.
  EXPECT_EQ(SendMessageW(w, WM_GETOBJECT, 0, LPARAM(OBJID_WINDOW)), 0);
  sys::com_ptr<IAccessible> frame;
  ASSERT_EQ(AccessibleObjectFromWindow(w, DWORD(OBJID_WINDOW), IID_IAccessible, reinterpret_cast<void**>(frame.put())),
            S_OK);
  EXPECT_EQ(role_of(frame.get()), ROLE_SYSTEM_WINDOW);
  // And with UI Automation off, its root id too.
  EXPECT_EQ(SendMessageW(w, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId)), 0);
}

TEST_F(AssistiveClients, ObjectsOfRemovedElementsAnswerSFalse) {
  load("<html><body><div#gone title=T><b>x</b></div></body></html>");
  draw();
  // The object is fetched before the removal and held across it, as a client may do. It has to
  // outlive its element and answer S_FALSE to each call below.
  sys::com_ptr<IAccessible> a = object_of(u"gone");
  ASSERT_TRUE(a);
  // The trailing 1 gives the script a known result, so an error in the removal shows here and not
  // in the checks that follow.
  EXPECT_EQ(run("document.$('#gone').remove(); 1"), "1");
  pump();
  LONG n = 0;
  EXPECT_EQ(a->get_accChildCount(&n), S_FALSE);
  VARIANT state;
  EXPECT_EQ(a->get_accState(child_id(CHILDID_SELF), &state), S_FALSE);
  LONG l, t, wd, ht;
  EXPECT_EQ(a->accLocation(&l, &t, &wd, &ht, child_id(CHILDID_SELF)), S_FALSE);
  IDispatch* d = nullptr;
  EXPECT_EQ(a->get_accParent(&d), S_FALSE);
  EXPECT_EQ(a->get_accChild(child_id(1), &d), S_FALSE);
  EXPECT_EQ(a->accDoDefaultAction(child_id(CHILDID_SELF)), S_FALSE);
  VARIANT hit;
  EXPECT_EQ(a->accHitTest(1, 1, &hit), S_FALSE);
}

TEST_F(AssistiveClients, AChildWindowThatFailsToAnswerGivesItsFailure) {
  load("<html><body><div#host style='width:50px;height:20px'>x</div></body></html>");
  draw();
  mswin::window* mw = mswin::window::from_hwnd(w).ptr();
  ASSERT_TRUE(mw);
  // The popup is tied to the element "host". From then on the child with that element's node id is
  // the popup's window object, as the role check below shows.
  tool::handle<mswin::popup> child = mw->create_popup({0, 0, 50, 20}, 4, 0, false, by_id(u"host"));
  ASSERT_TRUE(child);
  sys::com_ptr<IAccessible> root = client_object();
  IDispatch* d = nullptr;
  ASSERT_EQ(root->get_accChild(child_id(by_id(u"host")->uid), &d), S_OK);
  sys::com_ptr<IAccessible> window_object = as_accessible(d);
  EXPECT_EQ(role_of(window_object.get()), ROLE_SYSTEM_WINDOW);
  // Makes the system call behind the next lookup fail, so the lookup that has just succeeded can
  // be repeated on its failing path.
  sys::fail_next("AccessibleObjectFromWindow", 0);
  // Starts from a value that is not null, so the check below proves that the failing call clears
  // the pointer. The value must never be dereferenced.
  d = reinterpret_cast<IDispatch*>(uintptr_t(1));
  EXPECT_EQ(root->get_accChild(child_id(by_id(u"host")->uid), &d), E_FAIL);
  EXPECT_EQ(d, nullptr);
  DestroyWindow(child->hwnd());
}

TEST_F(AssistiveClients, AutomationProvidersWalkTheDocumentFromTheWindowRoot) {
  // Blocks: the automation tree walks the layout, where inline controls sit in anonymous lines.
  load("<html><head><style>input, select { display: block }</style></head><body><input#pw type=password><select#sel size=3><option#o1>One</option><option>Two</option></select>"
       "<div#plain>plain</div><p#last>end</p></body></html>");
  draw();
  ASSERT_EQ(api()->set_option(nullptr, HALVIR_OPTION_UI_AUTOMATION, 1), 1);
  sys::com_ptr<IRawElementProviderSimple> root = root_provider();
  ASSERT_TRUE(root);
  EXPECT_EQ(property(root.get(), UIA_ControlTypePropertyId).lVal, UIA_PaneControlTypeId);
  sys::com_ptr<IRawElementProviderFragment> rf, first;
  root->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(rf.put()));
  ASSERT_EQ(rf->Navigate(NavigateDirection_FirstChild, first.put()), S_OK);
  // Ties the automation tree to the document: the first fragment under the window's root carries
  // the uid of the document's root element.
  EXPECT_EQ(node_id_of(first.get()), v->document()->uid);
  sys::com_ptr<IRawElementProviderFragment> up;
  ASSERT_EQ(first->Navigate(NavigateDirection_Parent, up.put()), S_OK);
  // Going down and up again must lead to the very same object, not to a second provider for the
  // window.
  EXPECT_EQ(static_cast<IUnknown*>(up.get()), static_cast<IUnknown*>(rf.get()));
  // The last child has no next sibling.
  sys::com_ptr<IRawElementProviderSimple> last = provider_of(u"last");
  ASSERT_TRUE(last);
  sys::com_ptr<IRawElementProviderFragment> lf, next;
  last->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(lf.put()));
  // Filled beforehand, so that an empty pointer afterwards shows the call cleared it rather than
  // left it alone.
  next = lf;
  EXPECT_EQ(lf->Navigate(NavigateDirection_NextSibling, next.put()), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_FALSE(next);
  // A password: IsPassword, and its value never shows.
  sys::com_ptr<IRawElementProviderSimple> pw = provider_of(u"pw");
  ASSERT_TRUE(pw);
  EXPECT_EQ(property(pw.get(), UIA_IsPasswordPropertyId).boolVal, VARIANT_TRUE);
  EXPECT_EQ(property(pw.get(), UIA_ControlTypePropertyId).lVal, UIA_EditControlTypeId);
  sys::com_ptr<IUnknown> pattern;
  ASSERT_EQ(pw->GetPatternProvider(UIA_ValuePatternId, pattern.put()), S_OK);
  sys::com_ptr<IValueProvider> value;
  pattern->QueryInterface(IID_IValueProvider, reinterpret_cast<void**>(value.put()));
  ASSERT_TRUE(value);
  BSTR b = nullptr;
  ASSERT_EQ(value->get_Value(&b), S_OK);
  // The field is empty here, yet eight asterisks come back: the mask does not follow the length of
  // the text.
  EXPECT_EQ(taken(b), "********");
  // Setting a password reports success but changes nothing; the value read back below is still
  // empty.
  EXPECT_EQ(value->SetValue(u"secret"), S_OK);
  tool::value typed;
  ASSERT_TRUE(v->get_element_value(by_id(u"pw"), typed));
  EXPECT_EQ(tool::to_string(typed), "");
  // A SELECT is a list, its options list items; a plain DIV with text is text.
  sys::com_ptr<IRawElementProviderSimple> sel = provider_of(u"sel");
  ASSERT_TRUE(sel);
  EXPECT_EQ(property(sel.get(), UIA_ControlTypePropertyId).lVal, UIA_ListControlTypeId);
  sys::com_ptr<IRawElementProviderSimple> opt = provider_of(u"o1");
  ASSERT_TRUE(opt);
  EXPECT_EQ(property(opt.get(), UIA_ControlTypePropertyId).lVal, UIA_ListItemControlTypeId);
  EXPECT_EQ(text_property(opt.get(), UIA_NamePropertyId), "One");
  sys::com_ptr<IRawElementProviderSimple> plain = provider_of(u"plain");
  EXPECT_EQ(property(plain.get(), UIA_ControlTypePropertyId).lVal, UIA_TextControlTypeId);
  // An element that cannot take the focus leaves this property empty instead of answering false.
  EXPECT_EQ(property(plain.get(), UIA_IsKeyboardFocusablePropertyId).vt, VT_EMPTY);
  EXPECT_EQ(text_property(plain.get(), UIA_AutomationIdPropertyId), "plain");
  // Element providers of removed elements are no longer available.
  EXPECT_EQ(run("document.$('#plain').remove(); 1"), "1");
  VARIANT after;
  // The provider was taken before the removal. It answers with an error code of its own, where
  // MSAA objects of removed elements give S_FALSE.
  EXPECT_EQ(plain->GetPropertyValue(UIA_NamePropertyId, &after), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(sys::pending_lresult_objects(), 0u);
}

TEST_F(AssistiveClients, TogglingAndSelectingThroughPatterns) {
  load("<html><head><style>input, button { display: block }</style></head><body><input#mixed type=checkbox mixed><input#on type=checkbox checked>"
       "<input#r type=radio checked><button#btn>go</button></body></html>");
  // The handler changes the button's text, the trace by which the end of the test knows that
  // Invoke reached the script.
  run("document.$('#btn').on('click', function () { this.textContent = 'done' })");
  draw();
  ASSERT_EQ(api()->set_option(nullptr, HALVIR_OPTION_UI_AUTOMATION, 1), 1);
  tool::value none;
  // Null is the third state of the checkbox, neither true nor false; it is what the Indeterminate
  // row starts from.
  v->set_element_value(by_id(u"mixed"), tool::value::make_null());
  struct row {
    const char16_t* id;
    ToggleState before;
    bool after;
  } rows[] = {{u"mixed", ToggleState_Indeterminate, false}, {u"on", ToggleState_On, false}};
  for (const row& r : rows) {
    sys::com_ptr<IRawElementProviderSimple> p = provider_of(r.id);
    ASSERT_TRUE(p);
    sys::com_ptr<IUnknown> pattern;
    ASSERT_EQ(p->GetPatternProvider(UIA_TogglePatternId, pattern.put()), S_OK);
    sys::com_ptr<IToggleProvider> toggle;
    pattern->QueryInterface(IID_IToggleProvider, reinterpret_cast<void**>(toggle.put()));
    ASSERT_TRUE(toggle);
    ToggleState st = ToggleState_On;
    // Read before Toggle, so the row proves the change and not only the final value.
    ASSERT_EQ(toggle->get_ToggleState(&st), S_OK);
    EXPECT_EQ(st, r.before);
    ASSERT_EQ(toggle->Toggle(), S_OK);
    tool::value now;
    ASSERT_TRUE(v->get_element_value(by_id(r.id), now));
    EXPECT_TRUE(now.is_bool() && now.get_bool() == r.after) << tool::to_string(now).c_str();
  }
  sys::com_ptr<IRawElementProviderSimple> radio = provider_of(u"r");
  sys::com_ptr<IUnknown> pattern;
  ASSERT_EQ(radio->GetPatternProvider(UIA_SelectionItemPatternId, pattern.put()), S_OK);
  sys::com_ptr<ISelectionItemProvider> item;
  pattern->QueryInterface(IID_ISelectionItemProvider, reinterpret_cast<void**>(item.put()));
  ASSERT_TRUE(item);
  BOOL selected = FALSE;
  ASSERT_EQ(item->get_IsSelected(&selected), S_OK);
  EXPECT_TRUE(selected);
  sys::com_ptr<IRawElementProviderSimple> container;
  ASSERT_EQ(item->get_SelectionContainer(container.put()), S_OK);
  // The radio button is its own selection container here.
  EXPECT_EQ(container.get(), radio.get());
  // Patterns a control type does not offer come back null.
  sys::com_ptr<IUnknown> absent;
  // The call succeeds even though there is no such pattern, so a client has to test the pointer
  // and not the result.
  ASSERT_EQ(radio->GetPatternProvider(UIA_TogglePatternId, absent.put()), S_OK);
  EXPECT_FALSE(absent);
  // Invoke presses the button.
  sys::com_ptr<IRawElementProviderSimple> btn = provider_of(u"btn");
  ASSERT_EQ(btn->GetPatternProvider(UIA_InvokePatternId, pattern.put()), S_OK);
  sys::com_ptr<IInvokeProvider> invoke;
  pattern->QueryInterface(IID_IInvokeProvider, reinterpret_cast<void**>(invoke.put()));
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->Invoke(), S_OK);
  pump();
  // "done" in place of "go" means that the click handler has run.
  EXPECT_EQ(tool::ustring_to_utf8(by_id(u"btn")->text_content()()).c_str(), std::string("done"));
}

TEST_F(AssistiveClients, BehaviorEventsAndFocusRaiseTheirNotifications) {
  load("<html><body><menu#m><li>Item</li></menu><div#d>x</div><input#in></body></html>");
  draw();
  html::element* d = by_id(u"d");
  // Nothing is raised before a client asked the window for its objects.
  send(d, 4);
  EXPECT_TRUE(win_events().empty());
  // Asking for the client object is what turns the notifications on for the rest of the test.
  ASSERT_TRUE(client_object());
  // What is raised depends on the code, the HANDLED flag and the target. Code 23 counts only
  // without the flag, while code 4 is reported with it. Code 8 opens a menu popup on the MENU but
  // merely shows an object on the DIV.
  struct row {
    uint32_t code;
    const char16_t* target;
    std::vector<DWORD> raised;
  } rows[] = {
      {23 | html::HANDLED, u"d", {}},
      {23, u"d", {EVENT_OBJECT_VALUECHANGE}},
      {4 | html::HANDLED, u"d", {EVENT_OBJECT_VALUECHANGE}},
      {2, u"d", {EVENT_OBJECT_STATECHANGE}},
      {8, u"m", {EVENT_SYSTEM_MENUPOPUPSTART}},
      {9, u"m", {EVENT_SYSTEM_MENUPOPUPEND}},
      {8, u"d", {EVENT_OBJECT_SHOW}},
      {28, u"d", {}},  // not a live region
      {144, u"d", {}},
  };
  for (const row& r : rows) {
    // Cleared for each row, so got holds the events of this one send.
    sys::clear_accessibility_events();
    send(by_id(r.target), r.code);
    std::vector<DWORD> got;
    for (const auto& e : win_events()) {
      got.push_back(e.event);
      EXPECT_EQ(e.object_id, OBJID_CLIENT);
      // The event carries the element's node id as its child id, the same id with which object_of
      // looks an element up.
      EXPECT_EQ(e.child_id, by_id(r.target)->uid);
    }
    EXPECT_EQ(got, r.raised) << r.code;
  }
  // Focus: an MSAA focus event for the element.
  sys::clear_accessibility_events();
  v->set_focus(by_id(u"in"));
  pump();
  std::vector<sys::accessibility_event> focus = win_events();
  ASSERT_FALSE(focus.empty());
  // Moving the focus may log other events first, so only the last one is checked.
  EXPECT_EQ(focus.back().event, EVENT_OBJECT_FOCUS);
  EXPECT_EQ(focus.back().child_id, by_id(u"in")->uid);
  // UI Automation events once the window served a provider, and only while clients listen.
  ASSERT_EQ(api()->set_option(nullptr, HALVIR_OPTION_UI_AUTOMATION, 1), 1);
  ASSERT_TRUE(root_provider());
  sys::clear_accessibility_events();
  send(d, 2);
  // The provider has been served, but no client listens yet, so code 2 leaves no automation event.
  EXPECT_TRUE(automation_events().empty());
  {
    // Clients count as listening for as long as this object lives. The events are read after the
    // block, since the log keeps them.
    sys::listen_for_automation listening;
    send(d, 2);
    send(by_id(u"m"), 8);
    send(d, 144);
    // The attribute makes the DIV a live region. Code 28, which raised nothing in the table above,
    // now has an event to raise.
    d->set_attribute(tool::intern_symbol("aria-live"), tool::ustring(u"polite"), v);
    send(d, 28);
  }
  // One event for each send, in the order they were sent.
  EXPECT_EQ(automation_events(), (std::vector<DWORD>{UIA_Selection_InvalidatedEventId, UIA_MenuOpenedEventId,
                                                     UIA_LayoutInvalidatedEventId, UIA_LiveRegionChangedEventId}));
  auto all = sys::accessibility_events();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().child_id, d->uid);  // the live region event names its element
}

// One line per object: depth, role, name, state and location relative to the client area.
void dump_tree(IAccessible* a, int depth, POINT origin, std::ostringstream& out) {
  VARIANT role, state;
  a->get_accRole(child_id(CHILDID_SELF), &role);
  a->get_accState(child_id(CHILDID_SELF), &state);
  BSTR b = nullptr;
  // "-" marks a name call that did not give S_OK, to tell it from an object whose name is empty.
  std::string name = a->get_accName(child_id(CHILDID_SELF), &b) == S_OK ? taken(b) : "-";
  LONG l = 0, t = 0, wd = 0, ht = 0;
  bool placed = a->accLocation(&l, &t, &wd, &ht, child_id(CHILDID_SELF)) == S_OK;
  // The role is printed in decimal and the state in hexadecimal. The switch back to decimal is
  // needed for the coordinates below.
  out << std::string(size_t(depth) * 2, ' ') << role.lVal << " \"" << name << "\" 0x" << std::hex
      << (state.vt == VT_I4 ? state.lVal : 0) << std::dec;
  // Taking the origin off makes the dump independent of where the window stands on the screen. An
  // object without a location gets no rectangle.
  if (placed) out << " " << l - origin.x << "," << t - origin.y << " " << wd << "x" << ht;
  out << "\n";
  LONG count = 0;
  a->get_accChildCount(&count);
  // Positions start at 1, since 0 would be the object itself and the recursion would not end.
  for (LONG i = 1; i <= count; ++i) {
    IDispatch* d = nullptr;
    // A child that cannot be fetched is passed over without a message; its line is then missing
    // from the dump, and the comparison shows it.
    if (a->get_accChild(child_id(i), &d) != S_OK || !d) continue;
    sys::com_ptr<IAccessible> c = as_accessible(d);
    if (c) dump_tree(c.get(), depth + 1, origin, out);
  }
}

TEST_F(AssistiveClients, AFormTreeMatchesItsDump) {
  // The default path is relative, so without the variable the test has to be started from the
  // folder that holds "tests".
  std::string dir = std::getenv("HALVIR_TEST_DATA") ? std::getenv("HALVIR_TEST_DATA") : "tests/data";
  std::ifstream page(dir + "/accessibility/form.htm"), expected(dir + "/accessibility/form-tree.txt");
  ASSERT_TRUE(page && expected);
  std::stringstream html, want;
  html << page.rdbuf();
  // Lines that start with '#' are notes in the expected file and are left out. The newline removed
  // by getline is put back, because each line of the dump ends with one.
  for (std::string line; std::getline(expected, line);)
    if (line.empty() || line[0] != '#') want << line << "\n";
  load(html.str());
  ASSERT_TRUE(draw());
  sys::com_ptr<IAccessible> root = client_object();
  ASSERT_TRUE(root);
  gool::point o = mswin::window::from_hwnd(w)->client_origin();
  POINT origin{o.x, o.y};
  std::ostringstream got;
  dump_tree(root.get(), 0, origin, got);
  // Compared as one string, so an object that is missing, added or out of order fails the test
  // along with a changed value.
  EXPECT_EQ(got.str(), want.str());
}

}  // namespace
}  // namespace test_api
