// Where a popup window goes: the popup's box placed against its anchor's box (or a point) by a
// placement word, the popup's own attachment style and the work area, flipped to the other side of
// the anchor when it does not fit there. Pure geometry in screen pixels; the view measures the
// popup, reads its style and applies the answer (view_popups.cpp).
#pragma once

#include <cstdint>

#include "graphics/geom.h"

namespace html {

// Reference points of a rectangle as on a numeric keypad: 1 bottom-left, 2 bottom-centre, ...,
// 5 the centre, ..., 7 top-left, 8 top-centre, 9 top-right.
gool::point reference_point(const gool::rect& r, int k);
// The rectangle moved (size kept) so that its reference point k lies on p.
gool::rect place_reference_point(const gool::rect& r, int k, gool::point p);
// Shrunk to the area's size where larger (keeping the left or top edge), then moved inside it.
gool::rect fit_rect_into(const gool::rect& r, const gool::rect& area);

// The name of an attachment (1 "top-left" ... 12 "left-top"); "inherit" and "{unknown}" for others.
const char16_t* popup_attachment_name(int attachment);

struct popup_placement_input {
  gool::rect anchor;         // the anchor's border box on the screen
  gool::size size;           // the popup's border box
  gool::rect margins;        // the popup's margins: left, top, right, bottom
  gool::rect work_area;      // of the monitor that holds the anchor
  uint32_t placement = 0;    // bits 16-19 the popup's point (0: the low bits are a mode)
  int show_mode = 2;         // only 1 and 2 keep the popup inside the work area
  bool rtl = false;          // the anchor's direction
  gool::point point;         // the caller's point on the screen
  int style_attachment = 0;  // the popup's popup-attachment (0: unset)
  int style_popup_point = 0, style_anchor_point = 0;  // its popup-position (0: unset or "default")
};

struct popup_placement_result {
  bool placed = false;  // false: an unknown mode (the rectangle is empty at the origin)
  gool::rect rect;      // the popup's border box on the screen
  int attachment = 0;
  const char16_t* hpos = nullptr;  // the "hpos" and "vpos" attributes, when the mode sets them
  const char16_t* vpos = nullptr;
  uint32_t placement = 0;  // the placement word finally used (a flip stores the other mode)
};

popup_placement_result place_popup_rect(const popup_placement_input& in);

}  // namespace html
