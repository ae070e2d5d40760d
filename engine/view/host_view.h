// html::host_view: the document host of one window. It is the html::view that documents see and
// the html::window_view that the native window drives (through its window() face); it owns the
// current document, the posted events and calls with their pump, the view timers, the deferred
// update queue, the handler chain of view-level controls, the debug output of what runs for it,
// and the process-wide registry of views by window handle.
//
// Areas: host_view.cpp (object, registry, current view, language, close, destroy),
// view_pump.cpp (posted events and calls, delivery, timers, idle tick, calls from other threads),
// view_debug.cpp (debug output), view_draw.cpp (draw, size, sizing, default style),
// view_services.cpp (refresh, scrolling into view and other small services), view_mouse.cpp (hit
// testing, capture, events root, mouse input and its timers).
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/application.h"
#include "dom/ports/control.h"
#include "dom/ports/event_handler.h"
#include "dom/ports/view.h"
#include "graphics/geom.h"
#include "graphics/resolution.h"
#include "graphics/text_layout.h"
#include "view/event.h"
#include "view/iwindow.h"
#include "view/pump.h"
#include "view/request_host.h"
#include "view/update_queue.h"
#include "view/window_attributes.h"
#include "view/window_view.h"

namespace gool {
class graphics;
class image;
class bitmap;
}

namespace html {

class istream;

// The word of the root's "window-state" attribute for a window state ("" for unknown states).
const char16_t* window_state_word(int state);

class host_view;
class window_frame_ctl;
class highlighter_ctl;

// Where debug output goes: (subsystem, severity, text).
class debug_output_sink : public tool::resource {
 public:
  virtual void output(int subsystem, int severity, tool::wchars text) = 0;
};

// The engine-wide debug-output callback that the host installs (null: dropped).
using debug_output_callback = void (*)(void* param, int subsystem, int severity, const char16_t* text,
                                       size_t length);
void set_debug_output_callback(debug_output_callback cb, void* param);
bool engine_debug_mode();
void set_engine_debug_mode(bool on);

// Formats narrow text and sends it to the current view's debug output, else to the engine-wide
// callback. Subsystems: 0 markup, DOM, behaviors, windows; 1 style scripts; 2 style sheets;
// 3 scripts. Severity: 1 warning, 2 error.
void debug_printf(int subsystem, int severity, const char* format, ...);

// The process-wide media variables, which every new view copies: the engine's own, built on first
// use, and whatever the host set since. A copy, taken under the lock the setter takes.
media_variables process_media_vars();
// Stores each entry of the map (keys as text) in the process-wide variables, in the map's order;
// "lang" and "country" given together also become the process's language.
void set_global_media_vars(const tool::value& map);

// What a new view is made with (the view's part of the window parameters).
struct view_params {
  int32_t direction = 255;  // tri-state: set and not 0 is right-to-left
  host_view* parent = nullptr;
  bool survives_owner = false;
  bool main_window = false;
  int32_t kind = 5;
  int32_t debug = 255;  // 255: the engine-wide setting
};

// Window kinds.
enum window_kind : int32_t {
  POPUP_ELEMENT_WINDOW = 1,
  POPUP_WINDOW = 2,
  TOOL_WINDOW = 3,
  CHILD_WINDOW = 4,
  FRAME_WINDOW = 5,
  DIALOG_WINDOW = 6,
  PRINT_TARGET = 7,
};

inline constexpr int32_t UNSET_TRISTATE = 255;

// The element is in the tree of a document that this view shows (a detached element still
// remembers its parent, so the view link alone does not tell).
inline bool belongs_to(const element* el, const view* v) {
  return el && el->is_attached() && el->get_view() == v;
}

class host_view : public view, public event_handler, public pump {
 public:
  HALVIR_TYPE_TOKEN(host_view, view)

  host_view();
  ~host_view() override;

  // One count for both faces; destroying the last view keeps the application alive meanwhile.
  void on_last_release() override;

  // The face the native window holds and drives.
  window_view* window() { return &face_; }
  iwindow* native_window() const { return window_; }

  // ---- object (host_view.cpp) -------------------------------------------------------------------
  void init(const view_params& params);
  // Stores the native window handle and registers the view under it; 0 unregisters.
  void attach(uint64_t window_handle);
  uint64_t window_handle() const { return hwnd_; }
  // The view registered under a window handle, or null.
  static tool::handle<host_view> from_window_handle(uint64_t window_handle);
  // Registered views in registration order.
  static tool::array<tool::handle<host_view>> registered_views();
  // The view the current thread works for.
  static host_view* current();

  // Makes a view the thread's current one for a scope; nests.
  class current_view_scope {
   public:
    explicit current_view_scope(host_view* v);
    ~current_view_scope();
    current_view_scope(const current_view_scope&) = delete;
    current_view_scope& operator=(const current_view_scope&) = delete;

   private:
    tool::handle<view> view_;
    tool::handle<view> previous_;
  };

  // Input, focus changes and delivery run in event scopes: the outermost close (or a forced one)
  // applies the deferred updates once.
  class event_scope {
   public:
    event_scope(host_view* v, element* el, bool no_flush, bool force);
    ~event_scope();
    event_scope(const event_scope&) = delete;
    event_scope& operator=(const event_scope&) = delete;

   private:
    current_view_scope current_;
    host_view* view_;
    tool::handle<element> el_;
    int32_t saved_depth_;
    bool no_flush_;
    bool force_;
  };

  // The window was destroyed: owned views go, the pump stops, the per-window state is emptied.
  void on_destroy();
  bool is_destroyed() const { return destroyed_ == 1; }
  // Sends "closerequest" to the root; false when a handler cancelled it.
  bool request_close(int reason);
  void set_document(element* doc);
  element* document() const { return doc_.ptr(); }

  void set_owner(host_view* owner) { owner_ = owner; }
  tool::handle<view> owner() const { return owner_.lock(); }
  void set_survives_owner(bool on) { survives_owner_ = on; }
  bool survives_owner() const { return survives_owner_; }
  void set_main_window(bool on) { main_window_ = on; }
  // The host's device-independent-pixels flag of this view (the resolution provider's option
  // flag); it starts from the engine-wide one. Setting it restyles the document.
  bool logical_pixels() const { return logical_pixels_; }
  void set_logical_pixels(bool on);
  bool is_main_window() const { return main_window_; }
  void set_window_kind(int32_t k) { window_kind_ = k; }
  int32_t window_kind() const { return window_kind_; }
  bool is_popup_kind() const { return window_kind_ >= 1 && window_kind_ <= 3; }
  void set_debug_mode(int32_t mode) { debug_mode_ = mode & 0xFF; }
  bool is_rtl() const { return rtl_; }

  // Language: the stored one, else the system's "language-COUNTRY".
  tool::ustring language();
  static tool::ustring system_language();
  // Replaces the process's language and country (from the global media variables).
  static void set_system_language(const tool::ustring& language, const tool::ustring& country);
  tool::ustring owner_language();
  void set_language(const tool::ustring& lang);

  // Controls attached to the view itself, in attachment order.
  void attach_ctl(ctl* c);
  void detach_ctl(ctl* c);
  // Detaches the first attached control (in chain order) whose behavior name is the name, unless
  // it is pinned; it is told so. False when there is none.
  bool detach_ctl_by_name(tool::chars name);
  // The behavior lookup: the engine's registry, then this view's host, then the same for each
  // owner view in turn.
  tool::handle<ctl> find_ctl_for(element* el, tool::chars name) override;
  // A control made by the view's host; null without a host or when it makes none.
  tool::handle<ctl> host_ctl(element* el, tool::chars name);
  ctl* attached_controls() const { return controls_.ptr(); }
  // Highlights the element (none: nothing) with the built-in highlight image over it; false when
  // the element is none or not of this view. highlighter_ctl.cpp.
  bool highlight(element* el);
  tool::handle<element> highlighted_element() const;

  // ---- debug output (view_debug.cpp) ----------------------------------------------------------
  virtual void debug_output(int subsystem, int severity, tool::wchars text);
  virtual void debug_forward(int subsystem, int severity, tool::wchars text);
  void set_debug_sink(debug_output_sink* sink);
  void set_debug_forward(debug_output_sink* fwd) { debug_forward_sink_ = fwd; }

  // ---- pump (view_pump.cpp) -------------------------------------------------------------------
  // Queues a copy of a behavior event; with `once` an equal queued event is replaced. Any thread.
  virtual void post_event(event_behavior* e, bool once);
  // Delivers a behavior event now; answers whether it was handled. View's thread.
  virtual bool send_event(event_behavior* e);
  bool send_element_event(element* el, uint32_t code, int64_t reason) override;
  // Queues a callable for the view's thread; false when `once` and it is already queued. Any thread.
  virtual bool post_call(tool::functor* f, bool once);
  // Queues a function a script posted for the element, in line with the posted events; with
  // `unique` nothing is queued while the same function waits for that element. Any thread.
  void post_script_function(element* target, const tool::value& fn, bool unique);
  bool post_functor(std::function<bool()> fn, bool once);
  void exec(std::function<bool()> fn, bool wait) override;
  bool request_done(html::request* rq) override;
  // Runs the callable on the view's thread and answers its result; from another thread it waits
  // until the view ran it, or answers false (without it ever running) when the view does not get
  // to it within the time limit.
  bool run_in_view_thread(std::function<bool()> fn);
  virtual void wake_pump();
  virtual bool run_pump();
  bool call_in_view_scope();
  int posted_count();
  void deliver_posted(bool requeue);
  virtual void deliver_posted_event(posted_event* pe);
  virtual bool send_posted_event(posted_event* pe);
  virtual bool has_async_work();
  virtual bool pump_async();
  void post_content_change(element* el, uint32_t reasons);
  virtual void post_visual_state_change(element* el, uint8_t reason);
  void post_visibility_event(element* el, bool shown) override;
  // Wakes the pump of the newest registered view's top owner. Any thread.
  static void wake_top_view();

  // Timers: ids from the process counter; the window timer carries the id.
  timer_record* set_timer(element* el, uint32_t delay_ms, uint64_t key, int32_t kind);
  void kill_timer(element* el, uint64_t key, int32_t kind);
  void kill_timers_if(element* el, const std::function<bool(uint64_t key, int32_t kind)>& pred);
  void kill_all_timers();
  virtual bool on_timer(uintptr_t id);
  virtual void set_window_timer(uint64_t id, uint32_t delay_ms);
  // Timers of the view's own (no element) that fire; the mouse input answers them.
  virtual bool on_mouse_timer(uint64_t key, int32_t kind);
  // Fires due timers and runs the pumps of the thread's views, every 16th call.
  static void idle_tick();
  virtual uint32_t clock_ms() { return view_clock_ms(); }
  uint32_t current_time() override { return clock_ms(); }
  const tool::array<tool::handle<timer_record>>& timers() const { return timers_; }

  // ---- dispatch (event_dispatch.cpp) ----------------------------------------------------------
  virtual bool offer_gesture(element* el, event_gesture* e);
  virtual bool offer_exchange(element* el, event_exchange* e);
  virtual bool offer_command(element* el, event_command* e);
  virtual bool offer_behavior_event(element* el, event_behavior* e);
  virtual bool offer_scroll(element* el, event_scroll* e);
  virtual bool offer_focus(element* el, event_focus* e);
  virtual bool offer_key(element* el, event_key* e);
  virtual bool offer_mouse(element* el, event_mouse* e);
  virtual bool offer_timer(element* el, timer_record* t);
  // Script handlers of the element (or of the window without one); the plain view has none.
  virtual bool call_script_handlers(element* el, event* e);
  void notify_size_changed(element* el);
  bool has_size_handlers(element* el);
  // Layout found the element's client size changed: its size controls hear of it once, later.
  void element_size_changed(element* el) override;
  std::recursive_mutex* general_lock() override { return &view_lock_; }
  bool get_element_value(element* el, tool::value& out);
  bool set_element_value(element* el, const tool::value& val);
  element* events_root() const { return events_root_.lock().ptr(); }
  bool input_disabled() const { return enabled_ == 1; }
  void set_input_disabled(bool off) { enabled_ = off ? 1 : 0; }
  // The window was enabled or disabled: input follows, and a focus element kept meanwhile is
  // focused again (view_window.cpp).
  void enable_window(bool enabled);
  virtual void focus_notified(element*) {}

  // ---- hit testing and mouse input (view_mouse.cpp) -----------------------------------------------
  // The element under a point of the view: open popups (newest first), overlay layers (topmost
  // first), the capture element, then the document; null without a document.
  virtual element* hit_test(gool::point at);
  // Weak; null releases the capture and rechecks what is under the pointer.
  virtual void set_capture(element* el);
  element* capture() const { return capture_.lock().ptr(); }
  // The capture marked exclusive: every mouse event goes to it, wherever the pointer is.
  void capture_strict(element* el);
  // Confines interaction to a subtree (the root or null: no confinement); releases the capture.
  bool set_events_root(element* el);
  // Elements shown as popups, in opening order (dead ones are dropped by the hit test).
  tool::array<tool::weak_handle<element>>& popups() { return popups_; }

  // ---- popups (view_popups.cpp) ---------------------------------------------------------------
  // Shows an element in a popup window of the view's window, placed against the anchor (or the
  // point, view coordinates) by the placement word (popup_placement.h); an element already shown
  // is placed again. Show mode: 1 and 2 keep the window inside the work area (2 also closes the
  // popups the anchor is not in), 3 does not. Kind: 1 menus and lists, 2 topmost, 3 survives
  // losing the foreground; with kind 3 the popup keeps its size. True when shown or moved.
  bool show_popup(element* popup, element* anchor, int show_mode, uint32_t placement,
                  const gool::point* point, int kind);
  // Closes the element's popup: the popups anchored in it first, then "popupdismissing", then its
  // window; `focus_back` returns the focus to what had it when the popup opened.
  bool close_popup(element* el, bool focus_back);
  // Takes the element out of the flow and shows it on its own at the point (view coordinates) with
  // its alignment position (as a placement's popup half) there, at the size (device pixels) when
  // one is given. Window kinds: 1 a layer of the window, 2 a window attached to it, 3 a detached
  // one, 4 a popup that closes as menus do. True when shown.
  bool take_off_element(element* el, gool::point at, const gool::size* size, int window_kind, int alignment);
  // Puts a taken-off element back in its place in the flow.
  void restore_element(element* el);
  // Floats the element above the document: mode 1 a layer of the window at the point (document
  // coordinates), 2 the same in view coordinates, 3 and 4 a window of its own at the point (view
  // coordinates; the window keeps its size with 3). With a reference point 1 to 9 (as on a keypad)
  // that point of the margin box goes to `at`, which becomes the box's top-left corner. A negative
  // size grows from the point to the left or upwards; extents below 1 become 300 x 150. An
  // element that does not fit the window goes into a popup window (view_floating.cpp).
  bool float_element(element* el, gool::point& at, const gool::size* size, int mode, int reference);
  // Puts a floating element back into the flow.
  void unfloat_element(element* el);
  // Whether a floating element sticks out of its container or overlaps another open popup.
  bool needs_own_window(element* el);
  // The popup window of an element closed: the element leaves the list and "popupdismissed" is sent.
  bool on_popup_closed(element* el);
  // Whether the element is shown in a popup window now.
  bool is_shown_popup(element* el);
  // A native child window of the view's window for the element (window kind 3), placed at the
  // rectangle the function answers (view coordinates) whenever the view lays out; null when the
  // window makes none. Destroying it takes the window away. view_element_windows.cpp.
  tool::handle<tool::resource> create_element_window(element* el, int kind,
                                                     std::function<gool::rect(view*, element*)> place);
  bool destroy_element_window(element* el);
  iwindow* element_window(element* el) { return el && window_ ? window_->element_window(el) : nullptr; }
  // Moves the child windows of elements to where the layout puts their elements.
  void place_element_windows();
  // The anchor element of the popup that shows the element's popup, and the popup shown for an
  // anchor.
  element* find_popup_of_owner(element* anchor);
  // Closes the popups (but those marked to stay) that the element is not inside.
  void close_popups_outside(element* el);
  // Closes the popups whose anchor is inside the element (their own popups first).
  void close_popups_anchored_in(element* el);
  // The element goes: its popups and the popup it is shown in close.
  bool on_element_removed(element* el);
  bool close_document_popups();
  // The popup's border box on the screen for its placement; records the chosen side on it.
  gool::rect place_popup(element* popup, element* anchor, bool shown_before, uint32_t& placement,
                         int show_mode, int kind, const gool::point* point);

  // Mouse input types beyond the window layer's.
  enum mouse_input : int {
    MOUSE_ENTER = 0,
    MOUSE_LEAVE = 1,
    MOUSE_TICK = 7,
    MOUSE_IDLE = 8,
    MOUSE_TCLICK = 15,
    MOUSE_DRAG_REQUEST = 254,
    MOUSE_CLICK = 255,
    MOUSE_PREVIEW = 0xFFE,
    MOUSE_CHECK = 0xFFF,
    MOUSE_CURSOR_ONLY = 0x10002,
  };
  // Mouse timers of the view (element-less timers of kind 1).
  enum mouse_timer : uint64_t {
    LEAVE_POLL_TIMER = 11,
    IDLE_TIMER = 12,
    FIRST_TICK_TIMER = 13,
    TICK_TIMER = 14
  };
  // What the window layer calls for every mouse message (view pixels).
  virtual bool process_mouse_message(int type, uint32_t buttons, uint32_t key_state, gool::point at);
  // One input: targeting, hover transition, the event itself, the cursor.
  virtual bool process_mouse_input(int type, uint32_t buttons, uint32_t key_state, gool::point at);
  // The pointer left the window (at a point in view coordinates): hovered elements are left and
  // the pointer's timers stop. False when it was not inside.
  bool mouse_left(gool::point at);
  // Re-evaluates the element under the last position; answers the pointer-inside state, the last
  // input type when skipped, or the recheck's result.
  int recheck_mouse(bool force);
  void post_mouse_recheck(bool force);
  // The smooth-scrolling ancestor, or above the outermost disabled one; null without input.
  element* adjust_mouse_target(element* el);
  // The cursor that an element's style asks for; false when it names none.
  virtual bool cursor_of(element* el, gool::point element_pos, int32_t& cursor);
  // One step of a nested message loop on the window's thread (a control's drag): waits for a
  // message and dispatches it. False when the view has no window or the loop must end.
  virtual bool process_pending_messages();
  // The cursor kind of an image cursor: the handle cursor_of chose last.
  static constexpr int32_t IMAGE_CURSOR = 0x100;
  // Sets the window's cursor (cursor kinds of the system's shared cursors; 0 the arrow; an image
  // cursor).
  virtual void set_window_cursor(int32_t cursor) {
    window_cursor_ = cursor;
    if (!window_) return;
    if (cursor == IMAGE_CURSOR)
      window_->set_cursor_handle(image_cursor_);
    else
      window_->set_cursor(cursor);
  }
  HCURSOR image_cursor() const { return image_cursor_; }
  int32_t window_cursor() const { return window_cursor_; }
  // Whether the window under a point (view coordinates) is this view's own window.
  virtual bool is_own_window_at(gool::point at);
  // The longest pause between the clicks of a double click; the idle timer waits a little longer.
  virtual uint32_t double_click_time() { return 500; }
  // The longest pause between a double click and the press that makes it a triple click.
  virtual uint32_t delay_400() { return 400; }
  int32_t pointer_inside() const { return pointer_inside_; }
  gool::point last_mouse_position() const { return last_mouse_; }
  uint32_t last_mouse_buttons() const { return last_buttons_; }
  element* pressed_element() const { return pressed_.lock().ptr(); }
  bool accepts_input() const { return enabled_ != 1; }

  // ---- focus and tab order (view_focus.cpp) -----------------------------------------------------
  // Asked when keyboard navigation wraps: true when the host took the focus out of the view.
  virtual bool can_leave_view(bool /*forward*/) { return false; }
  // False stops keyboard navigation at the ends instead of wrapping.
  virtual bool can_wrap_focus() { return true; }
  // Every focus change: an element not yet styled and laid out gets it later, from the posted
  // calls. Cause: focus_cause; `by_window` when the native window gained or lost the focus.
  virtual bool set_focus(element* el, int32_t cause, bool by_window);
  // Performs the change: the focus request, focus-out and focus-in walks, blur and focus; true
  // also when a handler refused or redirected it; false when the view takes no input.
  virtual bool change_focus(element* el, int32_t cause, bool by_window);
  // After the old focus lost it (gained false) and the new one gained it.
  virtual void focus_changed(element* el, bool gained);
  // The native window gained or lost the input focus.
  virtual bool on_window_focus(bool gained);
  // The new and the old focus differ in wanting text input; false when nobody takes it.
  virtual bool focus_input_changed(element* el, bool wants_text_input);
  // The window was activated (1, 2 by a click) or deactivated (0): the root's owns-focus state.
  virtual bool on_activate(int state);
  // The element that had the focus last, kept while the window has none.
  element* previous_focus() const { return previous_focus_.lock().ptr(); }
  // The last focus change ended on another element than asked.
  bool focus_redirected() const { return focus_redirected_ == 1; }
  bool wants_caret() const { return wants_caret_ != 0; }

  // ---- keyboard (view_keys.cpp) -----------------------------------------------------------------
  // Key down (0), up (1) or character (2) from the window: the key event to the focus element,
  // then the fallbacks (cancel and default buttons, Tab, access keys) for what nobody handled.
  // The platform key code is the Windows virtual key, or -1 for characters.
  virtual bool process_key_input(int code, uint32_t key, uint32_t key_state, int32_t platform_key);
  // Key input the element tree left unhandled.
  virtual bool handle_unhandled_key(int code, uint32_t key, uint32_t key_state);
  // An input-method composition (kind 0) or its committed text (kind 1) as key events 3 and 4 to
  // the focus element; the clause runs from clause_start to clause_end inclusive (-1: none).
  virtual bool process_composition(int kind, tool::wchars text, int32_t clause_start, int32_t clause_end,
                                   int32_t caret);
  // The element a keyboard request is about: from the element (the focus without one), its
  // nearest focusable ancestor, then down through "current" descendants; null when none.
  element* context_element(element* el);
  // A context menu at a point of the view, or from the keyboard when both coordinates are
  // negative: the document picks the menu, which opens at the point or under the context element.
  bool context_menu_request(gool::point at);
  // Closes the open tooltips, the newest first; no element owns a tooltip then.
  void close_tooltips();
  // Whether a popup element is a tooltip (by its role).
  static bool is_tooltip(element* el);
  // ---- tooltips (view_tooltips.cpp) -----------------------------------------------------------------
  // The document's part of mouse input: leaving the tooltip's owner closes it; resting the pointer
  // shows the tooltip of the nearest element with one. True when a tooltip was shown or a request
  // handler answered with nothing to show.
  bool tooltip_on_mouse(element* doc, event_mouse* e);
  // A tooltip element for the owner: kind 0 the element with the id `text`, 1 plain text, 2 markup,
  // 3 the owner's own text; kept by the owner's document outside the tree. Null for other kinds
  // and unknown ids.
  tool::handle<element> make_tooltip(tool::wchars text, int kind, element* owner);
  element* tooltip_owner() const { return tooltip_owner_.lock().ptr(); }
  // The element's default action (a press): its controls first; when none takes it, the element
  // takes the focus when it can, and the answer is false.
  bool invoke_default_action(element* el);
  // Sends the element the activation request that access keys and the script click method make:
  // true when a handler took it, not counting the document's own answer (which only scrolls the
  // element into view and leaves the key or the click its further work).
  bool send_activation(element* el);

  // ---- update queue (update_queue.cpp) ----------------------------------------------------------
  update_queue& updates() { return updates_; }
  void process_update_queue() { updates_.process(this); }
  bool push_update_scope(element* el);
  void pop_update_scope();

  // ---- drawing and sizing (view_draw.cpp) -------------------------------------------------------
  // The view as a resolution provider: what surfaces it draws on convert lengths with.
  gool::resolution_provider* resolution_source() override { return &resolution_face_; }
  int32_t* viewport_units_flag() override { return &uses_viewport_units_; }
  // Paints the element (the document when null) onto the surface, after one update pass; meanwhile
  // the surface knows the document and takes the view's resolution.
  virtual void draw(gool::graphics* surface, element* el, bool with_overlays);
  virtual void after_update();
  gool::point overlay_position(element* el, int32_t index);
  virtual void on_size(int width, int height);
  // Keeps the window rectangle within the aspect ratio or the root's size limits while an edge is
  // dragged; true when it changed the rectangle.
  virtual bool on_sizing(int edge, gool::rect& window_rect);
  virtual float aspect_ratio() { return std::numeric_limits<float>::infinity(); }
  virtual gool::rect frame_insets() { return {0, 0, 0, 0}; }
  gool::rect inflate_by_frame(gool::rect r);
  virtual int frame_type() { return 1; }
  void set_resizable(int32_t v) { resizable_ = v & 0xFF; }
  // Unset: frame windows are resizable.
  bool is_resizable() const {
    return resizable_ == UNSET_TRISTATE ? window_kind_ == FRAME_WINDOW : resizable_ != 0;
  }
  virtual void on_shown_state_changed(bool shown);
  // An empty rectangle invalidates the whole client area.
  void invalidate(gool::rect area);
  gool::size client_size() const { return {client_width_, client_height_}; }
  tool::array<tool::handle<element>>& overlays() { return overlays_; }
  int32_t shown_state() const { return shown_; }
  gool::rect dirty_area() const { return dirty_; }

  // ---- services (view_services.cpp) -------------------------------------------------------------
  // After the drawing device was lost: documents in the subtree drop their device copies
  // (descendants first).
  void reset_device_resources(element* el);
  // The window could not draw at all.
  virtual void report_graphics_failure();
  // Repaints part of an element (its whole box for an empty rectangle).
  void refresh_element(element* el, gool::rect area);
  // Repaints the whole view once, through a posted call.
  void refresh_view();
  // One update pass and the layout check; with `paint` the window repaints at once.
  void update_now(bool paint) override;
  // A text layout of script drawing styled by the view's document.
  tool::handle<gool::text_layout> create_text_layout(tool::wchars text);
  void change_element_state(element* el, uint64_t bits, bool set) override;
  void request_scroll(element* el, int alignment, int mode);
  // Scrolls the element (and then its scrolling ancestors) so that a rectangle in view coordinates
  // becomes visible; false when no scrolling ancestor is left to take the rest.
  bool scroll_rect_into_view(element* el, gool::rect r, bool to_top, int mode);
  // Scrolls the element's content to the position (modes 3 and 4 would animate; they jump until
  // scroll animations exist); with `close_popups` the popups inside the element close.
  bool scroll_to(gool::point pos, element* el, int mode, bool close_popups, bool extra);
  // The nearest ancestor whose content scrolls, or null.
  element* scrolling_ancestor(element* el);
  // A scroll command (0 home, 1 end, 2 step forward, 3 step back, 4 page forward, 5 page back,
  // 6 position) for the element: its handlers first, then its own scrolling
  // (view_scroll_command.cpp); false when nothing moved.
  bool scroll_command(element* el, bool vertical, int code, int position);
  // Brings the updates up to date and paints the window that shows the element now.
  void update_window_of(element* el);
  // A scroll request of the update queue is due; the element's scrolling carries it out.
  virtual void scroll_request_due(element* el, int32_t kind, gool::point to, uint8_t option, uint8_t option2);
  // What the element's scroll operations ask of the view: scroll_to for a position, the update
  // queue's scroll requests as the list that waits for layout, scroll_rect_into_view for an area.
  bool scroll_element(element* el, gool::point pos, int mode, bool flag) override;
  bool has_pending_scroll(element* el) override;
  bool queue_pending_scroll(element* el, gool::point pos, int mode, bool flag) override;
  bool scroll_area_into_view(element* container, element* target, gool::rect area, bool to_top, int mode) override;
  iwindow* window_of(element* el) override { return el ? nullptr : window_; }
  void refresh_area(element* el, const gool::rect& area) override { refresh_element(el, area); }

  // ---- media variables (view_media.cpp) ---------------------------------------------------------
  // Each name of the comma-separated list becomes a variable holding true; with reset the
  // dictionary is emptied first. Media queries are re-evaluated after (restyled when forced).
  void set_media_names(tool::wchars names, bool reset, bool force);
  // Each entry of the map (keys as text) becomes a variable; with reset the dictionary is emptied
  // first. A value that is not a map changes nothing but the re-evaluation.
  void set_media_vars(const tool::value& map, bool reset, bool force);
  // Moves the document's media generation on; restyles it when forced or when a media condition of
  // its style store now holds differently.
  void reevaluate_media(bool force);
  // The system's theme or display settings changed: the view's variables are recomputed, queries
  // re-evaluated and "mediachange" posted once.
  bool on_media_change();
  // The view's own variables: the media type, the device and the see-through state.
  void set_media_types();

  // The native window was shown, hidden, minimised, maximised or restored: the root's
  // "window-state" follows, and hover ends while the window is away (view_window.cpp).
  void on_window_state_changed();
  // A call by name on the element's controls (the view's own without an element), in chain order;
  // when none answers, the view answers "_applied_style_rules_" and "_used_style_properties_" for
  // an element, and "_notifyWinEvent" (one integer: the accessibility event raised about the
  // element). False when nothing answered; the result is then untouched (view_named_request.cpp).
  bool named_request(element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                     tool::value& result);

  // ---- drag and drop (view_drag_drop.cpp) --------------------------------------------------------
  // The drop-target notifications of the window's drag loop: the mode word (allowed and proposed
  // effects), the data set being dragged, the point (view coordinates) and the element being
  // dragged when the drag started in this process. The element that accepts the drop ("dragaccept")
  // becomes the drop target and gets "dragenter", then "drag" as the pointer moves and "drop";
  // leaving, cancelling or moving to another acceptor gives it "dragleave". Each answers whether a
  // handler took it.
  bool on_drag_enter(int32_t mode, tool::resource* data, gool::point at, element* source);
  bool on_drag_over(int32_t mode, tool::resource* data, gool::point at, element* source);
  bool on_drop(int32_t mode, tool::resource* data, gool::point at, element* source);
  void on_drag_leave(element* source);
  void on_drag_cancel(element* source);
  element* drop_target() const { return drop_target_.lock().ptr(); }
  // Starts dragging the element with the data (a clipboard data set) through the window's drag
  // loop, which returns when the drag ends; `effects` are the allowed ones (1 copy, 2 move, 4 link),
  // `chosen` gets the one the drop chose (0 when cancelled). False when the element has no box or
  // is not of this view, or the window has no drag loop.
  bool drag_element(element* el, tool::resource* data, uint32_t effects, uint32_t* chosen = nullptr);
  // The same with a picture of the caller's held at `offset`; the document's root is the source.
  // Refused while another drag runs.
  bool drag_with_image(gool::image* picture, gool::point offset, tool::resource* data, uint32_t effects,
                       uint32_t* chosen = nullptr);
  bool drag_running() const { return drag_drop_running_; }

  // ---- gestures (view_gestures.cpp) --------------------------------------------------------------
  // Commands of gesture steps; step flag 1 marks the first step of a gesture.
  enum gesture_command : uint32_t { GESTURE_ZOOM = 3 };
  static constexpr uint32_t GESTURE_FIRST_STEP = 1;
  // A gesture begins at a point of the view: the element under it becomes the gesture target and
  // is asked which gestures it wants (their flags go to `flags`). False when nobody answered.
  bool gesture_request(gool::point at, uint32_t& flags);
  // One step: the event goes to the gesture target with the deltas against the previous step (the
  // value's ratio for zooming, its difference otherwise). True when handled, or when a handler
  // changed the deltas; false without a live target.
  bool gesture(uint32_t command, uint32_t step_flags, gool::point at, double value);
  element* gesture_target() const { return gesture_target_.lock().ptr(); }

  // ---- the root element's window (view_window_attributes.cpp) ------------------------------------
  // The root's window attributes into the record (fields absent from the root keep their value).
  void read_window_attributes(window_attributes& out);
  // The initial outer rectangle on the screen of a window created with the parameters.
  void calc_window_rect(gool::rect& out, const window_creation& params);
  // After a document loaded into a top-level window: frame, sizing flags, blur-behind, size limits,
  // size, icon, and the caption from the first "head>title" under `from`. False for other windows.
  bool apply_window_attributes(element* from);
  // 0 gives the window back its system frame; 1 to 4 the engine draws it.
  void use_custom_frame(int32_t type);
  // Loads the icon at the URL (resolved against the document's) and gives it to the window when it
  // decodes; a failed load leaves the icon as it is.
  bool load_window_icon(const tool::string& url);
  tool::string window_icon_url(const tool::string& url);
  // 0 none ... 5 custom; ATTRIBUTE_NOT_GIVEN until the root asks for one.
  int32_t blur_behind() const { return blur_behind_; }
  // 0 after the root's size placed the window.
  int32_t window_placed() const { return window_placed_; }

  // ---- requests and documents (view_load.cpp) ---------------------------------------------------
  void set_request_host(request_host* host) { host_ = host; }
  // Fetches the URL through the view's sources and, when data came at once, loads it as the
  // document; false when no document was loaded.
  bool load_url_sync(const tool::string& url);
  // Loads the request's data as the view's document; a failed request changes nothing.
  bool load_document_stream(html::request* rq);
  // Replaces the document with the one the stream holds (unless a handler keeps the old one).
  void load_document(istream& in);
  // Unloads the document; false when a handler cancelled the close request.
  bool unload_document(bool force);
  html::request* document_request() const { return document_request_.ptr(); }
  // Offers a completed request to the host; true when the host took it.
  bool host_request_handler(html::request* rq);
  // Tells the party (an element; none means the view) once that the request's answer is handed to
  // it: the script side hears it once per element (the view's share goes to the element the request
  // is for, else to the document).
  void notify_request_once(const void* party, html::request* rq);
  // Tells the element the request is made for (or the document) once, before it is sent.
  void notify_request_made(html::request* rq);
  // Tells a further party (an element holding the requester) once, before the request is sent.
  void notify_request_party(element* party, html::request* rq);
  // The document (the view's own or one inside a frame) gets its script context, before it is
  // parsed.
  void init_document_scripting(element* doc);
  // Document hooks; views with scripts extend the first two. A frame runs the ready and close
  // hooks for the documents it holds.
  virtual void on_document_created(element* doc);
  virtual void on_document_ready(element* doc, bool had_previous);
  virtual void on_document_complete(element* doc);
  virtual void on_beforeunload(element* doc);
  virtual void on_close(element* doc);
  // The script side of the view (kept for it by the installed script hook), or null.
  tool::resource* script_side() const { return script_side_.ptr(); }
  void set_script_side(tool::resource* side) { script_side_ = side; }
  // Global variables of the document's scripts (through the script hook; false without one).
  bool get_global_variable(tool::chars name, tool::value& out);
  bool set_global_variable(tool::chars name, const tool::value& val);
  // The root's "window-state" attribute as a window state (1 shown, 2 minimised, 3 maximised,
  // 4 hidden, 5 full screen), given to a top-level window (view_window.cpp); a view without one, or
  // a child, popup or tool window, has no window state to change.
  virtual void apply_window_state(int state);
  void deliver_request(html::request* rq) override;
  bool post_to_view_thread(std::function<void()> fn) override;
  bool request_completed(html::request* rq) override;
  view* parent_view() override;
  element* current_document() override { return doc_.ptr(); }
  int host_load_data(html::request* rq) override;

  // Layers a script paints: the script hook draws them.
  bool draw_background_hook(element* el, gool::graphics* g, gool::point at) override;
  bool draw_content_hook(element* el, gool::graphics* g, gool::point at) override;
  bool draw_foreground_hook(element* el, gool::graphics* g, gool::point at) override;
  bool draw_outline_hook(element* el, gool::graphics* g, gool::point at) override;

  // ---- animations (view_animations.cpp) ---------------------------------------------------------
  bool start_animation(element* el, animation* a, style_port* now, style_port* before) override;
  // With the element's used style as the new style and its previous style as the old one.
  bool start_animation_default_styles(element* el, animation* a);
  void stop_animation(element* el, animation* a) override;
  void stop_animations_if(element* el, const std::function<bool(animation*)>& pred) override;
  void stop_all_animations();
  // Stops the animations that do not outlive a hidden window.
  void finish_animations();
  // One step of every due animation; the delay until the next tick (0 without a window).
  uint32_t step_animations(uint32_t now);
  // The animation tick: at most one step per 8 ms quantum; the next tick is asked for while
  // anything animates.
  virtual void on_animation_timer();
  bool has_animations() const { return !animating_elements_.is_empty(); }
  void request_animation_tick() override {
    if (window_ && destroyed_ != 1) window_->request_animation_tick();
  }
  // Elements with running animations, once per animation.
  const tool::array<tool::handle<element>>& animating_elements() const { return animating_elements_; }
  // Whether the animated scroll modes glide (else every scroll jumps).
  void set_smooth_scrolling(bool on) { smooth_scrolling_ = on; }

  // ---- html::view ---------------------------------------------------------------------------------
  void queue_element_update(element* el, int kind) override;
  void add_to_update_queue(element* el) override;
  bool mark_update_scope(element* el, uint32_t change_bits) override;
  void notify_content_changed(element* el, uint32_t reasons) override;
  element* find_popup_owner(element* el) override;
  resolution_pair resolution() override;
  bool request(html::request* rq) override;
  // Issues the request; an answer that came at once (from a local source) is delivered through the
  // queue after the caller returns, as a network answer is. False when the view refused it.
  bool issue_request(html::request* rq);
  void request_delivered(element* requester, html::request* rq) override;
  void document_complete(element* doc, const tool::string& url) override;
  tool::ustring default_language() override { return language(); }
  tool::ustring window_theme() override { return tool::ustring(); }
  const media_variables& media_vars() override { return media_vars_; }
  bool debug_mode() override;
  application_port* application() override { return application_port::current(); }
  style_port* default_style() override;
  void refresh(element* el) override { refresh_element(el, gool::rect()); }
  element* hover_element() override { return hover_.lock().ptr(); }
  void set_hover_element(element* el) override { hover_ = el; }
  element* focus_element() override { return focus_.lock().ptr(); }
  // A focus change by code, without a cause.
  void set_focus(element* el) override { set_focus(el, 0, false); }
  element* captured_element() override { return capture_.lock().ptr(); }
  void release_capture() override {
    capture_ = nullptr;
    strict_capture_ = false;
  }
  bool has_update_scope() override { return !update_scopes_.is_empty(); }
  void release_element(element* el, bool close_popups) override;
  void element_unbinding(element* el) override;
  void element_unbound(element* el) override;
  void element_styled(element* el) override;
  void document_parsed(element* document) override;
  bool load_include(const tool::string& url, tool::array<uint8_t>& data) override;
  bool eval_media_for(element* document, tool::eval::conduit* condition) override;

  // The thread of the view's window.
  bool on_view_thread() const { return std::this_thread::get_id() == thread_; }

 private:
  friend class update_queue;

  // What the native window calls, forwarded to the view; its count is the view's.
  class window_face : public window_view {
   public:
    explicit window_face(host_view* v) : v_(v) {}
    long add_ref() override { return v_->add_ref(); }
    long release() override { return v_->release(); }
    void set_window(iwindow* w) override {
      bool lost = !w && v_->window_;
      v_->window_ = w;
      // The window was destroyed: the view's document, timers and scripts go with it.
      if (lost && v_->destroyed_ != 1) v_->on_destroy();
    }
    bool process_mouse_input(int type, uint32_t buttons, uint32_t key_state, gool::point at) override {
      return v_->process_mouse_message(type, buttons, key_state, at);
    }
    bool process_key_input(int kind, int key_code, uint32_t flags, const int32_t* virtual_key) override {
      return v_->process_key_input(kind, uint32_t(key_code), flags, virtual_key ? *virtual_key : -1);
    }
    bool on_context_menu(gool::point at) override { return v_->context_menu_request(at); }
    void clear_capture_element() override { v_->release_capture(); }
    void on_size(int w, int h) override { v_->on_size(w, h); }
    bool on_timer(uintptr_t id) override { return v_->on_timer(id); }
    bool call_in_view_scope() override { return v_->call_in_view_scope(); }
    int pending_work() override { return v_->posted_count(); }
    void on_animation_tick() override { v_->on_animation_timer(); }
    bool request_close(bool by_engine) override { return v_->request_close(by_engine ? 2 : 0); }
    bool is_closing() override { return v_->destroyed_ == 1; }
    bool paint_suspended() override { return false; }
    void on_window_focus(bool gained) override { v_->on_window_focus(gained); }
    void set_window_active(bool active) override { v_->on_activate(active ? 1 : 0); }
    bool on_ime_text(int kind, const std::u16string& text, int range_start, int range_end, int caret) override {
      return v_->process_composition(kind, tool::wchars(text.data(), text.size()), range_start, range_end, caret);
    }
    void on_environment_change() override { v_->on_environment_change(); }
    void close_popups_down() override { v_->close_document_popups(); }
    void on_popup_closed(element* el) override { v_->on_popup_closed(el); }
    bool close_popup(element* el, bool focus_back) override { return v_->close_popup(el, focus_back); }
    bool draw_popup_element(gool::graphics* surface, element* el) override {
      return v_->draw_popup_element(surface, el);
    }
    bool draw_window_element(gool::graphics* surface, element* el) override {
      return v_->draw_window_element(surface, el);
    }
    void reset_resolution() override;
    void set_resolution(gool::size dpi) override;
    void set_moving_or_sizing(bool on) override { v_->size_move_ = on; }
    bool raise_window_event(const char16_t* name, bool post, int reason) override;
    void draw(gool::graphics* surface, const gool::rect&) override { v_->draw(surface, nullptr, true); }
    void surface_lost() override {
      if (v_->doc_) v_->reset_device_resources(v_->doc_.ptr());
    }
    void report_graphics_failure() override { v_->report_graphics_failure(); }
    element* root() override { return v_->doc_.ptr(); }
    bool root_attribute_flag(const char16_t* name, bool def) override {
      return v_->root_attribute_flag(name, def);
    }
    bool has_matching_element(const char16_t* selector) override {
      return v_->has_matching_element(selector);
    }
    bool on_scroll(bool vertical, int code, int position) override {
      return v_->scroll_command(v_->doc_.ptr(), vertical, code, position);
    }
    HCURSOR current_cursor_handle() override {
      return v_->window_cursor_ == IMAGE_CURSOR ? v_->image_cursor_ : nullptr;
    }
    bool current_cursor(int32_t& index) override {
      if (v_->window_cursor_ < 0) return false;
      index = v_->window_cursor_;
      return true;
    }
    void enable_window(bool enabled) override { v_->enable_window(enabled); }
    void on_window_state_changed() override { v_->on_window_state_changed(); }
    bool on_drag_enter(int32_t mode, tool::resource* data, gool::point at, element* source) override {
      return v_->on_drag_enter(mode, data, at, source);
    }
    bool on_drag_over(int32_t mode, tool::resource* data, gool::point at, element* source) override {
      return v_->on_drag_over(mode, data, at, source);
    }
    bool on_drop(int32_t mode, tool::resource* data, gool::point at, element* source) override {
      return v_->on_drop(mode, data, at, source);
    }
    void on_drag_leave(element* source) override { v_->on_drag_leave(source); }
    void on_drag_cancel(element* source) override { v_->on_drag_cancel(source); }
    bool on_gesture_request(gool::point at, uint32_t& wanted) override { return v_->gesture_request(at, wanted); }
    bool on_gesture(uint32_t command, uint32_t flags, gool::point at, double value) override {
      return v_->gesture(command, flags, at, value);
    }
    element* capture_element() override { return v_->capture(); }
    bool owns_element(element* el) override { return el && belongs_to(el, v_); }
    void set_window_frame(frame_host* host) override { v_->set_window_frame(host); }
    int frame_hit_test(gool::point at) override;

   private:
    host_view* v_;
  };

  // Lets the window add its media variables (in device-independent pixels when the view uses them).
  void fill_media_variables();
  // Settings, display or theme changed: media variables again, then styles.
  void on_environment_change();
  bool root_attribute_flag(const char16_t* name, bool def);
  // Gives an element drawn out of flow the size its placement asks for.
  void fit_to_placement(element* el);
  // Measures the shown elements under root that wait to be measured and places their positioned
  // boxes, so that painting only reads boxes; for the document only when layout changed since.
  void lay_out_for_paint(element* root);
  bool draw_popup_element(gool::graphics* surface, element* el);
  bool draw_window_element(gool::graphics* surface, element* el);
  bool has_matching_element(const char16_t* selector);

  bool send_change_copy(posted_event* pe);
  bool deliver_to_receiver(html::request* rq);
  void send_unload_event(element* doc, uint32_t code);
  bool constrain_to_root(int edge, gool::rect& rc);
  // Draws one element at a point of the surface (view coordinates).
  void draw_element(gool::graphics* surface, element* el, gool::point at);

  // The view's resolution for the surfaces it draws on.
  class resolution_face : public gool::resolution_provider {
   public:
    explicit resolution_face(host_view* v) : v_(v) {}
    void set_resolution(gool::size dpi) override { v_->face_.set_resolution(dpi); }
    gool::size resolution() override {
      resolution_pair r = v_->resolution();
      return {r.x, r.y};
    }
    void refresh() override { v_->face_.reset_resolution(); }
    bool option_flag() const override { return v_->logical_pixels_; }
    // The viewport: the client area once the window has one.
    gool::size default_size() const override {
      if (v_->client_width_ > 0 && v_->client_height_ > 0) return {v_->client_width_, v_->client_height_};
      return resolution_provider::default_size();
    }

   private:
    host_view* v_;
  };

  window_face face_{this};
  resolution_face resolution_face_{this};
  iwindow* window_ = nullptr;
  uint64_t hwnd_ = 0;
  int32_t window_kind_ = FRAME_WINDOW;
  gool::rect dirty_{0, 0, 0, 0};
  int32_t shown_ = UNSET_TRISTATE;
  int32_t resizable_ = UNSET_TRISTATE;
  int32_t client_width_ = 0;
  int32_t client_height_ = 0;
  tool::weak_handle<element> drop_target_;
  element* find_drop_acceptor(element* under, int32_t mode, tool::resource* data, gool::point at, element* source);
  void send_exchange(element* to, uint32_t code, int32_t mode, tool::resource* data, gool::point at,
                     element* source, element* boundary = nullptr);
  // The element drawn alone into a bitmap of its border box; null when it cannot be drawn.
  tool::handle<gool::bitmap> draw_drag_picture(element* el, gool::rect box);
  bool process_drag_input(int type, int32_t mode, tool::resource* data, element* under, gool::point at,
                          element* source);
  tool::weak_handle<element> tooltip_owner_;
  bool show_tooltip(element* tip, element* owner, const char16_t* role, uint32_t placement, gool::point at);
  tool::weak_handle<element> gesture_target_;
  gool::point gesture_last_point_{0, 0};
  double gesture_last_value_ = 0;
  uint32_t gesture_last_time_ = 0;
  int32_t blur_behind_ = ATTRIBUTE_NOT_GIVEN;
  int32_t window_placed_ = UNSET_TRISTATE;
  gool::rect window_area(const window_creation& p);
  // A length of the root element in device pixels (else device-independent ones) against a base.
  int32_t length_in_pixels(const length_triple& l, gool::size base, bool horizontal, bool device);
  std::thread::id thread_;

  std::atomic<bool> update_posted_{false};
  tool::weak_handle<element> pending_element_;
  struct update_scope_entry {
    tool::handle<element> el;
    uint32_t flags = 0;
  };
  tool::array<update_scope_entry> update_scopes_;
  std::recursive_mutex view_lock_;
  bool rtl_ = false;
  tool::handle<element> doc_;
  tool::handle<html::request> document_request_;  // whose data became the document
  tool::handle<request_host> host_;
  tool::handle<tool::resource> script_side_;
  std::mutex queue_lock_;
  tool::array<tool::handle<posted_event>> posted_events_;
  tool::array<tool::handle<tool::functor>> posted_calls_;
  bool size_move_ = false;
  bool in_animation_step_ = false;
  tool::array<tool::handle<element>> animating_elements_;
  uint32_t last_tick_quantum_ = 0;
  uint32_t painted_layout_epoch_ = 0;  // the layout epoch of the document's last walk before a paint
  bool in_media_change_ = false;
  bool smooth_scrolling_ = true;  // animated scroll modes glide
  // Posts an animation's start (reason 1) or end (reason 0) event to the element.
  void post_animation_event(element* el, animation* a, int reason);
  tool::array<tool::handle<timer_record>> timers_;
  tool::handle<style_port> default_style_;
  tool::handle<ctl> controls_;
  update_queue updates_;
  int32_t resolution_x_ = int32_t(0x80000000u);
  int32_t resolution_y_ = int32_t(0x80000000u);
  gool::point last_mouse_{0, 0};
  uint32_t last_buttons_ = 0;
  int32_t last_input_ = -1;
  uint32_t last_dblclick_time_ = 0;
  bool dblclick_seen_ = false;
  gool::point mouse_down_{0, 0};
  bool drag_request_sent_ = false;
  int32_t pointer_inside_ = 0;
  int32_t focus_redirected_ = 0;
  int32_t window_cursor_ = -1;
  HCURSOR image_cursor_ = nullptr;  // held by the style's cursor
  tool::weak_handle<element> pressed_;
  tool::array<tool::weak_handle<element>> popups_;
  // What the view remembers of each open popup window, in opening order.
  struct popup_entry {
    tool::weak_handle<element> popup, anchor, focus_return;
    int kind = 1;
    gool::rect placed;  // the border box in view coordinates
  };
  std::vector<popup_entry> popup_entries_;
  // The frame control while the engine draws the window's frame.
  tool::handle<window_frame_ctl> frame_ctl_;
  tool::handle<highlighter_ctl> highlighter_;
  void set_window_frame(frame_host* host);
  popup_entry* popup_entry_of(element* el);
  // Moves a popup's border box to a point of the view.
  void put_popup_at(element* el, gool::point at);
  // A popup whose layout a restyle or an attribute change dropped is measured again where it was
  // placed.
  void refit_popup(element* el);
  tool::weak_handle<element> hover_;
  tool::weak_handle<element> capture_;
  bool strict_capture_ = false;
  bool drag_drop_running_ = false;
  std::atomic<int32_t> destroyed_{UNSET_TRISTATE};
  int32_t busy_ = UNSET_TRISTATE;
  int32_t enabled_ = UNSET_TRISTATE;
  int32_t uses_viewport_units_ = UNSET_TRISTATE;
  tool::weak_handle<element> focus_;
  tool::weak_handle<element> previous_focus_;
  int32_t focus_changing_ = UNSET_TRISTATE;
  uint8_t wants_caret_ = 0;
  bool alt_down_handled_ = false;
  tool::weak_handle<element> events_root_;
  media_variables media_vars_;
  tool::ustring language_;
  tool::weak_handle<view> owner_;
  bool survives_owner_ = false;
  bool main_window_ = false;
  std::atomic<bool> logical_pixels_{gool::default_resolution_provider().option_flag()};
  int32_t debug_mode_ = 0;
  tool::array<tool::handle<element>> overlays_;
  bool dip_units_ = true;  // sizes reported to style sheets in device-independent pixels
  bool in_environment_change_ = false;

  // The last 200 debug messages of a view in debug mode, replayed to a sink attached later.
  struct debug_entry {
    int32_t subsystem = 0;
    int32_t severity = 0;
    tool::ustring text;
  };
  static constexpr int debug_ring_size = 200;
  tool::array<debug_entry> debug_ring_;
  int debug_read_ = 0;
  int debug_write_ = 0;
  int64_t debug_count_ = 0;
  tool::handle<debug_output_sink> debug_sink_;
  tool::handle<debug_output_sink> debug_forward_sink_;
};

}  // namespace html
