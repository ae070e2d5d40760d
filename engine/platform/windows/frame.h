// Top-level engine windows: mswin::frame<W> makes the native window of an ordinary top-level
// window and mswin::dialog<W> that of a modal dialog, over a backend window W (an mswin::window
// subclass). The frame window procedure routes every message to the common handler and then to
// the host's delegate procedure, and posts WM_QUIT when the main window is destroyed.
#pragma once

#include "platform/windows/window.h"

namespace mswin {

// The frame window class name of a flavour: "PORVANE-FRAME" followed by the flavour's suffix
// ("" for Direct2D, "-gdi+" for GDI+).
inline constexpr const char16_t* FRAME_WINDOW_CLASS = u"PORVANE-FRAME";

// What the frame window procedure keeps per frame, whatever the backend.
struct frame_part {
  delegate_proc delegate = nullptr;
  void* delegate_param = nullptr;
  bool creating = false;
  bool close_requested = false;
};

// Registers the frame class of a flavour once per process; answers the class name (empty on
// failure).
std::u16string register_frame_class(const char16_t* suffix);
LRESULT CALLBACK frame_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The shared creation of a frame's native window (see frame<W>::create_native_window).
HWND create_frame_native_window(window& w, frame_part& part, const window_params& params,
                                const char16_t* suffix);
// Destroys a dialog, giving its owner back the input; false without a window.
bool destroy_dialog(HWND dialog);

template <class W>
class frame : public W, public frame_part {
 public:
  frame(html::window_view* view, const window_params& params) : W(view, params) {}

  frame_part* as_frame() override { return this; }
  // Registers the class, creates the native window and places it; null (with the failure shown
  // to the user) when the system refuses the window.
  virtual HWND create_native_window(const window_params& params) {
    return create_frame_native_window(*this, *this, params, W::frame_class_suffix());
  }
};

template <class W>
class dialog : public frame<W> {
 public:
  using frame<W>::frame;

  HWND create_native_window(const window_params& params) override {
    HWND h = frame<W>::create_native_window(params);
    if (h && !this->close_requested) {
      // A dialog without a document is marked for closing.
      if (this->view() && this->view()->root())
        this->creating = false;
      else
        this->close_requested = true;
      return h;
    }
    destroy_dialog(h);
    return nullptr;
  }

  bool destroy_window() override { return destroy_dialog(this->hwnd()); }
};

}  // namespace mswin
