// Implemented by: engine/view/
// The document host as the document core sees it. The view subsystem implements it; the core only
// reports changes to it and asks it what belongs to the window (popups, resolution).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"

#include "base/array.h"
#include "graphics/geom.h"

namespace gool {
class graphics;
class resolution_provider;
}  // namespace gool

namespace tool::eval {
class conduit;
}

namespace html {

class animation;
class element;
class ctl;
class iwindow;
class application_port;
class request;
class style_port;

// Media variables by name, as the view and the hosts of nested documents supply them.
using media_variables = tool::dictionary<tool::ustring, tool::value>;

// Update kinds of the deferred update queue.
enum update_kind : int {
  UPDATE_REPAINT = 1,
  UPDATE_REMEASURE = 3,
  UPDATE_CHILDREN_CHANGED = 4,
};

// Reasons of a content-changed notice.
enum content_change : uint32_t {
  CONTENT_ADDED = 1,
  CONTENT_REMOVED = 2,
};

struct resolution_pair {
  int32_t x = 96;
  int32_t y = 96;
};

// Documents refer to their view weakly: a view that goes away leaves them without one.
class view : public tool::resource, public tool::weakable {
 public:
  ~view() override { detach_weak_proxy(); }

  // Queues the element with an update kind; an element out of the tree drops its layout instead.
  virtual void queue_element_update(element* el, int kind) = 0;
  // Puts the element on the update queue as it is (the element's queue_update).
  virtual void add_to_update_queue(element* el) = 0;
  // False when an update scope of exactly this element is open: the bits join that scope and the
  // caller only renumbers.
  virtual bool mark_update_scope(element* el, uint32_t change_bits) = 0;
  // Posts a content-changed notice to the element (reasons OR-ed into a pending one).
  virtual void notify_content_changed(element* el, uint32_t reasons) = 0;
  // The element owning the open popup that shows this element; null when none.
  virtual element* find_popup_owner(element* el) = 0;
  // A new, unattached control for the element by behavior name; null when nobody makes one. The
  // plain view asks the engine's registry (element_behaviors.cpp); a window's view asks its host
  // and its owner views too.
  virtual tool::handle<ctl> find_ctl_for(element* el, tool::chars name);
  // Dots per inch of the window.
  virtual resolution_pair resolution() = 0;
  // What lengths of its documents convert with: the window's resolution and its client area as
  // the viewport; null leaves them to the process default.
  virtual gool::resolution_provider* resolution_source() { return nullptr; }
  // The flag that a conversion of a viewport-relative length sets, so that a change of the
  // viewport lays out again what measured it; null when the view keeps none.
  virtual int32_t* viewport_units_flag() { return nullptr; }

  // ---- documents ------------------------------------------------------------------------------
  // Sets itself as the request's view and hands the request to its sources (registered archives,
  // the host callback, the parent view, the URL schemes); false when none takes it. The data may
  // come at once or later, from another thread: the request's completion signal tells.
  virtual bool request(html::request* rq) = 0;
  // The requester's own delivery of a finished request (notices and HTML data).
  virtual void request_delivered(element* requester, html::request* rq) = 0;
  // Every request of the document has come: the view posts "complete" and "load" with the URL.
  virtual void document_complete(element* doc, const tool::string& url) = 0;
  // ---- request resolution and delivery (what the request loader and the request ask of the view;
  // a view without host, parent or document keeps the defaults) ----
  // On the view's thread, once a request has completed: the ZIP check, the callbacks, then the
  // element the data is for. Views that show documents also load HTML data as their document.
  virtual void deliver_request(html::request* rq);
  // Queues a call for the view's thread, from any thread; false when the view keeps no queue of
  // its own (the thread's dispatch then carries the call).
  virtual bool post_to_view_thread(std::function<void()>) { return false; }
  // A request answered at once: the host is told; true when the host took the data.
  virtual bool request_completed(html::request*) { return false; }
  virtual view* parent_view() { return nullptr; }
  // The document shown, null when none.
  virtual element* current_document() { return nullptr; }
  // The host's load-data callback: -1 when the view has no host, else whether the host filled the
  // request (the request's host_takeover tells whether it will answer later).
  virtual int host_load_data(html::request*) { return -1; }
  // "%s-%s" of the system locale's language and country, as en-US.
  virtual tool::ustring default_language() = 0;
  virtual tool::ustring window_theme() = 0;
  virtual const media_variables& media_vars() = 0;
  // The view's own debug setting, or the engine-wide default when it has none.
  virtual bool debug_mode() = 0;
  virtual application_port* application() = 0;
  // The style of a root element without parent.
  virtual style_port* default_style() = 0;

  // Processes the pending updates (restyle, re-layout) at once; with `paint` the window also
  // repaints. Views without a queue of their own do nothing.
  virtual void update_now(bool /*paint*/) {}
  // Sets or clears state bits of an element with the view's reactions (restyle, notices); the
  // plain form only writes the bits.
  virtual void change_element_state(element* el, uint64_t bits, bool set);
  // Sends the element a behavior event (the element as source and target) at once; the handlers'
  // answer. A view without event dispatch answers false.
  virtual bool send_element_event(element* /*el*/, uint32_t /*code*/, int64_t /*reason*/) { return false; }

  // ---- element bookkeeping --------------------------------------------------------------------
  // Repaints the element's area.
  virtual void refresh(element* el) = 0;
  // The element became shown or hidden through a style change: the visibility notice of its
  // behaviors. Views without behaviors ignore it.
  virtual void post_visibility_event(element* /*el*/, bool /*shown*/) {}
  // The element's client size changed since it was last reported (the new size is reported).
  virtual void element_size_changed(element* /*el*/) {}
  virtual element* hover_element() = 0;
  virtual void set_hover_element(element* el) = 0;
  virtual element* focus_element() = 0;
  // Moves the focus without a reason or flags.
  virtual void set_focus(element* el) = 0;
  virtual element* captured_element() = 0;
  // Clears the captured element and the capture flag.
  virtual void release_capture() = 0;
  // True while an update scope is open: changes gather there instead of being posted one by one.
  virtual bool has_update_scope() = 0;
  // Before an element leaves the tree or its view: the view closes the popups the element shows
  // or owns (always when asked to), drops its out-of-flow context and moves hover off it.
  virtual void release_element(element* el, bool close_popups) = 0;
  // Around an element's unbinding: the view stops the element's animations and forgets its
  // references to it.
  virtual void element_unbinding(element* el) = 0;
  virtual void element_unbound(element* el) = 0;
  // An element waiting to be mounted (a script component's) got its first computed style.
  virtual void element_styled(element* /*el*/) {}

  // ---- parsing ----
  // A parse has built the document.
  virtual void document_parsed(element* document) = 0;
  // Reads a resource for an INCLUDE at once; false when it cannot be had.
  virtual bool load_include(const tool::string& url, tool::array<uint8_t>& data) = 0;
  // Evaluates a compiled media condition for the document shown in this view, unless it was
  // already evaluated for the document's current media generation: stores the generation and
  // whether it holds (a condition with a parent holds only when the parent holds too) in the
  // conduit. True when it evaluated; false at once without a document.
  virtual bool eval_media_for(element* document, tool::eval::conduit* condition) = 0;

  // ---- scrolling and windows (the element's scroll and window operations ask these) ----
  // Moves the element's content to the scroll position, animated by the mode where the view
  // animates; false when the view cannot.
  virtual bool scroll_element(element* /*el*/, gool::point /*pos*/, int /*mode*/, bool /*flag*/) { return false; }
  // Whether a scroll-to-point request of the element waits for its layout.
  virtual bool has_pending_scroll(element* /*el*/) { return false; }
  // Keeps a scroll-to-point request until the element is laid out; false when the view keeps no
  // such requests.
  virtual bool queue_pending_scroll(element* /*el*/, gool::point /*pos*/, int /*mode*/, bool /*flag*/) {
    return false;
  }
  // Scrolls the container and its scrolling ancestors until the area (view coordinates) of the
  // target shows; `to_top` puts it at the top. False when nothing could scroll.
  virtual bool scroll_area_into_view(element* /*container*/, element* /*target*/, gool::rect /*area*/,
                                     bool /*to_top*/, int /*mode*/) {
    return false;
  }
  // The native window of an element that has one of its own (a popup shown in a window), else null;
  // with a null element, the window showing the view.
  virtual iwindow* window_of(element* /*el*/) { return nullptr; }
  // The view's general lock, which readers of the document from other threads (assistive clients)
  // hold while they look; null for a view without one.
  virtual std::recursive_mutex* general_lock() { return nullptr; }
  // True while the view lays out or draws for printing.
  virtual bool is_printing() { return false; }
  // Repaints an area of the element's box (an empty area: all it paints).
  virtual void refresh_area(element* el, const gool::rect& /*area*/) { refresh(el); }

  // ---- animations ----
  // Milliseconds of the view's clock.
  virtual uint32_t current_time() { return 0; }
  // Starts the animation on the element between two styles (either may be null) and links it in
  // front of the element's chain; false when it had nothing to do (or the view animates nothing),
  // and the change then takes effect at once.
  virtual bool start_animation(element* /*el*/, animation* /*a*/, style_port* /*now*/, style_port* /*before*/) {
    return false;
  }
  // Stops one animation of the element, or all of them for null.
  virtual void stop_animation(element* /*el*/, animation* /*a*/) {}
  // Stops the animations of the element for which the predicate answers true.
  virtual void stop_animations_if(element* /*el*/, const std::function<bool(animation*)>& /*pred*/) {}

  // ---- painting ----
  // Whether painting leaves the element out: an element shown as a popup is painted only by the
  // pass that has it as its root. A print view also leaves out what is not on the page it draws.
  virtual bool skip_element(gool::graphics* surface, element* el) { return painted_in_own_pass(surface, el); }
  static bool painted_in_own_pass(gool::graphics* surface, element* el);
  // Whether a line of text is drawn: its page (0: not paged) and its top and bottom on the surface.
  // Only a print view drawing a page's band leaves lines out.
  virtual bool draws_text_line(int32_t /*page*/, float /*top*/, float /*bottom*/) { return true; }
  // The off-screen view that lays documents out and draws them for printing.
  virtual bool is_print_view() { return false; }
  // Host painters of an element's layers, asked when the element's flags say it has one (script
  // painters set them); true when the host drew the layer. A view without host painters answers
  // false.
  virtual bool draw_background_hook(element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_content_hook(element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_foreground_hook(element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_outline_hook(element*, gool::graphics*, gool::point) { return false; }

  // Asks the window for an animation tick soon: what paints a moving picture wants its next frame.
  virtual void request_animation_tick() {}
};

class event;

// An element's (or a window's) declared interest in events, parsed from an event name such as
// "click", "~click.ns" or "exec:paste"; the view's event code implements its operations.
class subscription : public tool::resource {
 public:
  // Fills group, code, reason, custom name, namespace, command name and the sinking flag.
  void parse(tool::wchars name);
  // Whether the subscription receives the event.
  bool accepts(const event* e) const;
  // accepts, then the selector: the element that plays "this" goes into `matched`.
  bool matches(const event* e, tool::handle<element>& matched, element* root) const;
  // Whether this stored subscription is removed by a removal pattern made from a name.
  bool equals_pattern(const subscription& pattern) const;

  int32_t group = -1;
  int32_t code = -1;
  int32_t reason = -1;  // -1: any reason
  tool::ustring custom_name;
  tool::ustring ns;  // dot-separated names
  tool::ustring selector;
  tool::ustring command_name;
  bool sinking = false;
  bool once = false;
  bool passive = false;
  tool::weak_handle<element> owner;
  tool::value handler;
};

}  // namespace html
