// UI Automation, server side: the provider interfaces a window hands out for UiaRootObjectId, the
// pattern interfaces, their property, pattern, control-type and event ids, and the core's calls
// (returning a provider through WM_GETOBJECT, the window's host provider, raising events).
//
// No assistive technology connects here: UiaClientsAreListening is true while a test listens
// (sys::listen_for_automation), and raised events go to the accessibility event log
// (sys/user/win_event.h). Clients redeem WM_GETOBJECT answers with ObjectFromLresult.
#pragma once

#include "sys/a11y/oleacc.h"

// These four are the same type to the compiler, so an event id passed as a property id compiles.
// The number ranges below tell them apart: patterns from 10000, events from 20000, properties from
// 30000, control types from 50000.
typedef int PROPERTYID;
typedef int PATTERNID;
typedef int EVENTID;
typedef int CONTROLTYPEID;

// Compare it with the LPARAM of WM_GETOBJECT cut down to LONG: a 64-bit LPARAM holding 0xFFFFFFE7
// equals -25 only after that. It differs from OBJID_CLIENT (-4), so one window can answer both
// interfaces from the same message.
inline constexpr LONG UiaRootObjectId = -25;
// First element of a runtime id that is unique only within its window. Node 42 gives {3, 42}, and
// UiaRaiseAutomationEvent takes the node from index 1, so the order matters.
inline constexpr int UiaAppendRuntimeId = 3;

// The top bit is set, so the cast gives a negative HRESULT and FAILED() holds. It suits a provider
// that a client still holds after its element has gone.
#define UIA_E_ELEMENTNOTAVAILABLE (static_cast<HRESULT>(0x80040201))

// Bits that may be combined: server side with COM threading is 0x22. The | of two of them is an
// int in C++, so it needs a cast back to ProviderOptions.
enum ProviderOptions {
  ProviderOptions_ClientSideProvider = 0x1,
  ProviderOptions_ServerSideProvider = 0x2,
  ProviderOptions_NonClientAreaProvider = 0x4,
  ProviderOptions_OverrideProvider = 0x8,
  ProviderOptions_ProviderOwnsSetFocus = 0x10,
  ProviderOptions_UseComThreading = 0x20,
};

enum NavigateDirection {
  NavigateDirection_Parent = 0,
  NavigateDirection_NextSibling = 1,
  NavigateDirection_PreviousSibling = 2,
  NavigateDirection_FirstChild = 3,
  NavigateDirection_LastChild = 4,
};

// Not a truth value: Indeterminate is nonzero too, so test for ToggleState_On by name.
enum ToggleState { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };

// Holds a size where RECT holds the far edges: a RECT of {10, 20, 110, 70} becomes {10, 20, 100,
// 50}. Copying right and bottom across would stretch the element.
struct UiaRect {
  double left, top, width, height;
};

// Patterns.
inline constexpr PATTERNID UIA_InvokePatternId = 10000, UIA_ValuePatternId = 10002,
                           UIA_SelectionItemPatternId = 10010, UIA_TogglePatternId = 10015,
                           UIA_LegacyIAccessiblePatternId = 10018;
// Events.
inline constexpr EVENTID UIA_StructureChangedEventId = 20002, UIA_MenuOpenedEventId = 20003,
                         UIA_AutomationFocusChangedEventId = 20005, UIA_AsyncContentLoadedEventId = 20006,
                         UIA_MenuClosedEventId = 20007, UIA_LayoutInvalidatedEventId = 20008,
                         UIA_SelectionItem_ElementSelectedEventId = 20012,
                         UIA_Selection_InvalidatedEventId = 20013, UIA_Text_TextChangedEventId = 20015,
                         UIA_LiveRegionChangedEventId = 20024;
// Properties.
inline constexpr PROPERTYID UIA_ControlTypePropertyId = 30003, UIA_NamePropertyId = 30005,
                            UIA_HasKeyboardFocusPropertyId = 30008, UIA_IsKeyboardFocusablePropertyId = 30009,
                            UIA_IsEnabledPropertyId = 30010, UIA_AutomationIdPropertyId = 30011,
                            UIA_ClassNamePropertyId = 30012, UIA_HelpTextPropertyId = 30013,
                            UIA_IsControlElementPropertyId = 30016, UIA_IsContentElementPropertyId = 30017,
                            UIA_IsPasswordPropertyId = 30019, UIA_IsOffscreenPropertyId = 30022,
                            UIA_IsInvokePatternAvailablePropertyId = 30031,
                            UIA_IsSelectionItemPatternAvailablePropertyId = 30036,
                            UIA_IsTogglePatternAvailablePropertyId = 30041,
                            UIA_IsValuePatternAvailablePropertyId = 30043,
                            UIA_IsLegacyIAccessiblePatternAvailablePropertyId = 30090,
                            UIA_AriaRolePropertyId = 30101, UIA_DescribedByPropertyId = 30105,
                            UIA_LiveSettingPropertyId = 30135;
// Control types.
inline constexpr CONTROLTYPEID UIA_ButtonControlTypeId = 50000, UIA_CheckBoxControlTypeId = 50002,
                               UIA_ComboBoxControlTypeId = 50003, UIA_EditControlTypeId = 50004,
                               UIA_HyperlinkControlTypeId = 50005, UIA_ImageControlTypeId = 50006,
                               UIA_ListItemControlTypeId = 50007, UIA_ListControlTypeId = 50008,
                               UIA_MenuControlTypeId = 50009, UIA_MenuBarControlTypeId = 50010,
                               UIA_MenuItemControlTypeId = 50011, UIA_ProgressBarControlTypeId = 50012,
                               UIA_RadioButtonControlTypeId = 50013, UIA_ScrollBarControlTypeId = 50014,
                               UIA_SliderControlTypeId = 50015, UIA_StatusBarControlTypeId = 50017,
                               UIA_TabControlTypeId = 50018, UIA_TabItemControlTypeId = 50019,
                               UIA_TextControlTypeId = 50020, UIA_ToolBarControlTypeId = 50021,
                               UIA_ToolTipControlTypeId = 50022, UIA_GroupControlTypeId = 50026,
                               UIA_WindowControlTypeId = 50032, UIA_PaneControlTypeId = 50033,
                               UIA_TableControlTypeId = 50036;

// QueryInterface compares whole ids, so one changed digit in any of these makes the interface
// unreachable, with E_NOINTERFACE as the only sign.
inline constexpr IID IID_IRawElementProviderSimple = {
    0xD6DD68D1, 0x86FD, 0x4332, {0x86, 0x66, 0x9A, 0xBE, 0xDE, 0xA2, 0xD2, 0x4C}};
inline constexpr IID IID_IRawElementProviderFragment = {
    0xF7063DA8, 0x8359, 0x439C, {0x92, 0x97, 0xBB, 0xC5, 0x29, 0x9A, 0x7D, 0x87}};
inline constexpr IID IID_IRawElementProviderFragmentRoot = {
    0x620CE2A5, 0xAB8F, 0x40A9, {0x86, 0xCB, 0xDE, 0x3C, 0x75, 0x59, 0x9B, 0x58}};
inline constexpr IID IID_ILegacyIAccessibleProvider = {
    0xE44C3566, 0x915D, 0x4070, {0x99, 0xC6, 0x04, 0x7B, 0xFF, 0x5A, 0x08, 0xF5}};
inline constexpr IID IID_IValueProvider = {0xC7935180, 0x6FB3, 0x4201, {0xB1, 0x74, 0x7D, 0xF7, 0x3A, 0xDB, 0xF6, 0x4A}};
inline constexpr IID IID_IToggleProvider = {0x56D00BD0, 0xC4F4, 0x433C, {0xA8, 0x36, 0x1A, 0x52, 0xA5, 0x7E, 0x08, 0x92}};
inline constexpr IID IID_ISelectionItemProvider = {
    0x2ACAD808, 0xB2D4, 0x452D, {0xA4, 0x07, 0x91, 0xFF, 0x1A, 0xD1, 0x67, 0xB2}};
inline constexpr IID IID_IInvokeProvider = {0x54FCB24B, 0xE18E, 0x47A2, {0xB4, 0xD3, 0xEC, 0xCB, 0xE7, 0x75, 0x99, 0xA2}};

// Declared ahead because fragment and root name each other in their methods.
struct IRawElementProviderFragmentRoot;

// The order of methods in this and the other interfaces fixes their vtable slots; reordering or
// inserting one breaks callers built against the old order.
struct IRawElementProviderSimple : IUnknown {
  virtual HRESULT WINAPI get_ProviderOptions(ProviderOptions* options) = 0;
  // S_OK with a null provider means the pattern is not supported, so callers test the pointer as
  // well as the result.
  virtual HRESULT WINAPI GetPatternProvider(PATTERNID pattern, IUnknown** provider) = 0;
  // VT_EMPTY with S_OK stands for a property the provider does not supply. The caller owns the
  // value and releases it with VariantClear.
  virtual HRESULT WINAPI GetPropertyValue(PROPERTYID property, VARIANT* value) = 0;
  virtual HRESULT WINAPI get_HostRawElementProvider(IRawElementProviderSimple** host) = 0;
};

// Derives from IUnknown and not from IRawElementProviderSimple. A class that implements both has
// two IUnknown bases: a plain cast to IUnknown* is ambiguous, and IID_IUnknown must be answered
// through the same base each time to keep COM identity.
struct IRawElementProviderFragment : IUnknown {
  virtual HRESULT WINAPI Navigate(NavigateDirection direction, IRawElementProviderFragment** out) = 0;
  // The array passes to the caller, who destroys it as UiaRaiseAutomationEvent does.
  virtual HRESULT WINAPI GetRuntimeId(SAFEARRAY** id) = 0;
  virtual HRESULT WINAPI get_BoundingRectangle(UiaRect* rect) = 0;
  virtual HRESULT WINAPI GetEmbeddedFragmentRoots(SAFEARRAY** roots) = 0;
  // Inside an implementing class this name hides the window function SetFocus, which then has to
  // be called as ::SetFocus. GetFocus in the root interface does the same.
  virtual HRESULT WINAPI SetFocus() = 0;
  virtual HRESULT WINAPI get_FragmentRoot(IRawElementProviderFragmentRoot** root) = 0;
};

// Being a root does not imply being a fragment: the two interfaces are unrelated by inheritance,
// so a root object that is also an element must answer both ids.
struct IRawElementProviderFragmentRoot : IUnknown {
  virtual HRESULT WINAPI ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) = 0;
  virtual HRESULT WINAPI GetFocus(IRawElementProviderFragment** out) = 0;
};

// Carries IAccessible's view of an element without the VARIANT child argument: role and state come
// back as plain DWORDs, which hold the ROLE_SYSTEM and STATE_SYSTEM values of oleacc.h.
struct ILegacyIAccessibleProvider : IUnknown {
  virtual HRESULT WINAPI Select(LONG flags) = 0;
  virtual HRESULT WINAPI DoDefaultAction() = 0;
  virtual HRESULT WINAPI SetValue(LPCWSTR value) = 0;
  virtual HRESULT WINAPI GetIAccessible(IAccessible** out) = 0;
  virtual HRESULT WINAPI get_ChildId(int* id) = 0;
  virtual HRESULT WINAPI get_Name(BSTR* name) = 0;
  virtual HRESULT WINAPI get_Value(BSTR* value) = 0;
  virtual HRESULT WINAPI get_Description(BSTR* description) = 0;
  virtual HRESULT WINAPI get_Role(DWORD* role) = 0;
  virtual HRESULT WINAPI get_State(DWORD* state) = 0;
  virtual HRESULT WINAPI get_Help(BSTR* help) = 0;
  virtual HRESULT WINAPI get_KeyboardShortcut(BSTR* shortcut) = 0;
  virtual HRESULT WINAPI GetSelection(SAFEARRAY** selected) = 0;
  virtual HRESULT WINAPI get_DefaultAction(BSTR* action) = 0;
};

// SetValue and get_Value have the same signatures as in ILegacyIAccessibleProvider, so in a class
// that implements both, one override serves both interfaces.
struct IValueProvider : IUnknown {
  // The text is only lent for the call, whereas get_Value hands out a BSTR that the caller frees.
  virtual HRESULT WINAPI SetValue(LPCWSTR value) = 0;
  virtual HRESULT WINAPI get_Value(BSTR* value) = 0;
  virtual HRESULT WINAPI get_IsReadOnly(BOOL* read_only) = 0;
};

// Toggle takes no target, so a caller that wants a certain state reads get_ToggleState before and
// after.
struct IToggleProvider : IUnknown {
  virtual HRESULT WINAPI Toggle() = 0;
  virtual HRESULT WINAPI get_ToggleState(ToggleState* state) = 0;
};

// Select() here and Select(LONG) in the legacy interface are overloads; a class with both must
// implement each.
struct ISelectionItemProvider : IUnknown {
  virtual HRESULT WINAPI Select() = 0;
  virtual HRESULT WINAPI AddToSelection() = 0;
  virtual HRESULT WINAPI RemoveFromSelection() = 0;
  virtual HRESULT WINAPI get_IsSelected(BOOL* selected) = 0;
  virtual HRESULT WINAPI get_SelectionContainer(IRawElementProviderSimple** container) = 0;
};

struct IInvokeProvider : IUnknown {
  // Distinct from IDispatch::Invoke by its parameters. An object that is both IAccessible and
  // IInvokeProvider overrides the two separately.
  virtual HRESULT WINAPI Invoke() = 0;
};

// The WM_GETOBJECT answer that hands out the provider (a ticket, as LresultFromObject); 0 for
// no provider.
LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wparam, LPARAM lparam, IRawElementProviderSimple* el);
// The window's own provider, which the core places the window's providers under.
HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider);
BOOL WINAPI UiaClientsAreListening();
// Logged (sys::accessibility_events) with the provider's window or node id.
HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id);

namespace sys {

// While a listener lives, UiaClientsAreListening answers true.
class listen_for_automation {
 public:
  // Counts the listener in, and the destructor counts it out. Copying is deleted because a copy
  // would be counted out without having been counted in.
  listen_for_automation();
  ~listen_for_automation();
  listen_for_automation(const listen_for_automation&) = delete;
  listen_for_automation& operator=(const listen_for_automation&) = delete;
};

}  // namespace sys
