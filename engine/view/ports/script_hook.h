// Implemented by: engine/xdomjs/
// html::script_hook: what a view asks of the script runtime, which lives on a higher floor. The view
// calls it as its documents come and go and when a script timer of its own falls due; the
// composition root installs the one the engine uses. Without one, documents run no scripts.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/value.h"
#include "graphics/geom.h"

namespace gool {
class graphics;
}

namespace html {

class document;
class element;
class event;
class host_view;
class request;

class script_hook {
 public:
  // A new document was made for the view, before it is parsed: it gets its script context.
  virtual void document_created(host_view* v, document* doc) = 0;
  // The document was parsed and its sheets added: its scripts run (before "ready" is raised).
  virtual void document_parsed(host_view* v, document* doc) = 0;
  // The document leaves the view ("close" was sent): its script context goes.
  virtual void document_closed(host_view* v, document* doc) = 0;
  // The view is destroyed: whatever scripts kept for it goes.
  virtual void view_destroyed(host_view* v) = 0;
  // A global variable of the script context of the view's document, converted; false without a
  // context or when reading it threw (the exception is reported).
  virtual bool get_global(host_view* v, tool::chars name, tool::value& out) = 0;
  // Sets a global variable; without a context the value waits for the contexts made later on the
  // view's thread. False when it could not be set.
  virtual bool set_global(host_view* v, tool::chars name, const tool::value& val) = 0;
  // A view timer the script side set (no element, kind SCRIPT_ONESHOT_TIMER) fired with its key.
  virtual void timer_fired(host_view* v, uint64_t key) = 0;
  // The view offers an event to an element: its script handlers run before its controls see the
  // event (without an element, the window-level handlers). True when they consumed it.
  virtual bool call_script_handlers(host_view*, element*, event*) { return false; }
  // An element with a script object leaves the view: its window-level subscriptions go and its
  // component hears of it.
  virtual void element_unbinding(host_view*, element*) {}
  // A component's element was styled in the view's document for the first time.
  virtual void element_mounted(host_view*, element*) {}
  // The painter draws a layer (0 background, 1 content, 2 foreground, 3 outline) of an element
  // whose flags say a script paints it; true when the script drew the layer itself.
  virtual bool draw_layer(host_view*, element*, int /*layer*/, gool::graphics*, gool::point) { return false; }
  // A request is made for the element (or the document), before it is sent; or, with `response`,
  // its answer is handed to it. Once per element and request either way.
  virtual void request_notice(host_view*, element*, request*, bool /*response*/) {}
  // The pump got to a function a script posted for the element.
  virtual void run_posted_function(host_view*, element*, const tool::value& /*fn*/) {}

 protected:
  ~script_hook() = default;
};

// The process-wide hook; null removes it. Installed once at start-up, before views are made.
void install_script_hook(script_hook* hook);
script_hook* installed_script_hook();

}  // namespace html
