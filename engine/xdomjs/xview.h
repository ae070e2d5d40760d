// qjs::xview: the script side of one view. It makes the script context of every document the view
// loads, runs the document's scripts before the view raises "ready", and answers what the context
// asks of its host over the view: promise jobs through the view's posted calls, timers and
// animation frames through view timers, script bytes through the view's requests and diagnostics
// through the view's debug output. install_script_views puts one behind every view that loads a
// document (as the view's script hook).
#pragma once
#include <cstdint>
#include <vector>
#include "base/resource.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/script_host.h"

namespace qjs {

class xview : public tool::resource, public script_host {
 public:
  // Keys of the view timers this side sets.
  enum timer_key : uint64_t {
    SCRIPT_TIMERS_KEY = 0x5C1,
    ANIMATION_FRAME_KEY = 0x5C2,
    ELEMENT_TIMER_KEYS = 0x5C0000,  // and up: element timers
  };
  // Frames come at most this often.
  static constexpr uint32_t frame_interval_ms = 16;

  explicit xview(html::host_view* v) : view_(v), rt_(get_runtime()) {}
  ~xview() override;
  xview(const xview&) = delete;
  xview& operator=(const xview&) = delete;

  // The script side of a view; with `make`, made on first need.
  static xview* of(html::host_view* v, bool make);

  html::host_view* view() const { return view_; }
  // The context of the view's current document, or null.
  context* script_context() const { return cx_.ptr(); }
  // The context of a document of this view: the view's own or one inside a frame (or kept by a
  // navigation history); null when it has none here.
  context* context_of(const html::document* doc) const;
  // The context an element's scripts run in: its document's, else the view's.
  context* context_for(const html::element* el) const;

  // A new context for the document, which holds it too. The view's own document replaces the
  // previous one; a document inside a frame gets one of its own beside it.
  void create_context(html::document* doc);
  // Runs the scripts of the document's context; false when one failed or it has none.
  bool run_scripts(html::document* doc);
  // Lets go of the view's context and of every frame document's: the documents forget them and
  // they ask nothing more of this side.
  void drop_context();
  // Lets go of the document's context (the view's own: all of them).
  void drop_context_of(const html::document* doc);
  // The view is gone: nothing more goes to it.
  void detach_view();
  void timer_fired(uint64_t key);
  // Global variables of the context (see html::script_hook::get_global and set_global).
  bool get_global_variable(tool::chars name, tool::value& out);
  bool set_global_variable(tool::chars name, const tool::value& val);

  // ---- events (script_handlers.cpp, element_events.cpp) -----------------------------------------
  // The element's script handlers for an event the view offers it (the window-level ones without
  // an element); true when they consumed it.
  bool script_handler_hook(html::element* el, html::event* e);
  // The window-level subscriptions, run from the last to the first.
  tool::array<tool::handle<html::subscription>> global_subscriptions;
  // Synchronous dispatchEvent deliveries in progress.
  int dispatch_depth = 0;
  // Element timers of scripts: each runs under a view timer key of its own.
  struct element_timer {
    uint64_t key;
    tool::weak_handle<html::element> el;
    tool::value fn;
    uint32_t period_ms;
  };
  std::vector<element_timer> element_timers;
  uint64_t next_timer_key = ELEMENT_TIMER_KEYS;
  // The element leaves the view: its window-level subscriptions go.
  void remove_global_subscriptions(html::element* el);
  void run_element_timer(uint64_t key);
  // A function a script posted for the element: called with the element as `this` in the context
  // of the element's document; an exception is reported.
  void run_posted_function(html::element* el, const tool::value& fn);

  // ---- the view's Window object (window_class.cpp) -----------------------------------------------
  // The Window object of the view (undefined while none was made), the "parameters" value it was
  // made with and the value its `close` left for a modal caller. Each slot holds a reference.
  JSValue window_object = JS_UNDEFINED;
  JSValue parameters = JS_UNDEFINED;
  JSValue return_value = JS_UNDEFINED;
  // Replaces the slot's value with `v` (taking over its reference).
  void set_slot(JSValue& slot, JSValue v);
  void clear_window_slots();

  // ---- script_host ----------------------------------------------------------------------------
  html::view* host_view() override { return view_; }
  void request_job_pump() override;
  void request_timer(uint64_t due_100ns) override;
  void request_animation_frame() override;
  bool load_script(const tool::string& url, tool::array<uint8_t>& data) override;
  void debug_output(unsigned subsystem, unsigned severity, tool::wchars text) override;

 private:
  html::host_view* view_;     // owns this side; cleared when it is destroyed
  tool::handle<runtime> rt_;  // the thread's runtime lives while a view does
  // Every context: the view's first, then the frame documents' (a copy: scripts may add or drop
  // contexts while one runs).
  std::vector<tool::handle<context>> all_contexts() const;
  uint64_t earliest_timer_due() const;
  void release_frame_context(tool::handle<context> cx);

  tool::handle<context> cx_;
  // Contexts of the documents inside this view's frames, in the order they were made.
  std::vector<tool::handle<context>> frame_contexts_;
  bool jobs_posted_ = false;
};

// Installs the script hook that gives every view its script side.
void install_script_views();

}  // namespace qjs
