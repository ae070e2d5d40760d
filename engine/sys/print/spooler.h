// The virtual spooler's state shared by the printer list (spooler.cpp), the printer device
// contexts (printer_dc.cpp) and the print dialog (print_dialog.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sys/print/winspool.h"

namespace sys::print {

// The printers now, in enumeration order, and the default's name.
std::vector<virtual_printer> printers();
std::u16string default_printer_name();
// The printer of exactly that name.
std::optional<virtual_printer> find_printer(const std::u16string& name);
// The printer's device settings, as the printer list and the dialog give them.
DEVMODEW device_settings(const virtual_printer& printer);
// The folder documents of PDF printers go to.
std::u16string output_folder();

// What the device contexts give back for tests.
void add_printed_page(printed_page page);
void add_printed_file(std::u16string path);

}  // namespace sys::print
