// PrintDlgW: the default printer, or the one the dialog provider chooses, handed back as device
// settings, device names and (when asked) an information context.
#include <cstring>

#include "sys/print/spooler.h"
#include "sys/shell/dialogs.h"

namespace {

// Null when the allocation fails; otherwise the caller owns the block. A movable handle is not an
// address, so the bytes go in through the pointer GlobalLock gives.
HGLOBAL global_copy(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  void* at = GlobalLock(h);
  std::memcpy(at, bytes, size);
  GlobalUnlock(h);
  return h;
}

// A DEVNAMES record with the driver, device and port names after it.
HGLOBAL make_device_names(const sys::virtual_printer& p) {
  std::u16string port = p.kind == sys::virtual_printer::PDF ? u"PDF" : u"RAW";
  std::u16string text;
  text.append(4, u'\0');  // the record: four WORDs are four UTF-16 units
  auto* record = reinterpret_cast<DEVNAMES*>(text.data());
  // Offsets count UTF-16 units from the record's start, so each is the text's length before its
  // name is appended. For the PDF printer "PDF" they are 4, 8 and 12, and the text ends at 16
  // units (32 bytes).
  record->wDriverOffset = WORD(text.size());
  text += p.name + u'\0';
  // Appending may move the string's storage, so the record pointer is taken again after each
  // append.
  record = reinterpret_cast<DEVNAMES*>(text.data());
  record->wDeviceOffset = WORD(text.size());
  text += p.name + u'\0';
  record = reinterpret_cast<DEVNAMES*>(text.data());
  record->wOutputOffset = WORD(text.size());
  text += port + u'\0';
  record = reinterpret_cast<DEVNAMES*>(text.data());
  record->wDefault = p.name == sys::print::default_printer_name() ? 1 : 0;
  return global_copy(text.data(), text.size() * sizeof(char16_t));
}

BOOL print_dialog_failed(DWORD error) {
  sys::set_dialog_error(error);
  return FALSE;
}

}  // namespace

BOOL WINAPI PrintDlgW(PRINTDLGW* dialog) {
  // Cleared first, so that a cancelled dialog, which returns FALSE without setting an error, reads
  // as 0.
  sys::set_dialog_error(0);
  if (!dialog || dialog->lStructSize != sizeof(PRINTDLGW)) return print_dialog_failed(CDERR_STRUCTSIZE);
  std::u16string default_name = sys::print::default_printer_name();
  std::u16string chosen;
  if (dialog->Flags & PD_RETURNDEFAULT) {
    if (default_name.empty() || !sys::print::find_printer(default_name)) return print_dialog_failed(PDERR_NODEFAULTPRN);
    chosen = default_name;
  } else {
    sys::file_dialog_request rq;
    rq.kind = sys::file_dialog_request::PRINTER;
    rq.owner = dialog->hwndOwner;
    rq.title = dialog->Flags & PD_PRINTSETUP ? u"Print Setup" : u"Print";
    for (const auto& p : sys::print::printers()) rq.choices.push_back(p.name);
    if (rq.choices.empty()) return print_dialog_failed(PDERR_NODEFAULTPRN);
    rq.file_name = default_name;
    std::vector<std::u16string> answer = sys::ask_dialog_provider(rq);
    if (answer.empty()) return FALSE;  // cancelled
    chosen = answer[0];
  }
  auto printer = sys::print::find_printer(chosen);
  if (!printer) return print_dialog_failed(PDERR_PRINTERNOTFOUND);
  DEVMODEW settings = sys::print::device_settings(*printer);
  // The results are gathered in locals and reach the caller's record only once they have
  // succeeded.
  HGLOBAL mode = global_copy(&settings, sizeof settings);
  HGLOBAL names = make_device_names(*printer);
  HDC dc = nullptr;
  if (dialog->Flags & (PD_RETURNDC | PD_RETURNIC)) dc = CreateDCW(nullptr, printer->name.c_str(), nullptr, &settings);
  // The context counts as missing only if the flags asked for one. Whatever was made is released
  // here, and the caller's record keeps its old handles.
  if (!mode || !names || ((dialog->Flags & (PD_RETURNDC | PD_RETURNIC)) && !dc)) {
    if (mode) GlobalFree(mode);
    if (names) GlobalFree(names);
    if (dc) DeleteDC(dc);
    return print_dialog_failed(CDERR_MEMALLOCFAILURE);
  }
  // Handles passed in are replaced, so the old blocks are freed here and the caller must not use
  // them again.
  if (dialog->hDevMode) GlobalFree(dialog->hDevMode);
  if (dialog->hDevNames) GlobalFree(dialog->hDevNames);
  dialog->hDevMode = mode;
  dialog->hDevNames = names;
  dialog->hDC = dc;
  return TRUE;
}
