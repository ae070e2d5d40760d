// gool::print_target: a chosen printer's page (resolution, paper, the sheet and its printable
// area) and the one operation that sends a document to it page by page. The platform layer makes
// the targets (the printer choice and the device-context print loop); the Direct2D backend has a
// flavour of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"

namespace gool {

class graphics;

class print_target : public tool::resource {
 public:
  // Draws page `page` (from 1) on the surface, in device pixels of the sheet; answers whether
  // another page follows.
  using page_callback = std::function<bool(graphics* surface, int page)>;

  tool::ustring printer_name;       // the device name the printer is opened with
  int32_t resolution_x = 0;         // dots per inch
  int32_t resolution_y = 0;
  int32_t paper_width = 0;          // tenths of a millimetre
  int32_t paper_length = 0;
  int32_t physical_width = 0;       // the whole sheet in device pixels
  int32_t physical_height = 0;
  // The whole sheet in the coordinates of the printable area.
  int32_t page_left = 0, page_top = 0, page_right = 0, page_bottom = 0;
  tool::array<uint8_t> devmode;     // the printer settings, copied whole

  // Prints a document of that name; false when the job could not start or a page failed (the job
  // is then abandoned).
  virtual bool print(tool::wchars document_name, page_callback callback) = 0;
};

}  // namespace gool
