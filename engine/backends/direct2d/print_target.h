// d2d::d2d_print_target: prints through a Direct2D print control. Each page is drawn into a command
// list on a device context, and the control replays the lists into a print job that a document
// package target started with a print ticket made from the printer's device settings.
#pragma once

#include "graphics/geom.h"
#include "graphics/print_target.h"
#include "sys/d2d/d2d1_1.h"

namespace d2d {

class d2d_print_target : public gool::print_target {
 public:
  // Pages in device-independent pixels of the sheet; the callback draws in device pixels of the
  // sheet. False when the application has no Direct2D device, when the job cannot be set up (the
  // ticket, the document target or the print control), or when a page or the job failed.
  bool print(tool::wchars document_name, page_callback callback) override;
  // The job-scope print ticket of the device settings, in a new stream in memory; E_FAIL when the
  // ticket functions are missing, else the failing step's result (the stream is then null).
  HRESULT make_print_ticket(sys::com_ptr<IStream>& out);

  // The sheet in device-independent pixels, and the scale from device pixels of the sheet to them.
  D2D1_SIZE_F page_size_dips() const;
  gool::sizef device_to_dips() const;
};

}  // namespace d2d
