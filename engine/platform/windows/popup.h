// Popup windows: native top-level windows that show parts of a view's document (menus, drop-downs,
// tooltips) while the owner view lays them out and takes their input. A 20 ms watchdog closes them
// when another application comes to the foreground, and a per-thread message hook routes mouse
// input from popup windows to the owner view and closes popups on outside clicks.
#pragma once

#include <functional>
#include <memory>

#include "base/resource.h"
#include "dom/element.h"
#include "sys/user/user_types.h"
#include "view/iwindow.h"

namespace mswin {

class window;

inline constexpr const char16_t* POPUP_WINDOW_CLASS = u"PORVANE-POPUP";
inline constexpr const char16_t* POPUP_TRANSPARENT_CLASS = u"PORVANE-POPUP-TRANSPARENT";
// The class of the child windows of elements (popups of kind 4).
inline constexpr const char16_t* ELEMENT_WINDOW_CLASS = u"PORVANE-ELEMENT";
inline constexpr UINT_PTR POPUP_WATCHDOG_ID = 175;

class popup : public tool::resource {
 public:
  // Kinds: 1 and 2 popups (2 topmost), 3 a popup that survives losing the foreground and brings its
  // owner forward when clicked, 4 the child window of a windowed element (no input routing).
  popup(window* owner, int kind, int placement) : owner_(owner), kind_(kind), placement_(placement) {}
  ~popup() override = default;

  HWND hwnd() const { return hwnd_; }
  window* owner() const { return owner_; }
  int kind() const { return kind_; }
  int placement() const { return placement_; }
  bool layered() const { return layered_; }

  // The one element of the owner's view that the popup shows.
  void set_element(html::element* el) { element_ = el; }
  html::element* element() const { return element_.ptr(); }

  // Painting is the backend's: WM_PAINT of an ordinary popup, of a layered one, and WM_PRINTCLIENT.
  // The base draws nothing (the area is only validated).
  virtual bool paint_rect(HDC, const RECT&) { return false; }
  virtual bool paint_layered() { return false; }
  virtual bool paint_dc(HDC, const RECT&) { return false; }
  gool::size client_size() const;
  gool::size window_size() const;

  // Kind 4: where the element's child window goes (view coordinates), asked each time the owner
  // places its child windows, and the window interface it answers for itself (element_window.cpp).
  std::function<gool::rect()> place;
  html::iwindow* face();

 protected:
  bool painting_guard_ = false;
  tool::handle<html::element> element_;
  std::unique_ptr<html::iwindow> face_;

 private:
  friend class window;
  friend LRESULT CALLBACK popup_window_proc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK element_window_proc(HWND, UINT, WPARAM, LPARAM);
  HWND hwnd_ = nullptr;
  window* owner_;  // the owner closes its popups before it goes
  int kind_;
  int placement_;
  bool layered_ = false;
};

// Registers both popup classes once per process; true when they exist.
bool register_popup_window_classes();
LRESULT CALLBACK popup_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The procedure of an element's child window: it paints the element and hands mouse input to the
// owner's window.
LRESULT CALLBACK element_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The WH_GETMESSAGE hook a thread gets with its first popup.
LRESULT CALLBACK popup_message_hook(int code, WPARAM wparam, LPARAM lparam);
// Removes this thread's popup hook (the last engine window went); false when it had none.
bool drop_popup_hook();
// One window's step of the hook: true when the message was redirected to the window (changed in
// place). Windows of other threads are only compared by handle (and brought forward for a click
// into a popup of kind 3); their popups are theirs to close.
bool route_popup_input(window& w, MSG& m);

}  // namespace mswin
