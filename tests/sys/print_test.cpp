// The virtual spooler: the printer list and the default printer (also bound by ordinal), printer
// device contexts writing PDF files and raster pages, safe and unique PDF names, failed jobs, and
// the print dialog answered by the dialog provider.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sys/fail.h"
#include "sys/gdiplus/gdiplus.h"
#include "sys/kernel/error.h"
#include "sys/kernel/module.h"
#include "sys/nls/utf.h"
#include "sys/print/winspool.h"
#include "sys/shell/dialogs.h"
#include "raster_printer.h"

namespace {

namespace fs = std::filesystem;

// Only the name and kind are set; the other fields keep the defaults of virtual_printer.
sys::virtual_printer printer_named(const char16_t* name, sys::virtual_printer::kind_t kind = sys::virtual_printer::PDF) {
  sys::virtual_printer p;
  p.name = name;
  p.kind = kind;
  return p;
}

using print_test::raster_printer;

// Gives each test an empty print folder and a running GDI+. Jobs print into "inner", one level
// below the folder itself, so a file that escapes upwards lands where a test can find it and
// TearDown still deletes it.
struct PrintSpooler : ::testing::Test {
  fs::path folder;
  ULONG_PTR token = 0;
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders;
    // leftovers under a reused id are removed next.
    folder = fs::temp_directory_path() / ("halvir-print-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "inner");
    sys::set_print_folder(sys::to_utf16((folder / "inner").string()));
    // GDI+ has to be started before print_job creates its graphics and brush; the token is needed
    // to shut it down.
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    sys::take_printed_pages();
    sys::take_printed_files();
  }
  void TearDown() override {
    GdiplusShutdown(token);
    sys::restore_printers();
    // The dialog test installs a lambda that refers to its local variables, so it must not stay
    // installed once that test has returned.
    sys::install_file_dialog_provider(nullptr);
    sys::fail_clear();
    fs::remove_all(folder);
  }

  // Prints `pages` pages, each filled with a red square at the printable area's origin.
  int print_job(const char16_t* printer, const char16_t* document, int pages) {
    HDC dc = CreateDCW(nullptr, printer, nullptr, nullptr);
    if (!dc) return -100;
    DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
    int result = StartDocW(dc, &info);
    for (int n = 0; result > 0 && n < pages; ++n) {
      if (StartPage(dc) <= 0) {
        result = -1;
        break;
      }
      GpGraphics* g = nullptr;
      EXPECT_EQ(GdipCreateFromHDC(dc, &g), Ok);
      GpSolidFill* red = nullptr;
      GdipCreateSolidFill(0xFFFF0000, &red);
      GdipFillRectangleI(g, red, 0, 0, 100, 100);
      GdipDeleteBrush(red);
      // The graphics object draws on the current page, so it is deleted before EndPage closes that
      // page.
      GdipDeleteGraphics(g);
      // The negative result also ends the loop, as its condition needs a positive one.
      if (EndPage(dc) <= 0) result = -2;
    }
    if (result > 0)
      result = EndDoc(dc);
    else
      AbortDoc(dc);
    DeleteDC(dc);
    return result;
  }
};

// Trims the text to the bytes really read, so a short or unreadable file gives a shorter string
// and not padding.
std::string file_start(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), std::streamsize(n));
  s.resize(size_t(in.gcount()));
  return s;
}

TEST_F(PrintSpooler, EnumerationListsPrintersWithTheirSettingsAndTheDefault) {
  sys::virtual_printer shared = printer_named(u"Office");
  shared.share_name = u"office";
  shared.comment = u"second floor";
  sys::set_printers({printer_named(u"Alpha"), shared, raster_printer()}, u"Office");
  DWORD needed = 0, count = 0;
  // The first call has no buffer and only learns the size; the second one fills a block of that
  // size.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Strictly greater, because the strings and device settings that the records point to are stored
  // in the same block. The records are therefore valid only as long as block is.
  ASSERT_GT(needed, 3 * sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, block.data(), needed, &needed, &count));
  ASSERT_EQ(count, 3u);
  auto* records = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
  EXPECT_EQ(std::u16string(records[0].pPrinterName), u"Alpha");
  EXPECT_EQ(std::u16string(records[1].pPrinterName), u"Office");
  EXPECT_EQ(std::u16string(records[1].pShareName), u"office");
  EXPECT_EQ(std::u16string(records[1].pComment), u"second floor");
  EXPECT_TRUE(records[1].Attributes & PRINTER_ATTRIBUTE_SHARED);
  EXPECT_FALSE(records[0].Attributes & PRINTER_ATTRIBUTE_SHARED);
  ASSERT_NE(records[2].pDevMode, nullptr);
  EXPECT_EQ(std::u16string(records[2].pDevMode->dmDeviceName), u"Raster");
  // Paper sizes are in tenths of a millimetre: 2540 is 254 mm or 10 inches, which at 100 dots per
  // inch makes the 1000 pixel sheet.
  EXPECT_EQ(records[2].pDevMode->dmPaperWidth, 2540);
  EXPECT_EQ(records[2].pDevMode->dmPrintQuality, 100);
  EXPECT_EQ(records[2].pDevMode->dmSize, sizeof(DEVMODEW));

  // The default printer's name, bound by ordinal as callers do.
  HMODULE spooler = LoadLibraryW(u"winspool.drv");
  ASSERT_NE(spooler, nullptr);
  // An ordinal is passed as a small integer in place of the name pointer. Ordinal 203 behaves as
  // GetDefaultPrinterW here, and its neighbour 204 must not resolve.
  auto by_ordinal = reinterpret_cast<BOOL(WINAPI*)(LPWSTR, DWORD*)>(
      reinterpret_cast<void (*)()>(GetProcAddress(spooler, reinterpret_cast<LPCSTR>(uintptr_t(203)))));
  ASSERT_NE(by_ordinal, nullptr);
  EXPECT_EQ(GetProcAddress(spooler, reinterpret_cast<LPCSTR>(uintptr_t(204))), nullptr);
  // Too small on purpose: "Office" needs six characters and a terminator, so the call fails and
  // reports 7.
  WCHAR name[4];
  DWORD size = 4;
  EXPECT_FALSE(by_ordinal(name, &size));
  EXPECT_EQ(size, 7u);
  WCHAR full[16];
  size = 16;
  ASSERT_TRUE(by_ordinal(full, &size));
  EXPECT_EQ(std::u16string(full), u"Office");
  FreeLibrary(spooler);

  sys::set_printers({printer_named(u"Alpha")}, u"");
  size = 16;
  EXPECT_FALSE(GetDefaultPrinterW(full, &size));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A4 is 210 by 297 mm. At 600 dots per inch that is 210 / 25.4 * 600 = 4960.6, rounded to 4961,
// and 297 / 25.4 * 600 = 7015.7, rounded to 7016. The offsets are 0, so the printable width equals
// the sheet's.
TEST_F(PrintSpooler, ThePdfPrinterIsTheDefaultAndItsDeviceIsAnA4SheetAt600Dpi) {
  sys::restore_printers();
  WCHAR name[16];
  DWORD size = 16;
  ASSERT_TRUE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(std::u16string(name), u"PDF");
  HDC dc = CreateDCW(nullptr, u"PDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  struct row {
    int index, value;
  } rows[] = {{LOGPIXELSX, 600}, {LOGPIXELSY, 600},    {PHYSICALWIDTH, 4961}, {PHYSICALHEIGHT, 7016},
              {PHYSICALOFFSETX, 0}, {PHYSICALOFFSETY, 0}, {HORZRES, 4961},       {HORZSIZE, 210}};
  for (const row& r : rows) EXPECT_EQ(GetDeviceCaps(dc, r.index), r.value) << r.index;
  // SetMapMode returns the previous mode, so this checks that a new device context starts in
  // MM_TEXT.
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  DeleteDC(dc);
  // Names are exact: another case is another printer.
  EXPECT_EQ(CreateDCW(nullptr, u"pdf", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(PrintSpooler, PdfJobsWriteUniqueFilesThatStayInTheirFolder) {
  // The order of the rows matters: the second "Report" gets its number only because the first file
  // exists. Slashes, backslashes and a leading dot become underscores, so "../escape" turns into
  // "_._escape", and an empty title falls back to "Document".
  struct row {
    const char16_t* document;
    const char* file;
  } rows[] = {
      {u"Report", "Report.pdf"},
      {u"Report", "Report (2).pdf"},  // never overwrites
      {u"../escape", "_._escape.pdf"},
      {u"..", "_..pdf"},
      {u"a/b\\c", "a_b_c.pdf"},
      {u"", "Document.pdf"},
  };
  for (const row& r : rows) {
    EXPECT_GT(print_job(u"PDF", r.document, 2), 0);
    fs::path expected = folder / "inner" / r.file;
    ASSERT_TRUE(fs::exists(expected)) << r.file;
    EXPECT_EQ(file_start(expected, 5), "%PDF-");
    auto files = sys::take_printed_files();
    // Two pages still make one file. The count stays 1 in each pass only because taking the list
    // also empties it.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(sys::to_utf8(files[0]), expected.string());
  }
  // Nothing was written outside the folder.
  int outside = 0;
  for (const auto& e : fs::directory_iterator(folder)) outside += e.path().filename() != "inner";
  EXPECT_EQ(outside, 0);
}

TEST_F(PrintSpooler, FailedJobsAndPagesLeaveNoFile) {
  // A folder that cannot be written: the job cannot start.
  sys::set_print_folder(sys::to_utf16((folder / "missing").string()));
  EXPECT_EQ(print_job(u"PDF", u"Lost", 1), SP_ERROR);
  sys::set_print_folder(sys::to_utf16((folder / "inner").string()));
  // The results are print_job's codes. SP_ERROR is also -1, so the first two rows expect the same
  // number, and the call's name in the message tells them apart.
  struct row {
    const char* call;
    int result;
  } rows[] = {{"StartDocW", SP_ERROR}, {"StartPage", -1}, {"EndPage", -2}};
  for (const row& r : rows) {
    // The failure hits the first matching call, so the two-page job breaks on page one and has to
    // leave nothing behind.
    sys::fail_next(r.call, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(print_job(u"PDF", u"Broken", 2), r.result) << r.call;
    EXPECT_FALSE(fs::exists(folder / "inner" / "Broken.pdf")) << r.call;
  }
  EXPECT_TRUE(sys::take_printed_files().empty());
  // Calls out of order fail.
  HDC dc = CreateDCW(nullptr, u"PDF", nullptr, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  GpGraphics* g = nullptr;
  EXPECT_NE(GdipCreateFromHDC(dc, &g), Ok);  // no page to draw on
  DeleteDC(dc);
}

TEST_F(PrintSpooler, RasterPagesAreWholeSheetsWithThePrintableAreaOffset) {
  sys::set_printers({raster_printer()}, u"Raster");
  HDC dc = CreateDCW(nullptr, u"Raster", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1000);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 500);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 30);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 20);
  // The margins differ on each side: 1000 - 30 - 960 leaves 10 on the right, and 500 - 20 - 440
  // leaves 40 at the bottom.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 960);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 440);
  DeleteDC(dc);
  EXPECT_GT(print_job(u"Raster", u"Pictures", 2), 0);
  auto pages = sys::take_printed_pages();
  ASSERT_EQ(pages.size(), 2u);
  // Looks at the second page, so the offset must hold after the first page too.
  const sys::printed_page& p = pages[1];
  EXPECT_EQ(p.document, u"Pictures");
  ASSERT_EQ(p.width, 1000);
  ASSERT_EQ(p.height, 500);
  auto at = [&p](int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);      // the margin stays white
  EXPECT_EQ(at(30, 20), 0xFFFF0000u);    // device (0, 0) is the printable area's corner
  // The square's last pixel: 30 + 99 = 129 across and 20 + 99 = 119 down. One step further on both
  // axes is white again.
  EXPECT_EQ(at(129, 119), 0xFFFF0000u);
  EXPECT_EQ(at(130, 120), 0xFFFFFFFFu);
}

TEST_F(PrintSpooler, PrintDialogTakesTheDefaultOrAsksTheProvider) {
  sys::set_printers({printer_named(u"First"), printer_named(u"Second"), raster_printer()}, u"Second");
  std::vector<std::u16string> offered;
  std::u16string answer;
  // Stands in for the user. It checks that the default printer is preselected, records the choices
  // offered and returns the row's answer, where an empty list means that the user cancelled.
  sys::install_file_dialog_provider([&](const sys::file_dialog_request& rq) -> std::vector<std::u16string> {
    EXPECT_EQ(rq.kind, sys::file_dialog_request::PRINTER);
    EXPECT_EQ(rq.file_name, u"Second");
    offered = rq.choices;
    if (answer.empty()) return {};
    return {answer};
  });
  struct row {
    // PD_RETURNDEFAULT must answer without asking the provider; the PD_PRINTSETUP rows must ask
    // it.
    DWORD flags;
    const char16_t* answer;
    BOOL ok;
    DWORD error;
    const char16_t* device;
    bool asked;
  } rows[] = {
      {PD_RETURNDEFAULT | PD_RETURNIC, u"", TRUE, 0, u"Second", false},
      {PD_PRINTSETUP | PD_RETURNIC, u"Raster", TRUE, 0, u"Raster", true},
      {PD_PRINTSETUP | PD_RETURNIC, u"", FALSE, 0, nullptr, true},          // cancelled
      {PD_PRINTSETUP | PD_RETURNIC, u"raster", FALSE, PDERR_PRINTERNOTFOUND, nullptr, true},
  };
  for (const row& r : rows) {
    // Cleared for each row, because a non-empty list is the sign that the provider was asked.
    offered.clear();
    answer = r.answer;
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = r.flags;
    EXPECT_EQ(PrintDlgW(&pd), r.ok);
    // Cancelling and failing both return FALSE, and only this code separates them: 0 for a cancel,
    // PDERR_PRINTERNOTFOUND for "raster", which differs from "Raster" in case.
    EXPECT_EQ(CommDlgExtendedError(), r.error);
    EXPECT_EQ(!offered.empty(), r.asked);
    if (r.asked) {
      EXPECT_EQ(offered, (std::vector<std::u16string>{u"First", u"Second", u"Raster"}));
    }
    if (!r.ok) continue;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
    // DEVNAMES offsets count characters from the start of the structure, so the pointer is cast to
    // char16_t before the offset is added.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names) + names->wDeviceOffset), r.device);
    GlobalUnlock(pd.hDevNames);
    EXPECT_EQ(GlobalSize(pd.hDevMode), sizeof(DEVMODEW));
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(std::u16string(mode->dmDeviceName), r.device);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_GT(GetDeviceCaps(pd.hDC, LOGPIXELSX), 0);
    // After a successful call the device context and both memory handles belong to the caller.
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
  }
  sys::set_printers({printer_named(u"First")}, u"");
  // A fresh zeroed structure, since PD_RETURNDEFAULT requires both memory handles to be null on
  // entry.
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
}

}  // namespace
