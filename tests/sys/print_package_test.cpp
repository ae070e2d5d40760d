// Printing through document packages: print tickets made from device settings, document targets
// whose job is a printer device context, and Direct2D print controls replaying command lists onto
// the job's pages (device-independent pixels of the sheet onto the printer's printable area).
#include <gtest/gtest.h>

#include "sys/d2d/d2d1_1.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/print/document_target.h"
#include "sys/print/spooler.h"
#include "raster_printer.h"

namespace {

using sys::com_ptr;

// Gives each test one raster printer, a Direct2D device and the factory for print targets. A fatal
// failure in SetUp skips the test body, so tests can use both pointers unchecked.
struct PrintPackages : ::testing::Test {
  com_ptr<ID2D1Device> device;
  com_ptr<IPrintDocumentPackageTargetFactory> factory;
  void SetUp() override {
    sys::set_printers({print_test::raster_printer()}, u"Raster");
    // The result is dropped on purpose: pages left by an earlier test would upset the exact page
    // counts below.
    sys::take_printed_pages();
    void* raw = nullptr;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory1, nullptr, &raw), S_OK);
    com_ptr<ID2D1Factory1> f(static_cast<ID2D1Factory1*>(raw));
    // Drops the reference that D2D1CreateFactory handed out through raw. The factory is used after
    // this, so f must hold a reference of its own.
    f->Release();
    com_ptr<ID3D11Device> d3d;
    // WARP renders in software, so no graphics hardware is needed. Direct2D requires BGRA support
    // from the Direct3D device it is built on.
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                D3D11_SDK_VERSION, d3d.put(), nullptr, nullptr),
              S_OK);
    com_ptr<IDXGIDevice> dxgi;
    ASSERT_EQ(d3d->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.put())), S_OK);
    ASSERT_EQ(f->CreateDevice(dxgi.get(), device.put()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_PrintDocumentPackageTargetFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPrintDocumentPackageTargetFactory, reinterpret_cast<void**>(factory.put())),
              S_OK);
  }
  void TearDown() override {
    sys::restore_printers();
    sys::take_printed_pages();
    // Removes a failure that was armed but never used, which would otherwise strike a call in a
    // later test.
    sys::fail_clear();
  }

  // Writes the settings into a new memory stream as a job-scope ticket; null settings go with a
  // size of 0. The provider is closed before returning, so the ticket has to stand on its own. The
  // TRUE passed to CreateStreamOnHGlobal makes the stream free its memory on its last release.
  com_ptr<IStream> ticket_for(const char16_t* printer, DEVMODEW* settings) {
    HPTPROVIDER provider = nullptr;
    com_ptr<IStream> ticket;
    EXPECT_EQ(PTOpenProvider(printer, 1, &provider), S_OK);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, ticket.put()), S_OK);
    EXPECT_EQ(PTConvertDevModeToPrintTicket(provider, settings ? sizeof(DEVMODEW) : 0, settings, kPTJobScope,
                                            ticket.get()),
              S_OK);
    EXPECT_EQ(PTCloseProvider(provider), S_OK);
    return ticket;
  }

  // A closed command list with a blue square from (96, 96) to (192, 192) device-independent pixels.
  com_ptr<ID2D1CommandList> square_page(ID2D1DeviceContext* context) {
    com_ptr<ID2D1CommandList> list;
    EXPECT_EQ(context->CreateCommandList(list.put()), S_OK);
    // With the list as target, the drawing calls are recorded in it instead of being rendered.
    // Each call of this method sets a fresh list, so one context can serve several pages.
    context->SetTarget(list.get());
    context->BeginDraw();
    D2D1_COLOR_F blue{0, 0, 1, 1};
    com_ptr<ID2D1SolidColorBrush> brush;
    context->CreateSolidColorBrush(&blue, nullptr, brush.put());
    D2D1_RECT_F square{96, 96, 192, 192};
    context->FillRectangle(&square, brush.get());
    EXPECT_EQ(context->EndDraw(nullptr, nullptr), S_OK);
    // A list must be closed before it can be printed; AddPage answers an open one with
    // D2DERR_WRONG_STATE.
    EXPECT_EQ(list->Close(), S_OK);
    return list;
  }
};

// Pixels are stored row by row without padding, as 0xAARRGGBB. Nothing checks the range, so x and
// y must lie on the sheet.
uint32_t sheet_pixel(const sys::printed_page& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

TEST_F(PrintPackages, TicketsCarryTheDeviceSettingsIntoTheJob) {
  // The printer's own settings, and settings naming another resolution, come back whole.
  DEVMODEW coarse = sys::print::device_settings(print_test::raster_printer());
  // Both directions change together, to half of the printer's own 100 dots per inch, so the two
  // rows below cannot pass with the same answer.
  coarse.dmPrintQuality = coarse.dmYResolution = 50;
  struct row {
    DEVMODEW* given;
    int dpi;
  } rows[] = {{nullptr, 100}, {&coarse, 50}};
  for (const row& r : rows) {
    com_ptr<IStream> ticket = ticket_for(u"Raster", r.given);
    std::vector<uint8_t> settings;
    ASSERT_TRUE(sys::print::devmode_from_ticket(ticket.get(), settings));
    // Checked before the cast, since reading a DEVMODEW from a shorter block would run past its
    // end.
    ASSERT_GE(settings.size(), sizeof(DEVMODEW));
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(settings.data())->dmPrintQuality, r.dpi);
  }
  // A ticket without settings says nothing.
  com_ptr<IStream> empty;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, empty.put()), S_OK);
  std::vector<uint8_t> none;
  EXPECT_FALSE(sys::print::devmode_from_ticket(empty.get(), none));
}

TEST_F(PrintPackages, APrintControlReplaysEachPageOntoTheSheet) {
  com_ptr<IStream> ticket = ticket_for(u"Raster", nullptr);
  com_ptr<IPrintDocumentPackageTarget> target;
  ASSERT_EQ(factory->CreateDocumentPackageTargetForPrintJob(u"Raster", u"Squares", nullptr, ticket.get(), target.put()),
            S_OK);
  com_ptr<ID2D1PrintControl> control;
  ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, control.put()), S_OK);
  com_ptr<ID2D1DeviceContext> context;
  ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.put()), S_OK);
  // In units of 1/96 inch this is 10 by 5 inches, which at 100 dots per inch fills the printer's
  // 1000 by 500 pixel sheet.
  D2D1_SIZE_F sheet{960, 480};
  for (int page = 0; page < 2; ++page) {
    // The list is released at the end of each pass, so the control cannot count on the caller to
    // keep it until Close.
    com_ptr<ID2D1CommandList> list = square_page(context.get());
    EXPECT_EQ(control->AddPage(list.get(), sheet, nullptr, nullptr, nullptr), S_OK);
  }
  EXPECT_EQ(control->Close(), S_OK);
  auto pages = sys::take_printed_pages();
  ASSERT_EQ(pages.size(), 2u);
  for (const sys::printed_page& p : pages) {
    EXPECT_EQ(p.document, u"Squares");
    // Fatal on a mismatch, because the pixel lookups below index by this width.
    ASSERT_EQ(p.width, 1000);
    // 96 device-independent pixels are 100 printer pixels: the square covers (100, 100)-(200, 200).
    EXPECT_EQ(sheet_pixel(p, 150, 150), 0xFF0000FFu);
    // The samples sit five pixels outside the square's edges. They also catch a wrong origin: if
    // the printable area's left offset of 30 were added, the square would span 130 to 230 and x =
    // 205 would be blue.
    EXPECT_EQ(sheet_pixel(p, 95, 150), 0xFFFFFFFFu);
    EXPECT_EQ(sheet_pixel(p, 205, 150), 0xFFFFFFFFu);
  }
}

TEST_F(PrintPackages, WrongUseAndFailuresAreReported) {
  // Jobs that cannot start, and tickets for printers that do not exist.
  com_ptr<IPrintDocumentPackageTarget> target;
  EXPECT_TRUE(FAILED(factory->CreateDocumentPackageTargetForPrintJob(u"Nobody", u"Job", nullptr, nullptr, target.put())));
  // Making the target already starts the print job, so a failing StartDocW shows up here and not
  // at the first page.
  sys::fail_next("StartDocW", ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(FAILED(factory->CreateDocumentPackageTargetForPrintJob(u"Raster", u"Job", nullptr, nullptr, target.put())));
  EXPECT_FALSE(target);
  HPTPROVIDER provider = nullptr;
  EXPECT_EQ(PTOpenProvider(u"Nobody", 1, &provider), E_INVALIDARG);
  EXPECT_EQ(PTOpenProvider(u"Raster", 2, &provider), E_INVALIDARG);
  // The missing output pointer is reported ahead of the missing target; with an output supplied,
  // the same null target gives E_INVALIDARG.
  EXPECT_EQ(device->CreatePrintControl(nullptr, nullptr, nullptr, nullptr), E_POINTER);
  com_ptr<ID2D1PrintControl> control;
  EXPECT_EQ(device->CreatePrintControl(nullptr, nullptr, nullptr, control.put()), E_INVALIDARG);

  // Lists still open, a second Close of a list or the control, and a page that cannot end.
  ASSERT_EQ(factory->CreateDocumentPackageTargetForPrintJob(u"Raster", u"Job", nullptr, nullptr, target.put()), S_OK);
  ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, control.put()), S_OK);
  com_ptr<ID2D1DeviceContext> context;
  ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.put()), S_OK);
  com_ptr<ID2D1CommandList> open;
  ASSERT_EQ(context->CreateCommandList(open.put()), S_OK);
  EXPECT_EQ(control->AddPage(open.get(), D2D1_SIZE_F{960, 480}, nullptr, nullptr, nullptr), D2DERR_WRONG_STATE);
  com_ptr<ID2D1CommandList> list = square_page(context.get());
  // square_page has already closed this list, so this is the second Close.
  EXPECT_EQ(list->Close(), D2DERR_WRONG_STATE);
  // AddPage ends the page itself, so the failure surfaces as its E_FAIL. The control still accepts
  // one Close afterwards, but the page must not appear among the printed ones.
  sys::fail_next("EndPage", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(control->AddPage(list.get(), D2D1_SIZE_F{960, 480}, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(control->Close(), S_OK);
  EXPECT_EQ(control->Close(), D2DERR_WRONG_STATE);
  EXPECT_EQ(control->AddPage(list.get(), D2D1_SIZE_F{960, 480}, nullptr, nullptr, nullptr), D2DERR_WRONG_STATE);
  EXPECT_TRUE(sys::take_printed_pages().empty());
  // Shows that the injected error code reaches the caller as the matching HRESULT.
  sys::fail_next("CreateCommandList", ERROR_OUTOFMEMORY);
  EXPECT_EQ(context->CreateCommandList(open.put()), E_OUTOFMEMORY);
}

}  // namespace
