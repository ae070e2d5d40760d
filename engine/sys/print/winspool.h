// Printers and print jobs: the spooler's printer list and default printer, printer device contexts
// (CreateDCW with a printer's name) with their documents and pages, and the print dialog.
//
// There is no system spooler behind it: a virtual one keeps the printers. By default it has one,
// "PDF" (A4 at 600 DPI, no unprintable margin), the default printer, which writes each document
// through cairo's PDF surface to "<document name>.pdf" in the user's documents folder, or in the
// folder the environment variable HALVIR_PRINT_FOLDER names; an existing file is never overwritten
// (the name takes " (2)", " (3)", ...), and a document name cannot leave the folder ('/', '\' and
// control characters become '_', a leading '.' does too). Raster printers keep their pages in memory
// as pictures of the whole sheet (white outside the printable area) for tests to read.
//
// PrintDlgW shows no dialog of its own: it asks the dialog provider of sys/shell/dialogs.h with a
// PRINTER request.
#pragma once

#include <string>
#include <vector>

#include "sys/gdi/gdi.h"
#include "sys/kernel/global_memory.h"
#include "sys/user/user_types.h"
#include "sys/wintypes.h"

inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr int SP_ERROR = -1;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;         // bytes of this record; dmDriverExtra more follow it
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // tenths of a millimetre
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;  // dots per inch across
  short dmColor;
  short dmDuplex;
  short dmYResolution;  // dots per inch down
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220);

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

// Level 2 only. The records and the strings and device settings they point at go into one block;
// with too small a block it fails with ERROR_INSUFFICIENT_BUFFER and *needed holds the size.
BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                          DWORD* returned);
// The default printer's name; *size is in characters (with the terminator). No default printer:
// ERROR_FILE_NOT_FOUND; too small: ERROR_INSUFFICIENT_BUFFER and *size the size needed.
BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, DWORD* size);
BOOL WINAPI OpenPrinterW(LPWSTR name, HANDLE* printer, void* defaults);
BOOL WINAPI ClosePrinter(HANDLE printer);
// The printer's device settings: with mode 0, the size they need; with DM_OUT_BUFFER, copies them
// into `out` and answers IDOK (1). Negative on failure.
LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                DWORD mode);

// A printer device context for the printer of that exact name; the device settings, when given,
// choose the paper size and resolution. Null (ERROR_INVALID_PRINTER_NAME) for other names.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* settings);
// Starts a document: answers the job's number (above 0), or SP_ERROR when the job cannot start
// (the output file cannot be made). StartDocW consults the failure injection, as do StartPage and
// EndPage.
int WINAPI StartDocW(HDC dc, const DOCINFOW* info);
int WINAPI StartPage(HDC dc);
int WINAPI EndPage(HDC dc);
int WINAPI EndDoc(HDC dc);
// Drops the document: a PDF being written is removed.
int WINAPI AbortDoc(HDC dc);

// The print dialog (the parts the engine uses).
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_RETURNIC = 0x00000200;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
inline constexpr DWORD PD_PRINTSETUP = 0x00000040;
inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
inline constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // out: the chosen printer's DEVMODEW
  HGLOBAL hDevNames;  // out: a DEVNAMES record
  HDC hDC;            // out with PD_RETURNDC or PD_RETURNIC
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
static_assert(sizeof(PRINTDLGW) == 120);

// Offsets in characters from the record's start to NUL-ended names.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};

// PD_RETURNDEFAULT: the default printer without a dialog; otherwise the dialog provider chooses
// among the printers. FALSE when cancelled (CommDlgExtendedError 0) or failed (PDERR_*).
BOOL WINAPI PrintDlgW(PRINTDLGW* dialog);

namespace sys {

// A printer of the virtual spooler.
struct virtual_printer {
  enum kind_t { PDF, RASTER } kind = PDF;
  std::u16string name;
  std::u16string share_name;  // shared when not empty
  std::u16string comment, location;
  int dpi_x = 600, dpi_y = 600;
  int paper_width = 2100, paper_length = 2970;  // tenths of a millimetre (A4)
  // The unprintable margins in device pixels.
  int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
};

// The spooler's printers in enumeration order and the default's name (empty: no default).
void set_printers(std::vector<virtual_printer> printers, std::u16string default_name);
// The one "PDF" printer back.
void restore_printers();
// The folder PDF documents go to; empty: HALVIR_PRINT_FOLDER, else the documents folder.
void set_print_folder(std::u16string folder);

// A page printed on a raster printer: the whole sheet, 0xAARRGGBB rows top-down.
struct printed_page {
  std::u16string printer, document;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
// The pages raster printers printed since the last call, and forgets them.
std::vector<printed_page> take_printed_pages();
// The paths of the PDF documents finished since the last call, and forgets them.
std::vector<std::u16string> take_printed_files();

}  // namespace sys
