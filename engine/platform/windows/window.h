// mswin::window: the object behind an engine window. It holds the window's view (html::window_view)
// and implements the window interface the view calls (html::iwindow); the common message handler
// turns the window's messages into its operations. The native window is attached and detached
// here, which also keeps the process registry from window handles to window objects.
//
// window.cpp: attach and detach, the registry, paint, events raised to scripts, size limits.
// window_geometry.cpp: positions and sizes, coordinate conversion, frame margins and metrics,
//   resolution, monitors, the "which view" question.
// window_timers.cpp: timers, idle work, the animation tick, event pumping.
// window_media.cpp: the window's media variables.
// window_frame.cpp: engine-drawn frames, style flags, icon, caption, closing.
#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "base/resource.h"
#include "graphics/image/image.h"
#include "platform/windows/drag_images.h"
#include "platform/windows/ime_state.h"
#include "platform/windows/window_controls.h"
#include "platform/windows/window_params.h"
#include "sys/ime/imm.h"
#include "sys/user/user_types.h"
#include "view/iwindow.h"
#include "view/window_view.h"

namespace mswin {

// Reserved timer ids of an engine window.
inline constexpr UINT_PTR IDLE_TIMER_ID = 0xFFFFFFAC;
inline constexpr UINT_PTR TICK_TIMER_ID = 0xFFFFFFAA;
inline constexpr int32_t UNSET = int32_t(0x80000000);

struct frame_part;
class popup;

class window : public tool::resource, public html::iwindow {
 public:
  HALVIR_TYPE_TOKEN(window, tool::resource)

  window(html::window_view* view, const window_params& params);
  ~window() override;

  HWND hwnd() const { return hwnd_; }
  html::window_view* view() const { return view_.ptr(); }
  int kind() const { return kind_; }

  // The window object of a handle, from the process registry.
  static tool::handle<window> from_hwnd(HWND hwnd);
  // Windows registered (the popup hook's "last window" test).
  static size_t registered_count();

  // Attach: the class gets CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW and the handle is registered;
  // null detaches and unregisters.
  void set_hwnd(HWND hwnd);
  virtual void on_create();
  virtual void on_destroy();
  // The frame part of a top-level engine window (frame.h); null for other windows.
  virtual frame_part* as_frame() { return nullptr; }
  // The suffix of this flavour's frame window class name.
  static const char16_t* frame_class_suffix() { return u""; }
  // Destroying the main window ends the thread's message loop.
  bool is_main_window() const { return main_window_; }
  // DestroyWindow; false without a window.
  virtual bool destroy_window();

  // ---- window.cpp: messages that become view calls and script events.
  void on_paint();
  // Draws the invalid part into the paint DC; the backend windows implement it.
  virtual void paint(HDC dc, const RECT& area);
  void on_move();
  void on_activate(int state);
  void on_set_focus(HWND previous);
  void on_kill_focus(HWND next);
  void on_enter_size_move();
  void on_exit_size_move();
  void on_dpi_changed(UINT dpi_x, UINT dpi_y);
  void on_theme_changed();
  void on_state_change();
  void on_event_subscribed(const tool::ustring& name) override;
  void on_space_change() override;
  int is_on_current_desktop() override;
  LRESULT hit_test(WPARAM wparam, LPARAM lparam, int* handled);
  LRESULT on_nc_calc_size(WPARAM wparam, LPARAM lparam, int* handled);
  bool on_sizing(int edge, RECT& rect);
  // WM_SETCURSOR over the client area: shows the view's cursor; false when the view names none.
  bool set_cursor_from_view();
  // Shows a system cursor by its index (0 the arrow, 1 the I-beam, ... 13 the hand, 16 none at
  // all; -1 and unknown indexes give the arrow). Ignored while a non-client mouse message is
  // delivered.
  void set_cursor(int32_t index) override;
  // Shows a cursor made from an image; cursor_index() is then IMAGE_CURSOR_INDEX.
  void set_cursor_handle(HCURSOR cursor) override;
  static constexpr int32_t IMAGE_CURSOR_INDEX = 0x100;
  int32_t cursor_index() const { return cursor_; }
  // ---- window_accessibility.cpp
  // WM_GETOBJECT: the root element's MSAA object for OBJID_CLIENT, the UI Automation root provider
  // for UiaRootObjectId when the host switched UI Automation on; other ids are left to the default
  // procedure. Either answer marks the window as served, so it raises that kind's events.
  virtual LRESULT on_get_object(WPARAM wparam, LPARAM lparam, int* handled);
  void accessibility_notice(html::element* target, uint32_t code) override;
  bool notify_focus(html::element* el, bool flag) override;
  bool notify_focus_element(html::element* el) { return notify_focus(el, true); }
  bool msaa_in_use() const { return msaa_in_use_ == 1; }
  bool uia_in_use() const { return uia_in_use_ == 1; }
  // ---- window_menus.cpp
  // WM_COMMAND: a command of the window's native menu bar becomes a click on the LI element whose
  // node id has it in its low 16 bits; false when nothing took it.
  virtual bool menu_bar_command(WPARAM wparam, LPARAM lparam);
  // The element whose "sys-menu-bar" control made the window's menu bar (weak).
  void set_menu_bar_element(html::element* el);
  tool::handle<html::element> menu_bar_element() const;
  // The DWM side of a frame type change (the new type and the type now in force): "extended"
  // extends the frame by one pixel, "solid" resets it when in force, "solid-with-shadow" turns
  // non-client rendering on with a top margin. False when DWM's functions are missing.
  bool set_frame_effect(int type, int in_force);

  bool min_size(gool::size& out) const;
  bool max_size(gool::size& out) const;
  // Both parts non-zero set the size; otherwise it is unset.
  bool set_min_size(gool::size s) override;
  bool set_max_size(gool::size s) override;
  void set_aspect_ratio(float r) { aspect_ratio_ = r; }
  float aspect_ratio() const { return aspect_ratio_; }

  // 0 no window, 1 shown, 2 minimised, 3 maximised, 4 hidden, 5 full screen.
  int window_state() const override;
  // Moves the window into a state (window_state.cpp); false without a window.
  bool set_window_state(int state) override;
  bool is_full_screen() const { return full_screen_; }

  // ---- window_frame.cpp: frames, styles, icon, caption and closing.
  // 0: the system draws the frame; 1 to 4 the engine does (window_controls.h). False without a
  // document.
  bool set_frame_type(int type) override;
  int frame_type() const override { return frame_type_; }
  // A frame type of 0 or 4 keeps WS_THICKFRAME in step.
  bool set_resizable(bool on) override;
  // Cached; by default application windows are, unless the root element says otherwise.
  bool is_resizable();
  bool set_topmost(bool on);
  bool is_topmost() const;
  bool set_minimizable(bool on) override;
  bool is_minimizable() const;
  bool set_maximizable(bool on) override;
  bool is_maximizable() const;
  // WS_EX_LAYERED by the engine's choice.
  void set_layered(bool on);
  bool layered() const { return layered_; }
  // Makes the system recompute the frame (styles changed).
  void refresh_frame();
  // Null clears the icon; false when no icon could be made of the image.
  bool set_icon(gool::image* img) override;
  gool::image* icon() const { return icon_.ptr(); }
  // The shell's notices: FlashWindowEx with the flags (FLASHW_STOP stops), answering its result;
  // the notification-area icon (the image at 64 x 64, the tooltip cut to 127 characters; added by
  // the first call, modified by later ones) and its place on the screen (false when unknown).
  bool flash(DWORD flags, UINT count);
  bool set_tray_icon(gool::image* img, tool::wchars tip);
  bool remove_tray_icon();
  bool tray_icon_place(gool::rect& place);
  // The backdrop behind the window (0 none ... 5 custom): kept, and the view told of the change.
  int backdrop() const { return backdrop_; }
  bool set_backdrop(int mode);
  // Posts WM_CLOSE (wParam 0 when forced, else the window handle); child windows post nothing.
  bool request_close(bool forced);
  tool::ustring caption();
  bool set_caption(const tool::ustring& text) override;
  bool show();
  // Whether the engine draws the frame's controls, so non-client mouse messages reach the view.
  virtual bool has_window_controls() const { return frame_type_ != 0; }

  // ---- window_geometry.cpp: html::iwindow and the geometry of the window.
  gool::point window_position() override;
  gool::point client_origin() override;
  gool::point cursor_position() override;
  gool::size client_size() override;
  gool::size window_size() override;
  void invalidate_area(const gool::rect& area) override;
  void update_window() override;
  gool::rect monitor_area(const gool::rect& area) override;
  bool monitor_work_area(int index, gool::rect& out) override;
  bool set_window_rect(const gool::rect& screen) override;
  bool notify_accessibility_event(uint32_t event, int32_t object_id) override;
  // window_drag.cpp: the process's drag loop.
  bool begin_drag(tool::resource* data, uint32_t effects, html::element* source, gool::image* picture,
                  gool::point offset, uint32_t& chosen) override;
  // The pictures the pointer shows while dragging `content` held at `offset`: over the system's
  // arrow, or the content alone for all three when the arrow has no picture.
  drag_pictures make_drag_images(gool::image* content, gool::point offset);
  gool::rect frame_insets() override;
  bool is_shown() override;

  void refresh();
  void invalidate_rect(const gool::rect& area);
  void update_now();
  // A system metric at the window's resolution.
  int system_metric(int index);
  // The system frame's thickness on each side.
  RECT frame_margins();
  // Moves the window; with `client`, the rectangle is where the client area goes.
  void move_to(const RECT& screen, bool client);
  gool::size resolution();
  // Forgets the cached resolution and client size (environment changes).
  void reset_caches();
  // Device pixels of a frame metric id (19 to 28, see the style keywords); 10 for others.
  int frame_metric(int id);
  gool::size work_area_size();
  int monitor_index();
  bool contains_point(POINT screen);
  // The root element of the view of another window of this thread, through "HalvirWhois".
  static html::element* query_root(HWND other);

  // ---- popup.cpp
  // A popup window at a screen rectangle, shown without activation; null when it cannot be made.
  tool::handle<popup> create_popup(const gool::rect& screen, int kind, int placement, bool transparent,
                                   html::element* el = nullptr);
  // The view's popups (html::iwindow): a window per element, moved and closed by element.
  bool open_popup(html::element* el, html::element* anchor, int kind, const gool::rect& screen) override;
  bool move_popup(html::element* el, const gool::rect& screen) override;
  bool close_popup_window(html::element* el) override;
  gool::rect work_area(const gool::rect& area) override;
  // element_window.cpp: the child windows of elements (popups of kind 4).
  tool::handle<tool::resource> create_element_window(html::element* el, std::function<gool::rect()> place) override;
  bool destroy_element_window(html::element* el) override;
  html::iwindow* element_window(html::element* el) override;
  void place_child_windows() override;
  tool::handle<popup> element_window_of(html::element* el);
  tool::handle<popup> popup_of_element(html::element* el);
  // The popup object of a new popup window; the backends make their painting kind.
  virtual tool::handle<popup> make_popup(int kind, int placement);
  // Closes a popup (not while a menu loop runs): the view's bookkeeping for its element, then its
  // window; false when it was not open.
  bool close_popup(popup* p);
  // Closes every popup of the window (the view first does its bookkeeping).
  void close_all_popups();
  // The popup (not a windowed element's child) whose window this is; null for others.
  tool::handle<popup> popup_of(HWND h);
  std::vector<tool::handle<popup>> popups();
  void forget_popup(popup* p);
  // Windows registered, in registration order (the popup hook walks them).
  static std::vector<tool::handle<window>> registered_windows();
  bool is_active() const;

  // ---- window_media.cpp
  void fill_media_variables(html::media_variables& vars) override;
  // The graphics layer of the backend that draws the window (0 when none does).
  virtual int32_t graphics_layer() const { return 0; }

  // ---- window_timers.cpp
  UINT_PTR set_timer(UINT_PTR id, UINT period_ms) override;
  // Asks for the posted work to run soon; callable from any thread.
  void request_idle() override;
  void stop_idle();
  bool request_animation_tick() override;
  // Whether an animation may start now (never while minimised by the engine).
  bool can_start_animation() override { return hwnd_ && !minimised_; }
  void set_minimised(bool on) { minimised_ = on; }
  bool minimised() const { return minimised_; }
  // Pumps messages in one of the modes 0 to 4; false when the window is gone or WM_QUIT came.
  bool process_pending_messages(int mode, bool& not_cancelled) override;
  UINT_PTR idle_timer() const { return idle_timer_; }
  void forget_tick_timer() { tick_timer_ = 0; }

  // State the message handler keeps here.
  LONG message_time = 0;
  gool::point last_mouse;
  uint8_t non_client_input = 0;
  int32_t focus_setting = 0;
  int show_command = -1;
  // The input method's composition as the window knows it (ime_state.h).
  ime_state ime;
  uint8_t ime_enabled = 0;  // the input language has an input method

  // ---- window_scroll.cpp: the window's own scroll bars. Ranges pack the minimum in the low and
  // the maximum in the high 32 bits; `keep_shown` shows a bar that is not needed, disabled.
  bool set_hscroll(uint64_t range, bool keep_shown, gool::size& client);
  bool set_vscroll(uint64_t range, bool keep_shown, gool::size& client);
  gool::point scroll_pos();
  int set_scroll_pos(gool::point pos);
  bool hscroll_needed(bool& needed);
  bool vscroll_needed(bool& needed);
  // WM_HSCROLL / WM_VSCROLL as a scroll request to the root element.
  bool on_scroll_message(bool vertical, WPARAM wparam, int* handled);

  // ---- window_timers.cpp: a modal loop over this window (dialogs); false when the window cannot
  // show, else whether the dialog got a result.
  virtual bool run_modal_loop();
  // Whether the dialog's result was set (dialogs keep it; plain windows have none).
  virtual bool has_dialog_result() { return false; }

 protected:
  tool::handle<html::window_view> view_;
  HWND hwnd_ = nullptr;
  int kind_ = 5;
  bool main_window_ = false;
  bool is_child_ = false;
  int frame_type_ = 0;
  tool::handle<window_controls> controls_;  // while the engine draws the frame
  int32_t resizable_ = 255;                 // 255: not decided yet
  bool layered_ = false;
  tool::handle<gool::image> icon_;
  HICON icons_[2] = {nullptr, nullptr};  // made from icon_: small and big
  HICON tray_icon_ = nullptr;            // shown in the notification area while set
  bool tray_shown_ = false;
  int backdrop_ = 0;
  int32_t cursor_ = -1;                  // the system cursor shown over the client area
  uint8_t msaa_in_use_ = 255;            // tri-states: assistive clients asked for objects
  uint8_t uia_in_use_ = 255;
  bool ole_initialized_here_ = false;    // WM_GETOBJECT initialised OLE on the window's thread
  tool::weak_handle<html::element> menu_bar_element_;
  // Raises a UI Automation event for the window, when clients listen.
  void raise_window_automation_event(int event_id);

 private:
  // The frame styles of the engine-drawn frame types, put on and taken off.
  void apply_frame_styles();
  void restore_frame_styles();

 protected:
  bool painting_ = false;
  bool painting_guard_ = false;  // a backend's frame is being drawn
  bool minimised_ = false;
  bool full_screen_ = false;
  gool::size min_size_{UNSET, 0};
  gool::size max_size_{UNSET, 0};
  float aspect_ratio_ = std::numeric_limits<float>::infinity();
  gool::size cached_client_{0, 0};
  int32_t cached_dpi_x_ = UNSET, cached_dpi_y_ = UNSET;
  UINT_PTR idle_timer_ = 0;
  bool set_scroll_bar(int bar, uint64_t range, bool keep_shown, gool::size& client);
  UINT_PTR tick_timer_ = 0;
  DWORD thread_id_ = 0;
  HWND parent_hwnd_ = nullptr;     // the parent view's window (or the owner given by handle)
  bool parent_is_handle_ = false;  // the owner is a window of the host's, not a view's
  std::mutex popups_lock_;         // the list is compared from other threads' hooks
  std::vector<tool::handle<popup>> popups_;
};

// The window's "which view" answer: the root element behind a window, asked through the registered
// message. Only addresses handed out by query_root are ever written.
bool whois_slot_is_live(LPARAM address);

// Coordinate conversions between the screen and a window's view (client or window space,
// mirrored for right-to-left windows).
void mirror_rtl_x(HWND hwnd, int& x);
void screen_to_view_point(HWND hwnd, POINT& pt, bool client);
void view_to_screen_point(HWND hwnd, POINT& pt, bool client);

}  // namespace mswin
