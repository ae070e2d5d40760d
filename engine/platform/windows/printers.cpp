/*
 * Lists the spooler's printers, fills a print target for one of them, and sends a document to such
 * a target page by page. A choice by name searches the list; a choice without a name goes through
 * the common print dialog. Either way the target receives the device settings and the printer
 * name, and a short-lived device context supplies the page measurements before it is deleted.
 * Printing opens a context of its own from the stored settings and name, so no device context has
 * to survive between choosing and printing.
 */
#include "platform/windows/printers.h"

#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "sys/kernel/module.h"
#include "sys/print/winspool.h"
#include "sys/shell/dialogs.h"

namespace mswin {
namespace {

using enum_printers_fn = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, BYTE*, DWORD, DWORD*, DWORD*);
using default_printer_fn = BOOL(WINAPI*)(LPWSTR, DWORD*);

// The spooler's functions, bound when the list is asked for (the spooler library stays loaded
// meanwhile); null when the spooler is missing.
struct spooler_functions {
  HMODULE module = nullptr;
  enum_printers_fn enum_printers = nullptr;
  default_printer_fn default_printer = nullptr;
  // The function pointers lead into the library, so they are dead once this has run; whoever calls
  // them keeps the struct alive until the last call.
  ~spooler_functions() {
    if (module) FreeLibrary(module);
  }
};

void bind_spooler(spooler_functions& f) {
  HMODULE m = LoadLibraryW(u"winspool.drv");
  if (!m) return;
  // Stored before the lookups, so the library is freed even when a lookup fails. A failed lookup
  // leaves its pointer null, which get_printers tests.
  f.module = m;
  f.enum_printers = reinterpret_cast<enum_printers_fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, "EnumPrintersW")));
  // The default-printer query is taken by its ordinal.
  f.default_printer = reinterpret_cast<default_printer_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(m, reinterpret_cast<LPCSTR>(uintptr_t(203)))));
}

tool::ustring text_or_empty(LPCWSTR s) { return s ? tool::ustring(s) : tool::ustring(); }

// Device settings vary in length: the public part of dmSize bytes is followed by dmDriverExtra
// bytes private to the driver. With 220 and 1000 the copy is 1220 bytes long. Null gives an empty
// array.
tool::array<uint8_t> devmode_bytes(const DEVMODEW* dm) {
  tool::array<uint8_t> bytes;
  if (dm) bytes.push(reinterpret_cast<const uint8_t*>(dm), int(dm->dmSize) + int(dm->dmDriverExtra));
  return bytes;
}

// Fills the target's page from the device settings and the context's capabilities.
void describe_page(gool::print_target& t, HDC dc) {
  if (t.devmode.length() >= int(sizeof(DEVMODEW))) {
    DEVMODEW dm;
    std::memcpy(&dm, t.devmode.begin(), sizeof dm);
    // Tenths of a millimetre, so A4 is 2100 wide; the measures below are in device pixels.
    t.paper_width = dm.dmPaperWidth;
    t.paper_length = dm.dmPaperLength;
  }
  t.physical_width = GetDeviceCaps(dc, PHYSICALWIDTH);
  t.physical_height = GetDeviceCaps(dc, PHYSICALHEIGHT);
  int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
  // The device origin is the corner of the printable area, so the sheet's own edges lie outside
  // it. With a physical width of 5100 and an offset of 150, the sheet runs from -150 to 4950.
  t.page_left = -ox;
  t.page_top = -oy;
  t.page_right = t.physical_width - ox;
  t.page_bottom = t.physical_height - oy;
  t.resolution_x = GetDeviceCaps(dc, LOGPIXELSX);
  t.resolution_y = GetDeviceCaps(dc, LOGPIXELSY);
}

}  // namespace

tool::handle<printer_list> get_printers() {
  spooler_functions spooler;
  bind_spooler(spooler);
  if (!spooler.enum_printers) return {};
  WCHAR default_name[1024] = {};
  DWORD size = 1024;
  // The default name is optional: without it the list is still made, but no printer is marked as
  // the default.
  if (!spooler.default_printer || !spooler.default_printer(default_name, &size)) default_name[0] = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // Called without a buffer only to learn the size in bytes; its failure is expected, so the
  // result is not looked at.
  spooler.enum_printers(flags, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  // The strings and device settings the records point to lie in this same block, so it has to
  // outlive the loop that copies them out.
  std::vector<BYTE> block(needed, 0);
  if (!spooler.enum_printers(flags, nullptr, 2, block.data(), needed, &needed, &count) || count == 0) return {};
  tool::handle<printer_list> list(new printer_list());
  const auto* records = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
  std::u16string default_text(default_name);
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W& r = records[i];
    printer_info p;
    p.name = text_or_empty(r.pPrinterName);
    if (r.Attributes & PRINTER_ATTRIBUTE_SHARED) p.share_name = text_or_empty(r.pShareName);
    p.comment = text_or_empty(r.pComment);
    p.location = text_or_empty(r.pLocation);
    if (r.pDevMode) {
      p.device_name = tool::ustring(r.pDevMode->dmDeviceName);
      p.devmode = devmode_bytes(r.pDevMode);
    }
    // Names compare exactly, letter case included.
    bool is_default = r.pPrinterName && !default_text.empty() && default_text == r.pPrinterName;
    p.is_default = is_default ? 1 : 0;
    // Going in at the front keeps the others in order: A, B, C with B the default becomes B, A, C.
    if (is_default)
      list->items.insert(0, &p, 1);
    else
      list->items.push(p);
  }
  return list;
}

// The target is changed step by step, so after a null answer it may already hold new settings;
// only the returned handle tells whether it is complete.
tool::handle<gool::print_target> choose_printer(tool::handle<gool::print_target> target, window* owner,
                                                tool::wchars printer_name) {
  if (!target) return {};
  HDC dc = nullptr;
  if (printer_name.length) {
    tool::handle<printer_list> list = get_printers();
    // Points into the list's array, so it is valid only while the list lives, and its fields are
    // copied to the target inside this block.
    const printer_info* found = nullptr;
    for (int i = 0; list && i < list->items.length(); ++i)
      if (list->items[i].name() == printer_name) {
        found = &list->items[i];
        break;
      }
    if (!found) return {};
    target->devmode = found->devmode;
    target->printer_name = found->name;
    const DEVMODEW* dm =
        target->devmode.length() >= int(sizeof(DEVMODEW)) ? reinterpret_cast<const DEVMODEW*>(target->devmode.begin()) : nullptr;
    dc = CreateDCW(nullptr, target->printer_name.c_str(), nullptr, dm);
  } else {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
    pd.hwndOwner = owner ? owner->hwnd() : nullptr;
    // PD_RETURNDEFAULT shows no dialog and requires hDevMode and hDevNames to be null, which the
    // zeroed struct ensures. PD_RETURNIC yields an information context: enough to query
    // measurements, not to print.
    pd.Flags = owner ? PD_PRINTSETUP | PD_RETURNIC : PD_RETURNDEFAULT | PD_RETURNIC;
    if (!PrintDlgW(&pd)) {
      CommDlgExtendedError();
      return {};
    }
    if (pd.hDevMode) {
      const auto* bytes = static_cast<const uint8_t*>(GlobalLock(pd.hDevMode));
      target->devmode = tool::array<uint8_t>();
      target->devmode.push(bytes, int(GlobalSize(pd.hDevMode)));
      GlobalUnlock(pd.hDevMode);
      GlobalFree(pd.hDevMode);
    }
    if (pd.hDevNames) {
      const auto* names = static_cast<const char16_t*>(GlobalLock(pd.hDevNames));
      // The offset counts characters from the start of the block, hence the char16_t pointer. The
      // header takes four, so a driver name "winspool" at 4 with its terminator puts the device
      // name at 13.
      target->printer_name = tool::ustring(names + reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset);
      GlobalUnlock(pd.hDevNames);
      GlobalFree(pd.hDevNames);
    }
    dc = pd.hDC;
  }
  if (!dc) return {};
  // A printer that gave no device settings counts as a failure, even though its context could be
  // opened.
  bool described = target->devmode.length() > 0;
  if (described) describe_page(*target, dc);
  DeleteDC(dc);
  return described ? target : tool::handle<gool::print_target>();
}

// Yields no surface, which hdc_print_target::print takes as a failure and answers by abandoning
// the document.
tool::handle<gool::graphics> application::create_print_surface(HDC) { return {}; }

bool hdc_print_target::print(tool::wchars document_name, page_callback callback) {
  const DEVMODEW* dm =
      devmode.length() >= int(sizeof(DEVMODEW)) ? reinterpret_cast<const DEVMODEW*>(devmode.begin()) : nullptr;
  HDC dc = CreateDCW(nullptr, printer_name.c_str(), nullptr, dm);
  if (!dc) return false;
  std::u16string name(document_name.start, document_name.length);
  DOCINFOW info{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
  if (StartDocW(dc, &info) <= 0) {
    DeleteDC(dc);
    return false;
  }
  const float ox = float(GetDeviceCaps(dc, PHYSICALOFFSETX)), oy = float(GetDeviceCaps(dc, PHYSICALOFFSETY));
  // One logical unit is one device pixel, the unit of the two offsets.
  SetMapMode(dc, MM_TEXT);
  bool ok = true;
  // Pages count from 1, and the callback's answer says whether another follows: true, true, false
  // prints three pages. Without a callback a single blank page comes out.
  for (int page = 1; ok; ++page) {
    if (StartPage(dc) <= 0) {
      ok = false;
      break;
    }
    application* app = get_application();
    tool::handle<gool::graphics> surface = app ? app->create_print_surface(dc) : tool::handle<gool::graphics>();
    bool more = false;
    if (surface) {
      surface->translate(gool::pointf{-ox, -oy});
      more = callback ? callback(surface.ptr(), page) : false;
      // Let go before EndPage, so the loop no longer holds a surface on the context when the page
      // closes.
      surface = nullptr;
    } else {
      ok = false;
    }
    if (EndPage(dc) <= 0) ok = false;
    if (!more) break;
  }
  if (ok)
    ok = EndDoc(dc) > 0;
  else
    AbortDoc(dc);
  DeleteDC(dc);
  return ok;
}

}  // namespace mswin
