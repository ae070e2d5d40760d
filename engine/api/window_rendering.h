// Rendering a window on the host's demand: its pending work and a whole-client paint now, or a
// paint of its view onto a Direct2D render target the host owns.
#pragma once
#include "api/halvir.h"
#include "sys/d2d/d2d1.h"

#include "graphics/geom.h"

namespace halvir {

// Runs the window's due timers and posted work, then paints its whole client area; false when the
// window is not an engine window or could not paint.
bool paint_window_now(HWINDOW hwnd, bool keep_content);
// Draws the window's view at the target's size; the host has begun the target's frame.
bool paint_onto_target(HWINDOW hwnd, ID2D1RenderTarget* target);
// Renders the view's area of an element's box (null: the whole view) onto a host's DXGI surface,
// the box's top-left corner at the surface's, after the window's pending animation step; false
// when the host object is not a DXGI surface or nothing could draw on it.
bool render_onto_dxgi_surface(HWINDOW hwnd, const gool::rect* element_box, IUnknown* host_object);

}  // namespace halvir
