// Implemented by: engine/platform/windows/
// html::iwindow: what a view asks of the native window that shows it: where the window is, how big
// its client area is, how points move between the screen and the view, repainting, the monitor it
// is on, whether it is shown, waking the view's pump, the
// window timers that carry the view's timers and the window's media variables. The platform's window object implements it; popups will too.
#pragma once

#include <functional>

#include "base/resource.h"
#include "base/string.h"
#include "dom/ports/view.h"
#include "graphics/geom.h"
#include "sys/gdi/gdi.h"
#include "sys/wintypes.h"

namespace gool {
class image;
}

namespace html {

class iwindow {
 public:
  virtual ~iwindow() = default;

  // Screen position of the window's top-left corner (where it returns to when minimised or hidden).
  virtual gool::point window_position() = 0;
  // Screen position of the view's origin.
  virtual gool::point client_origin() = 0;
  // The cursor in view coordinates.
  virtual gool::point cursor_position() = 0;
  virtual gool::size client_size() = 0;
  virtual gool::size window_size() = 0;
  // Asks for a repaint of part of the view (view coordinates).
  virtual void invalidate_area(const gool::rect& area) = 0;
  virtual void update_window() = 0;
  // The rectangle of the monitor nearest to `area` (screen coordinates), or to the window when
  // `area` is empty.
  virtual gool::rect monitor_area(const gool::rect& area) = 0;
  virtual bool is_shown() = 0;
  // Makes the window's thread run the view's pump soon; callable from any thread.
  virtual void request_idle() = 0;
  // Starts the window timer with the id (a period of 0 kills it); answers the timer's id or 0.
  virtual UINT_PTR set_timer(UINT_PTR id, UINT period_ms) = 0;
  // Adds what the window knows to the view's media variables (its size, the display, the input
  // devices, system settings); the view has filled its own ones first.
  virtual void fill_media_variables(media_variables&) {}
  // Whether the view may start an animation now; a window that is minimised (or gone) starts none,
  // and showing it again runs the next tick.
  virtual bool can_start_animation() { return true; }
  // Arms the one-shot timer that runs the view's animation tick soon; false when none is armed.
  virtual bool request_animation_tick() { return false; }
  // Shows a system cursor over the window (0 the arrow, 1 the I-beam, ... 13 the hand).
  virtual void set_cursor(int32_t /*index*/) {}
  // Shows a cursor made from an image over the window (the caller keeps it alive).
  virtual void set_cursor_handle(HCURSOR /*cursor*/) {}
  // Pumps the window's thread (mode 0: waits for one message and dispatches it); false when the
  // window is gone or the application quits, and for a window without a loop of its own.
  virtual bool process_pending_messages(int /*mode*/, bool& /*not_cancelled*/) { return false; }

  // Popup windows that show one element of the view (menus, lists, tooltips), at a rectangle of
  // the screen: kind 1 ordinary, 2 topmost, 3 survives losing the foreground. The window tells the
  // view when one closes (window_view::on_popup_closed). A window without them opens none.
  virtual bool open_popup(element* /*popup*/, element* /*anchor*/, int /*kind*/, const gool::rect& /*screen*/) {
    return false;
  }
  virtual bool move_popup(element* /*popup*/, const gool::rect& /*screen*/) { return false; }
  virtual bool close_popup_window(element* /*popup*/) { return false; }
  // The work area of the monitor nearest to `area` (screen coordinates).
  virtual gool::rect work_area(const gool::rect& area) { return monitor_area(area); }

  // Native child windows of elements: one per element, shown over the rectangle (view
  // coordinates) that `place` answers each time the window places its child windows, drawing only
  // that element. The answer is the child window's object (null when the window makes none);
  // dropping it leaves the window, destroy_element_window takes it away.
  virtual tool::handle<tool::resource> create_element_window(element* /*el*/, std::function<gool::rect()> /*place*/) {
    return {};
  }
  virtual bool destroy_element_window(element* /*el*/) { return false; }
  // The window interface of an element's child window; null when it has none.
  virtual iwindow* element_window(element* /*el*/) { return nullptr; }
  // Moves, sizes, shows and hides the child windows of elements to follow the layout.
  virtual void place_child_windows() {}

  // What the root element asks of a top-level window; a window without these changes nothing and
  // answers false.
  // The work area of a monitor by index; false for an unknown index.
  virtual bool monitor_work_area(int /*index*/, gool::rect& /*out*/) { return false; }
  // The window's rectangle on the screen (outer, frame included).
  virtual gool::rect window_rect() {
    gool::point p = window_position();
    gool::size s = window_size();
    return {p.x, p.y, p.x + s.x, p.y + s.y};
  }
  // Moves and sizes the window to an outer rectangle on the screen.
  virtual bool set_window_rect(const gool::rect& /*screen*/) { return false; }
  // The system frame's thickness on each side (left, top, right, bottom).
  virtual gool::rect frame_insets() { return {0, 0, 0, 0}; }
  // 0 the system draws the frame; 1 transparent, 2 solid, 3 solid with shadow, 4 extended.
  virtual bool set_frame_type(int /*type*/) { return false; }
  virtual int frame_type() const { return 0; }
  virtual bool set_resizable(bool /*on*/) { return false; }
  virtual bool set_minimizable(bool /*on*/) { return false; }
  virtual bool set_maximizable(bool /*on*/) { return false; }
  // Both parts non-zero set the limit; otherwise it is unset.
  virtual bool set_min_size(gool::size /*s*/) { return false; }
  virtual bool set_max_size(gool::size /*s*/) { return false; }
  virtual bool set_icon(gool::image* /*img*/) { return false; }
  virtual bool set_caption(const tool::ustring& /*text*/) { return false; }
  // 0 no window, 1 shown, 2 minimised, 3 maximised, 4 hidden, 5 full screen.
  virtual int window_state() const { return 0; }
  virtual bool set_window_state(int /*state*/) { return false; }
  // Runs the process's drag loop with the data set and the allowed effects until the button is
  // released (a drop) or Escape is pressed (a cancel); the windows under the pointer get the drop
  // target notifications. `picture` (or null) is what the pointer carries, `offset` where the
  // pointer holds it. False when the loop cannot run; `chosen` is the dropped effect (0 when
  // cancelled or refused).
  virtual bool begin_drag(tool::resource* /*data*/, uint32_t /*effects*/, element* /*source*/,
                          gool::image* /*picture*/, gool::point /*offset*/, uint32_t& /*chosen*/) {
    return false;
  }
  // Raises an accessibility event about an object of the window (an element's unique id).
  virtual bool notify_accessibility_event(uint32_t /*event*/, int32_t /*object_id*/) { return false; }
  // A behavior event (its code with flags) the view is about to send to the element: the window
  // tells assistive clients what it means for them.
  virtual void accessibility_notice(element* /*target*/, uint32_t /*code*/) {}
  // The focus moved to the element (`flag`: tell MSAA clients too); answers whether MSAA clients
  // are served.
  virtual bool notify_focus(element* /*el*/, bool /*flag*/) { return false; }
  // A script subscribed to the window event of that name ("spacechange" asks the system for its
  // virtual-desktop notices).
  virtual void on_event_subscribed(const tool::ustring& /*name*/) {}
  // The display space changed (another virtual desktop became current): the media are evaluated
  // again and "spacechange" is posted.
  virtual void on_space_change() {}
  // 1 when the window is on the current virtual desktop, 0 when not, 255 when that cannot be told.
  virtual int is_on_current_desktop() { return 255; }
};

}  // namespace html
