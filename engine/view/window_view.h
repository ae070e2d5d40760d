// Implemented by: engine/view/
// html::window_view: the operations of the document view that a native window calls when its
// messages arrive (input, size, timers, posted work, animation ticks, closing, environment and
// resolution changes) and the window events it raises to scripts. The view implements it; the
// platform's window object (engine/platform/windows/) holds one and drives it.
#pragma once

#include <cstdint>
#include <string>

#include "base/resource.h"
#include "graphics/geom.h"
#include "sys/gdi/gdi.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class iwindow;

// What the frame control of a view asks of the window whose frame the engine draws.
class frame_host {
 public:
  virtual ~frame_host() = default;
  // Window states: 1 shown, 2 minimised, 3 maximised, 4 hidden, 5 full screen.
  virtual int window_state() = 0;
  virtual bool set_window_state(int state) = 0;
  virtual bool is_resizable() = 0;
  virtual bool is_maximizable() = 0;
  virtual bool request_close(bool forced) = 0;
  virtual gool::size client_size() = 0;
  // The band along the edges in which the pointer resizes the window.
  virtual gool::size resize_band() = 0;
};

class window_view : public tool::resource {
 public:
  // Mouse event kinds and key event kinds of the input operations.
  enum mouse_kind { MOUSE_MOVE = 2, MOUSE_UP = 3, MOUSE_DOWN = 4, MOUSE_DCLICK = 5, MOUSE_WHEEL = 6 };
  enum key_kind { KEY_DOWN = 0, KEY_UP = 1, KEY_CHAR = 2 };

  // The window that shows the view (null when it goes away).
  virtual void set_window(iwindow* window) = 0;

  // Input in view coordinates; buttons 1 left, 2 right, 4 middle, 8 and 16 the X buttons (for
  // wheels the delta word); flags are the modifier flags. Both answer whether the event was handled.
  virtual bool process_mouse_input(int kind, uint32_t buttons, uint32_t flags, gool::point at) = 0;
  virtual bool process_key_input(int kind, int key_code, uint32_t flags, const int32_t* virtual_key) = 0;
  virtual bool on_context_menu(gool::point at) = 0;
  // The element that held the mouse lost it.
  virtual void clear_capture_element() = 0;

  // A new client size; re-lays out the document.
  virtual void on_size(int width, int height) = 0;
  // Timers of the view (ids of 1000 and above); false for other ids.
  virtual bool on_timer(uintptr_t id) = 0;
  // Runs the posted work; true when nothing is left.
  virtual bool call_in_view_scope() = 0;
  // Posted events and functions waiting, plus 1 when the thread's dispatch has work.
  virtual int pending_work() = 0;
  virtual void on_animation_tick() = 0;

  // The closing event; true unless a handler cancelled it. `by_engine`: the engine asked itself.
  virtual bool request_close(bool by_engine) = 0;
  virtual bool is_closing() = 0;
  virtual bool paint_suspended() = 0;

  // The window gained or lost the keyboard focus.
  virtual void on_window_focus(bool gained) = 0;
  // The window-active state of the root element.
  virtual void set_window_active(bool active) = 0;
  // Settings, display or theme changed: media variables and styles are re-read.
  virtual void on_environment_change() = 0;
  virtual void close_popups_down() = 0;
  // The window that showed the element as a popup closed.
  virtual void on_popup_closed(element* /*el*/) {}
  // Closes the element's popup as the view does (its own popups first, the popup events); false
  // when the view does not show it.
  virtual bool close_popup(element* /*el*/, bool /*focus_back*/) { return false; }
  // The cached resolution is stale; restyle and relayout.
  virtual void reset_resolution() = 0;
  // The resolution of the window's monitor changed.
  virtual void set_resolution(gool::size dpi) = 0;
  // Sets or clears the moving-or-sizing flag.
  virtual void set_moving_or_sizing(bool on) = 0;

  // Raises a window event to scripts ("size", "move", "activate", ...), synchronously or queued;
  // `reason` is the event's reason (the activation state for "activate"). Sent events answer
  // whether a handler took them.
  virtual bool raise_window_event(const char16_t* name, bool post, int reason = 0) = 0;

  // Draws the view's part inside `area` (view coordinates) onto a window's drawing surface; the
  // caller has begun the frame and clipped to the area.
  virtual void draw(gool::graphics* surface, const gool::rect& area) = 0;
  // The window dropped its drawing surface (a lost device or a failed frame): device copies the
  // document keeps for it are stale.
  virtual void surface_lost() = 0;
  // The window could not draw at all (no surface, or every attempt failed): the host is told.
  virtual void report_graphics_failure() = 0;

  // The root element, which answers the "which view" question of other windows.
  virtual element* root() = 0;
  // Draws a popup's element with the top-left corner of its box at the surface's origin, after
  // giving it the size its popup placement asks for; false when it has no box to draw.
  virtual bool draw_popup_element(gool::graphics* surface, element* el) {
    (void)surface;
    (void)el;
    return false;
  }
  // Draws an element that has a child window of its own into that window's surface, the corner of
  // its border box at the surface's origin; false when it has no box to draw.
  virtual bool draw_window_element(gool::graphics* surface, element* el) {
    (void)surface;
    (void)el;
    return false;
  }
  // The root element's boolean attribute ("false", "no" and "off" are false); `def` when it is
  // absent or there is no document.
  virtual bool root_attribute_flag(const char16_t* name, bool def) {
    (void)name;
    return def;
  }
  // The engine draws the window's frame, asking the host for the window's part (null: the
  // system's frame is back): the view attaches its frame control to the root element, or drops it.
  virtual void set_window_frame(frame_host* /*host*/) {}
  // The frame part under a point of the view, as a non-client hit-test code (1 client, 2 caption,
  // 3 system menu, 10 to 17 the resizing edges and corners); 0 without a frame control.
  virtual int frame_hit_test(gool::point /*at*/) { return 0; }
  // Whether an element of the document matches the selector.
  virtual bool has_matching_element(const char16_t* selector) {
    (void)selector;
    return false;
  }

  // What a view that edits text, scrolls or captures the mouse also answers; a view without that
  // part keeps these answers (nothing handled, nothing captured).

  // Input-method text: kind 0 the composition being typed (empty: none any more), kind 1 committed
  // text; the target clause runs from `range_start` to `range_end` inclusive (-1: none); `caret`
  // is the cursor in the text (0x80000000: none).
  virtual bool on_ime_text(int /*kind*/, const std::u16string& /*text*/, int /*range_start*/,
                           int /*range_end*/, int /*caret*/) {
    return false;
  }
  // The input language changed (a locale name such as "ja-JP"; empty when unknown).
  virtual void set_input_language(const std::u16string& /*locale_name*/) {}
  // The window was enabled or disabled.
  virtual void enable_window(bool /*enabled*/) {}
  // A gesture begins at a point of the view (`wanted`: the gestures asked for), and one of its
  // steps (command, step flags, point, argument); both answer whether the view took it.
  virtual bool on_gesture_request(gool::point /*at*/, uint32_t& /*wanted*/) { return false; }
  virtual bool on_gesture(uint32_t /*command*/, uint32_t /*flags*/, gool::point /*at*/, double /*value*/) {
    return false;
  }
  // A drag of the process's drag loop over the window: entering, moving, dropping (point in view
  // coordinates, `mode` the allowed and proposed effects), leaving and cancelling. The first three
  // answer whether the view accepts the drop there.
  virtual bool on_drag_enter(int32_t /*mode*/, tool::resource* /*data*/, gool::point /*at*/, element* /*source*/) {
    return false;
  }
  virtual bool on_drag_over(int32_t /*mode*/, tool::resource* /*data*/, gool::point /*at*/, element* /*source*/) {
    return false;
  }
  virtual bool on_drop(int32_t /*mode*/, tool::resource* /*data*/, gool::point /*at*/, element* /*source*/) {
    return false;
  }
  virtual void on_drag_leave(element* /*source*/) {}
  virtual void on_drag_cancel(element* /*source*/) {}
  // The window was shown, hidden, minimised, maximised or restored.
  virtual void on_window_state_changed() {}
  // A request of the window's own scroll bar, as a scroll event code (0 home, 1 end, 2 step
  // forward, 3 step back, 4 page forward, 5 page back, 6 position) sent to the root element;
  // false when nothing took it (or there is no root).
  virtual bool on_scroll(bool /*vertical*/, int /*code*/, int /*position*/) { return false; }
  // The cursor the view shows over its window (an index of the system cursors, 0 the arrow); false
  // when it names none, so the window class's cursor stays.
  virtual bool current_cursor(int32_t& /*index*/) { return false; }
  // The cursor made from an image that the view shows instead (null: none).
  virtual HCURSOR current_cursor_handle() { return nullptr; }
  // Where the focus element's caret is (view coordinates); false without one.
  virtual bool caret_rect(gool::rect& /*out*/) { return false; }
  // The element holding the mouse (null: none), and whether an element is still in this view.
  virtual element* capture_element() { return nullptr; }
  virtual bool owns_element(element* /*el*/) { return false; }
};

}  // namespace html
