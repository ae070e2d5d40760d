// Implemented by: engine/paint/
// Animators of an element and the service that starts the ones a new computed style asks for; the
// painting and animation subsystem implements them. Every time-driven change of an element (a
// transition, a keyframe animation, a blend between states, an animated image, a glide, a script
// animation, a control animating itself) is an animation. An element keeps its running ones in a
// chain, newest first; the view steps all chains on one tick.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "graphics/geom.h"

namespace gool {
class graphics;
class image;
}  // namespace gool

namespace html {

class element;
class view;
class style_port;

class animation : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(animation, tool::resource)

  using end_handler = std::function<void(view*, element*, animation*)>;

  uint32_t start_time = 0;  // view clock, milliseconds, when started
  uint32_t due_time = 0;    // view clock at which the next step is due
  tool::array<end_handler> end_handlers;
  tool::handle<animation> next;  // the next (older) animation of the element's chain

  // The kind's name: "style", "animate", "blend", "script", "scroll", "image", ...
  virtual tool::chars name() const { return tool::chars("unknown", 7); }
  // Whether hiding the window finishes the animation at once.
  virtual bool stops_when_hidden(view*, element*) { return true; }
  // The behavior event group of its start and end events: 160 animations, 161 transitions.
  virtual uint32_t event_code() const { return 160; }
  // Whether it writes values into the element's used style.
  virtual bool animates_style() const { return false; }
  // Whether the element (and its subtree) is restyled when it stops: whatever it changed may have
  // reached styles. A scroll changes no style.
  virtual bool restyles_when_stopped() const { return true; }
  // Milliseconds until the first step; 0: nothing to animate. Either style may be null.
  virtual uint32_t start(view*, element*, style_port* /*now*/, style_port* /*before*/) { return 0; }
  // Milliseconds until the next step; 0: finished.
  virtual uint32_t step(view*, element*, uint32_t /*now*/) { return 0; }
  // Taken off the element: the end handlers run, in order.
  virtual void stop(view* v, element* el) {
    tool::handle<animation> hold(this);
    for (const end_handler& h : end_handlers)
      if (h) h(v, el, this);
  }
  // Writes the current values into the used style, then lets the older animations write theirs.
  virtual bool apply_to_style(view* v, element* el, style_port* used) {
    return next ? next->apply_to_style(v, el, used) : false;
  }
  // Asked of the chain head before the element paints: true when it painted the whole element
  // (or its content) itself.
  virtual bool paint_element(view*, gool::graphics*, element*, gool::point) { return false; }
  virtual bool paint_content(view*, gool::graphics*, element*, gool::point) { return false; }
  // Asked of the chain head by the outline pass: true while the picture painted in place of the
  // whole element already holds the outlines of the element and its descendants.
  virtual bool paints_outlines(view*, element*) { return false; }
  // Replacements of the element's foreground and background images while it runs.
  virtual gool::image* fore_image(view*) { return nullptr; }
  virtual gool::image* back_image(view*) { return nullptr; }
};

// The animator of the given class in an element's chain, or null.
template <typename T>
T* find_animation(animation* head) {
  for (animation* a = head; a; a = a->next.ptr())
    if (T* t = tool::type_cast<T>(a)) return t;
  return nullptr;
}

// What the restyle asks of the animation subsystem once an element has a new computed style.
class animation_services {
 public:
  virtual ~animation_services() = default;
  // Starts, retargets or stops the element's transitions, keyframe animations and blend effects
  // for the change from `before` to its computed style; `change_class` is the style change kind
  // between its used style and `before`.
  virtual void start_animations(view* v, element* el, style_port* before, int change_class) = 0;
};

void install_animation_services(animation_services* s);
animation_services* installed_animation_services();

}  // namespace html
