/*
 * Keeps the virtual printers, the default's name, the output folder and the finished pages and
 * files in one process-wide state, and answers the spooler's Windows calls from it. The functions
 * in sys and sys::print take the state's mutex for a moment and hand out copies, so callers hold
 * no reference into it. The Windows calls go through those functions and take no lock themselves.
 * The mutex is not recursive: code that holds it must not call another function here that locks.
 */
#include "sys/print/spooler.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"
#include "sys/shell/folders.h"

namespace {

struct spooler_state {
  std::mutex lock;
  std::vector<sys::virtual_printer> printers;
  std::u16string default_name;
  std::u16string folder;
  std::vector<sys::printed_page> pages;
  std::vector<std::u16string> files;
  spooler_state() { reset(); }
  // Puts back the printers and the default only; the folder and the collected pages and files
  // stay. It takes no lock, so apart from construction the caller must hold it.
  void reset() {
    sys::virtual_printer pdf;
    pdf.name = u"PDF";
    pdf.comment = u"Writes each document to a PDF file";
    printers = {pdf};
    default_name = u"PDF";
  }
};

spooler_state& spooler() {
  // Made on first use and never destroyed, so the state still works for code that runs while
  // static objects are torn down.
  static auto* s = new spooler_state();
  return *s;
}

// The capacity includes the terminator: a 32-character field takes at most 31 characters of a
// longer name.
void copy_device_name(WCHAR* to, size_t capacity, const std::u16string& from) {
  size_t n = std::min(from.size(), capacity - 1);
  std::memcpy(to, from.data(), n * sizeof(WCHAR));
  to[n] = 0;
}

// Strings of a level-2 record go after the records, DEVMODEs after the strings (8-aligned).
size_t spooler_string_bytes(const std::u16string& s) { return (s.size() + 1) * sizeof(WCHAR); }

}  // namespace

namespace sys {

void set_printers(std::vector<virtual_printer> list, std::u16string default_name) {
  std::lock_guard<std::mutex> g(spooler().lock);
  // The default's name is not checked against the list; GetDefaultPrinterW and the dialog look it
  // up when they need it.
  spooler().printers = std::move(list);
  spooler().default_name = std::move(default_name);
}

void restore_printers() {
  std::lock_guard<std::mutex> g(spooler().lock);
  spooler().reset();
  spooler().folder.clear();
}

void set_print_folder(std::u16string folder) {
  std::lock_guard<std::mutex> g(spooler().lock);
  spooler().folder = std::move(folder);
}

std::vector<printed_page> take_printed_pages() {
  std::lock_guard<std::mutex> g(spooler().lock);
  // Taken and emptied under one lock, so a page added meanwhile is either in this answer or in the
  // next.
  return std::exchange(spooler().pages, {});
}

std::vector<std::u16string> take_printed_files() {
  std::lock_guard<std::mutex> g(spooler().lock);
  return std::exchange(spooler().files, {});
}

namespace print {

std::vector<virtual_printer> printers() {
  std::lock_guard<std::mutex> g(spooler().lock);
  return spooler().printers;
}

std::u16string default_printer_name() {
  std::lock_guard<std::mutex> g(spooler().lock);
  return spooler().default_name;
}

std::optional<virtual_printer> find_printer(const std::u16string& name) {
  std::lock_guard<std::mutex> g(spooler().lock);
  // With duplicate names the first in the list wins. The answer is a copy that stays valid when
  // the list is replaced.
  for (const virtual_printer& p : spooler().printers)
    if (p.name == name) return p;
  return std::nullopt;
}

DEVMODEW device_settings(const virtual_printer& printer) {
  DEVMODEW dm{};
  copy_device_name(dm.dmDeviceName, 32, printer.name);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  // Names the fields a reader may rely on; the printer device looks at these bits before it takes
  // paper size or resolution from the record.
  dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmOrientation = 1;
  dm.dmPaperSize = printer.paper_width == 2100 && printer.paper_length == 2970 ? DMPAPER_A4 : 256;
  dm.dmPaperWidth = short(printer.paper_width);
  dm.dmPaperLength = short(printer.paper_length);
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = short(printer.dpi_x);
  dm.dmYResolution = short(printer.dpi_y);
  dm.dmColor = 2;
  return dm;
}

std::u16string output_folder() {
  {
    // The lock covers only this look at the state and is released before the environment and the
    // shell are asked.
    std::lock_guard<std::mutex> g(spooler().lock);
    if (!spooler().folder.empty()) return spooler().folder;
  }
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("HALVIR_PRINT_FOLDER"); env && *env) return to_utf16(env);
  WCHAR path[MAX_PATH] = {};
  // TRUE asks for the folder to be created when it is missing. The empty answer on failure makes
  // StartDocW fail with ERROR_PATH_NOT_FOUND on a PDF printer.
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE)) return {};
  return path;
}

void add_printed_page(printed_page page) {
  std::lock_guard<std::mutex> g(spooler().lock);
  spooler().pages.push_back(std::move(page));
}

void add_printed_file(std::u16string path) {
  std::lock_guard<std::mutex> g(spooler().lock);
  spooler().files.push_back(std::move(path));
}

}  // namespace print
}  // namespace sys

BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                          DWORD* returned) {
  if (level != 2 || !needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *needed = 0;
  *returned = 0;
  std::vector<sys::virtual_printer> list;
  // Other flags alone give an empty list.
  if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) list = sys::print::printers();
  std::u16string default_name = sys::print::default_printer_name();
  size_t total = list.size() * sizeof(PRINTER_INFO_2W);
  size_t strings = 0;
  // The name counts three times: as printer, driver and print processor. Both port names are
  // counted though a printer uses one, so the size is an upper bound and a few bytes may stay
  // unused. This sum must cover every string put below.
  for (const auto& p : list)
    strings += spooler_string_bytes(p.name) * 3 + spooler_string_bytes(p.share_name) + spooler_string_bytes(p.comment) +
               spooler_string_bytes(p.location) + spooler_string_bytes(u"PDF") + spooler_string_bytes(u"RAW");
  // Rounds up to a multiple of 8: records and strings of 250 bytes put the first DEVMODEW at 256.
  size_t modes_at = (total + strings + 7) / 8 * 8;
  total = modes_at + list.size() * sizeof(DEVMODEW);
  *needed = DWORD(total);
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* records = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
  BYTE* text = buffer + list.size() * sizeof(PRINTER_INFO_2W);
  // Copies a string with its terminator to the next free place and answers its address. An empty
  // string still takes one terminator, so its field points at "" and is not null.
  auto put = [&text](const std::u16string& s) {
    auto* at = reinterpret_cast<LPWSTR>(text);
    std::memcpy(text, s.c_str(), spooler_string_bytes(s));
    text += spooler_string_bytes(s);
    return at;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const sys::virtual_printer& p = list[i];
    PRINTER_INFO_2W& r = records[i];
    // Clears the fields not set below, so pServerName, pSepFile, pDatatype and pParameters are
    // null.
    r = PRINTER_INFO_2W{};
    r.pPrinterName = put(p.name);
    r.pShareName = put(p.share_name);
    r.pPortName = put(p.kind == sys::virtual_printer::PDF ? u"PDF" : u"RAW");
    r.pDriverName = put(p.name);
    r.pComment = put(p.comment);
    r.pLocation = put(p.location);
    r.pPrintProcessor = put(p.name);
    auto* dm = reinterpret_cast<DEVMODEW*>(buffer + modes_at + i * sizeof(DEVMODEW));
    *dm = sys::print::device_settings(p);
    r.pDevMode = dm;
    r.Attributes = (p.share_name.empty() ? 0 : PRINTER_ATTRIBUTE_SHARED) |
                   (p.name == default_name ? PRINTER_ATTRIBUTE_DEFAULT : 0);
    r.Priority = r.DefaultPriority = 1;
  }
  *returned = DWORD(list.size());
  return TRUE;
}

BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = sys::print::default_printer_name();
  // A default whose printer is not in the list counts as no default.
  if (name.empty() || !sys::print::find_printer(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The size counts characters, not bytes, and includes the terminator: "PDF" needs 4.
  if (!buffer || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), spooler_string_bytes(name));
  *size = DWORD(name.size() + 1);
  return TRUE;
}

namespace {
// An open printer handle names the printer it was opened for.
struct spooler_open_printer {
  // Just the name, not the printer: DocumentPropertiesW looks it up again, so it sees the
  // printer's current settings and fails when the printer is gone.
  std::u16string name;
};
}  // namespace

BOOL WINAPI OpenPrinterW(LPWSTR name, HANDLE* printer, void*) {
  if (!printer || !name || !sys::print::find_printer(name)) {
    // The handle is cleared on failure, so the caller is not left with an old value.
    if (printer) *printer = nullptr;
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  *printer = new spooler_open_printer{name};
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
  if (!printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Frees the record OpenPrinterW made, so the handle must come from there and be closed once.
  delete static_cast<spooler_open_printer*>(printer);
  return TRUE;
}

LONG WINAPI DocumentPropertiesW(HWND, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW*, DWORD mode) {
  // An open handle decides the printer; the device name counts only without one.
  std::u16string name = printer ? static_cast<spooler_open_printer*>(printer)->name : std::u16string(device ? device : u"");
  auto p = sys::print::find_printer(name);
  if (!p) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  // Asked after the lookup, so an unknown printer gives -1 even when just the size is wanted.
  if (mode == 0) return LONG(sizeof(DEVMODEW));
  // Without DM_OUT_BUFFER or an output record nothing is written and the answer is still 1. Input
  // settings are not merged in.
  if ((mode & DM_OUT_BUFFER) && out) *out = sys::print::device_settings(*p);
  return 1;  // IDOK
}
