// The raster printer the printing tests print on.
#pragma once
#include "sys/print/winspool.h"

namespace print_test {

// 100 DPI on a 254 x 127 mm sheet (1000 x 500 pixels) with uneven margins; the printable area
// starts at (30, 20).
inline sys::virtual_printer raster_printer() {
  sys::virtual_printer p;
  p.name = u"Raster";
  p.kind = sys::virtual_printer::RASTER;
  p.dpi_x = p.dpi_y = 100;
  p.paper_width = 2540;
  p.paper_length = 1270;
  p.margin_left = 30;
  p.margin_top = 20;
  p.margin_right = 10;
  p.margin_bottom = 40;
  return p;
}

}  // namespace print_test
