// html::window_frame_ctl: the control a view attaches to its root element while the engine draws
// the window's frame. It answers which part of the frame a point of the view is (the resizing
// band along the edges, then the caption, icon and buttons by the roles of the document's
// elements), and turns a double click on the caption and clicks on the caption buttons into
// window states and closing through the window (html::frame_host).
#pragma once

#include <cstdint>

#include "dom/ports/control.h"
#include "graphics/geom.h"
#include "view/window_view.h"

namespace html {

class host_view;

class window_frame_ctl : public ctl {
 public:
  window_frame_ctl(host_view* v, frame_host* host) : view_(v), host_(host) {}

  // Non-client hit-test codes: 1 client, 2 caption, 3 system menu, 10 to 17 the resizing edges.
  int hit_test(gool::point at);
  // The width and height of the band along the edges that resizes the window.
  gool::size resize_band();
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  // The view or the window goes.
  void forget() {
    view_ = nullptr;
    host_ = nullptr;
  }

  int32_t last_hit = -1;

 private:
  host_view* view_;
  frame_host* host_;
};

}  // namespace html
