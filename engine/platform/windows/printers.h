// The printers the spooler knows (get_printers: the default printer first), the choice of one
// (print_dialog: by name, through the print setup dialog, or the default), and the print target
// that sends a document to it page by page through a drawing surface on a printer device context.
//
// printers.cpp: the list, the choice and hdc_print_target::print.
#pragma once

#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "graphics/print_target.h"

namespace mswin {

class application;
class window;

struct printer_info {
  tool::ustring device_name;  // from the printer's device settings
  tool::ustring name;         // the name to select it with
  tool::ustring share_name;   // empty unless shared
  tool::ustring comment;
  tool::ustring location;
  int32_t is_default = 255;  // 1 the default printer, 0 the others, 255 not known yet
  tool::array<uint8_t> devmode;
};

// The printers, the default one first, the others in the spooler's order.
struct printer_list : tool::resource {
  tool::array<printer_info> items;
};

// The printers the spooler lists; null when the spooler cannot be reached or lists none.
tool::handle<printer_list> get_printers();

// The print target of the printer of exactly that name; with an empty name, the one the print
// setup dialog (owned by the window) chooses, or the default printer without a window. Null when
// no printer has that name, the dialog was cancelled or there is no default printer. `target` is
// the empty target of the application's flavour, which this fills.
tool::handle<gool::print_target> choose_printer(tool::handle<gool::print_target> target, window* owner,
                                                tool::wchars printer_name);

// Prints through a surface on the printer's device context, made by the process application (a
// GDI+ or a Direct2D one).
class hdc_print_target : public gool::print_target {
 public:
  // Each page: StartPage, a surface moved so that the callback draws in sheet coordinates, the
  // callback, EndPage; then EndDoc. A job that cannot start, a page that cannot start or end, or a
  // surface that cannot be made abandons the document (AbortDoc) and answers false.
  bool print(tool::wchars document_name, page_callback callback) override;
};

}  // namespace mswin
