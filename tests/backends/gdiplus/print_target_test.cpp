// Printing through the device-context print target in both flavours (a GDI+ or a Direct2D surface
// on the printer's page): each page is drawn in sheet coordinates, the job stops after the
// callback's last page, and a job, page or printer that fails abandons the job and answers false.
#include <gtest/gtest.h>

#include "backends/direct2d/application_plus.h"
#include "backends/direct2d/print_target.h"
#include "backends/gdiplus/application.h"
#include "base/func_proxy.h"
#include "sys/kernel/module.h"
#include "graphics/brush.h"
#include "graphics/graphics.h"
#include "sys/fail.h"
#include "sys/nls/utf.h"
#include "sys/print/winspool.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

mswin::application* printing_without_d2d() { return nullptr; }

mswin::application* printing_without_gdi() { return nullptr; }

class GdiPrinting : public ::testing::TestWithParam<bool> {
 protected:
  mswin::application* app = nullptr;
  void SetUp() override {
    mswin::reset_application_for_tests();
    if (GetParam())
      mswin::install_backends({d2d::make_application, printing_without_gdi, nullptr});
    else
      mswin::install_backends({printing_without_d2d, gdi::make_application, nullptr});
    app = mswin::get_application();
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->is_d2d_flavour(), GetParam());
    sys::virtual_printer raster;
    raster.name = u"Raster";
    raster.kind = sys::virtual_printer::RASTER;
    raster.dpi_x = raster.dpi_y = 100;
    raster.paper_width = 2540;
    raster.paper_length = 1270;
    raster.margin_left = 30;
    raster.margin_top = 20;
    sys::set_printers({raster}, u"Raster");
    sys::take_printed_pages();
  }
  void TearDown() override {
    if (app) app->shutdown();
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::restore_printers();
    sys::fail_clear();
  }
};

uint32_t pixel(const sys::printed_page& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

TEST_P(GdiPrinting, PagesAreDrawnInSheetCoordinatesUntilTheCallbackStops) {
  EXPECT_TRUE(app->supports_printing());
  tool::handle<gool::print_target> t = app->print_dialog(nullptr, tool::wchars());
  ASSERT_TRUE(t);
  struct row {
    int last_page;  // the callback answers false on this page
  } rows[] = {{1}, {3}};
  for (const row& r : rows) {
    std::vector<int> seen;
    bool ok = t->print(tool::wchars(u"Sheets", 6), [&](gool::graphics* g, int page) {
      seen.push_back(page);
      // Sheet coordinates: the printable area starts at (30, 20).
      g->fill_rect_color(gool::argb(0, 0, 255), gool::rect(40, 30, 50, 40));
      g->fill_rect_color(gool::argb(0, 0, 255), gool::rect(0, 0, 10, 10));  // in the unprintable margin: lost
      return page < r.last_page;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(int(seen.size()), r.last_page);
    auto pages = sys::take_printed_pages();
    ASSERT_EQ(int(pages.size()), r.last_page);
    EXPECT_EQ(pages[0].document, u"Sheets");
    EXPECT_EQ(pixel(pages[0], 45, 35), 0xFF0000FFu);
    EXPECT_EQ(pixel(pages[0], 5, 5), 0xFFFFFFFFu);
  }
}

TEST_P(GdiPrinting, AFailedJobOrPageAbandonsTheDocumentAndAnswersFalse) {
  tool::handle<gool::print_target> t = app->print_dialog(nullptr, tool::wchars());
  ASSERT_TRUE(t);
  // A Direct2D job records a page before it starts it on the printer.
  const int calls_before_start = GetParam() ? 1 : 0;
  struct row {
    const char* failing;  // null: the printer is gone
    int calls;
  } rows[] = {{"StartDocW", 0}, {"StartPage", calls_before_start}, {"EndPage", 1}, {nullptr, 0}};
  for (const row& r : rows) {
    if (r.failing)
      sys::fail_next(r.failing, ERROR_INVALID_PARAMETER);
    else
      sys::set_printers({}, u"");
    int calls = 0;
    EXPECT_FALSE(t->print(tool::wchars(u"Doc", 3), [&](gool::graphics*, int) { return ++calls < 3; }))
        << (r.failing ? r.failing : "gone");
    EXPECT_EQ(calls, r.calls);
    EXPECT_TRUE(sys::take_printed_pages().empty());
  }
}

// A page of a PDF file as pixels, through poppler's pdftoppm at `dpi`; empty when it cannot run.
struct ppm_picture {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t at(int x, int y) const {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return (uint32_t(uint8_t(rgb[i])) << 16) | (uint32_t(uint8_t(rgb[i + 1])) << 8) | uint8_t(rgb[i + 2]);
  }
};

ppm_picture pdf_page_picture(const std::string& pdf, int page, int dpi, const std::string& out_stem) {
  ppm_picture p;
  std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " -singlefile '" + pdf + "' '" + out_stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return p;
  std::ifstream in(out_stem + ".ppm", std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> p.width >> p.height >> max;
  in.get();
  p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
  in.read(p.rgb.data(), std::streamsize(p.rgb.size()));
  if (magic != "P6" || !in) p = ppm_picture();
  return p;
}

TEST_P(GdiPrinting, ThePdfPrinterWritesTheDrawingAtItsPlaceOnTheSheet) {
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("halvir-pdf-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  sys::restore_printers();
  sys::set_print_folder(sys::to_utf16(folder.string()));
  sys::take_printed_files();
  tool::handle<gool::print_target> t = app->print_dialog(nullptr, tool::wchars());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->printer_name() == tool::wchars(u"PDF", 3));
  // An A4 sheet at 600 DPI; pages 1 and 2 have a one-inch square at one and at two inches.
  EXPECT_TRUE(t->print(tool::wchars(u"Squares", 7), [](gool::graphics* g, int page) {
    g->fill_rect_color(gool::argb(0, 0, 255), gool::rect(600 * page, 600 * page, 600 * page + 600, 600 * page + 600));
    return page < 2;
  }));
  auto files = sys::take_printed_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(sys::to_utf8(files[0]), (folder / "Squares.pdf").string());
  for (int page = 1; page <= 2; ++page) {
    ppm_picture p = pdf_page_picture(sys::to_utf8(files[0]), page, 20, (folder / "page").string());
    ASSERT_EQ(p.width, 166);  // 210 mm at 20 DPI, rounded up
    ASSERT_EQ(p.height, 234);
    int inch = 20 * page;
    EXPECT_EQ(p.at(inch + 10, inch + 10), 0x0000FFu) << page;
    EXPECT_EQ(p.at(inch - 3, inch + 10), 0xFFFFFFu) << page;
    EXPECT_EQ(p.at(inch + 23, inch + 10), 0xFFFFFFu) << page;
  }
  fs::remove_all(folder);
}

// The Direct2D flavour prints through a print control: its targets measure the sheet in
// device-independent pixels, and a job that cannot be set up prints nothing and answers false.
class Direct2DPrinting : public GdiPrinting {};

TEST_P(Direct2DPrinting, TheSheetIsMeasuredInDeviceIndependentPixels) {
  tool::handle<gool::print_target> made = app->create_print_target();
  auto* t = static_cast<d2d::d2d_print_target*>(made.ptr());
  t->resolution_x = t->resolution_y = 600;
  t->physical_width = t->page_right = 4961;
  t->physical_height = t->page_bottom = 7016;
  EXPECT_NEAR(t->page_size_dips().width, 793.76f, 0.005f);
  EXPECT_NEAR(t->device_to_dips().x, 0.16f, 1e-6f);
  EXPECT_NEAR(t->device_to_dips().y, 0.16f, 1e-6f);
}

TEST_P(Direct2DPrinting, AJobThatCannotBeSetUpAnswersFalse) {
  tool::handle<gool::print_target> t = app->print_dialog(nullptr, tool::wchars());
  ASSERT_TRUE(t);
  struct row {
    const char* what;
    std::function<void()> arrange;
  } rows[] = {
      {"no print ticket functions", [] { sys::remove_module(u"prntvpt.dll"); }},
      {"no print control", [] { sys::fail_next("CreatePrintControl", ERROR_OUTOFMEMORY); }},
      {"the printer is gone", [] { sys::set_printers({}, u""); }},
  };
  for (const row& r : rows) {
    r.arrange();
    mswin::reset_bindings();
    int calls = 0;
    EXPECT_FALSE(t->print(tool::wchars(u"Doc", 3), [&](gool::graphics*, int) { return ++calls < 2; })) << r.what;
    EXPECT_EQ(calls, 0) << r.what;
    EXPECT_TRUE(sys::take_printed_pages().empty()) << r.what;
    sys::restore_modules();
    mswin::reset_bindings();
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, Direct2DPrinting, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "Direct2D"; });

INSTANTIATE_TEST_SUITE_P(Flavours, GdiPrinting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Direct2D" : "Gdiplus"; });

}  // namespace
