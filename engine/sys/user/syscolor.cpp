#include "sys/user/syscolor.h"

namespace {

constexpr COLORREF rgb(int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); }

// Indexed by COLOR_*; 25 has no colour.
constexpr COLORREF k_colors[] = {
    rgb(200, 200, 200),  // scroll bar
    rgb(0, 0, 0),        // background
    rgb(153, 180, 209),  // active caption
    rgb(191, 205, 219),  // inactive caption
    rgb(240, 240, 240),  // menu
    rgb(255, 255, 255),  // window
    rgb(100, 100, 100),  // window frame
    rgb(0, 0, 0),        // menu text
    rgb(0, 0, 0),        // window text
    rgb(0, 0, 0),        // caption text
    rgb(180, 180, 180),  // active border
    rgb(244, 247, 252),  // inactive border
    rgb(171, 171, 171),  // application workspace
    rgb(0, 120, 215),    // highlight
    rgb(255, 255, 255),  // highlight text
    rgb(240, 240, 240),  // button face
    rgb(160, 160, 160),  // button shadow
    rgb(109, 109, 109),  // gray text
    rgb(0, 0, 0),        // button text
    rgb(0, 0, 0),        // inactive caption text
    rgb(255, 255, 255),  // button highlight
    rgb(105, 105, 105),  // 3D dark shadow
    rgb(227, 227, 227),  // 3D light
    rgb(0, 0, 0),        // info text
    rgb(255, 255, 225),  // info background
    0,
    rgb(0, 102, 204),    // hot light
    rgb(185, 209, 234),  // gradient active caption
    rgb(215, 228, 242),  // gradient inactive caption
    rgb(0, 120, 215),    // menu highlight
    rgb(240, 240, 240),  // menu bar
};

}  // namespace

COLORREF WINAPI GetSysColor(int index) {
  return index >= 0 && index < int(sizeof k_colors / sizeof k_colors[0]) ? k_colors[index] : 0;
}
