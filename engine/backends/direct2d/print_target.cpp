/*
 * Prints by drawing each page into a command list and handing the lists to a Direct2D print
 * control. print() first builds the job: make_print_ticket() turns the stored device settings into
 * a ticket stream, a document package target is started with that ticket, and a print control and
 * device context are made on the application's device. One drawing surface over the context serves
 * every page, while the context gets a fresh command list as its target each time. Closing the
 * control ends the job and gives part of the result.
 */
#include "backends/direct2d/print_target.h"

#include "backends/direct2d/application.h"
#include "backends/direct2d/surfaces.h"
#include "base/func_proxy.h"
#include "sys/print/document_target.h"

namespace d2d {
namespace {

using open_provider_fn = HRESULT(WINAPI*)(LPCWSTR, DWORD, HPTPROVIDER*);
using convert_devmode_fn = HRESULT(WINAPI*)(HPTPROVIDER, ULONG, DEVMODEW*, EPrintTicketScope, IStream*);
using close_provider_fn = HRESULT(WINAPI*)(HPTPROVIDER);

}  // namespace

tool::handle<gool::print_target> application::create_print_target() { return new d2d_print_target(); }

// Divides the page rectangle by the printer's resolution to get inches, then multiplies by 96. A
// width of 4960 units at 600 per inch gives 793.6. A resolution of zero or less counts as 96, so
// units then pass through unchanged.
D2D1_SIZE_F d2d_print_target::page_size_dips() const {
  float rx = resolution_x > 0 ? float(resolution_x) : 96.f, ry = resolution_y > 0 ? float(resolution_y) : 96.f;
  return D2D1_SIZE_F{float(page_right - page_left) / rx * 96.f, float(page_bottom - page_top) / ry * 96.f};
}

// With a page 793.6 wide and a physical width of 4960 the factor is 0.16. A physical size of zero
// or less gives 1 on that axis, which avoids the division.
gool::sizef d2d_print_target::device_to_dips() const {
  D2D1_SIZE_F page = page_size_dips();
  return gool::sizef(physical_width > 0 ? page.width / float(physical_width) : 1.f,
                     physical_height > 0 ? page.height / float(physical_height) : 1.f);
}

HRESULT d2d_print_target::make_print_ticket(sys::com_ptr<IStream>& out) {
  static mswin::func_proxy<convert_devmode_fn> convert(u"prntvpt.dll", "PTConvertDevModeToPrintTicket");
  static mswin::func_proxy<open_provider_fn> open_provider(u"prntvpt.dll", "PTOpenProvider");
  static mswin::func_proxy<close_provider_fn> close_provider(u"prntvpt.dll", "PTCloseProvider");
  if (!convert.bind() || !open_provider.bind() || !close_provider.bind()) return E_FAIL;
  out = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, out.put());
  HPTPROVIDER provider = nullptr;
  if (SUCCEEDED(hr)) hr = open_provider(printer_name.c_str(), 1, &provider);
  if (SUCCEEDED(hr)) {
    // A settings block shorter than the fixed structure is not passed on at all: the converter
    // gets a null pointer and a size of 0.
    bool has_settings = devmode.length() >= int(sizeof(DEVMODEW));
    DEVMODEW* dm = has_settings ? reinterpret_cast<DEVMODEW*>(devmode.begin()) : nullptr;
    hr = convert(provider, has_settings ? ULONG(devmode.length()) : 0, dm, kPTJobScope, out.get());
  }
  // The stream is dropped on failure so that no half-written ticket reaches the caller. The
  // provider is closed whether or not the conversion worked.
  if (FAILED(hr)) out = nullptr;
  if (provider) close_provider(provider);
  return hr;
}

bool d2d_print_target::print(tool::wchars document_name, page_callback callback) {
  mswin::application* base = mswin::get_application();
  // The tag check must come before the static_cast, which cannot itself tell whether the
  // application is of this backend.
  auto* app = base && base->is_type(&mswin::DIRECT2D_TAG) ? static_cast<application*>(base) : nullptr;
  if (!app || !app->has_d2d_factory1()) return false;

  sys::com_ptr<IStream> ticket;
  sys::com_ptr<IPrintDocumentPackageTarget> document;
  HRESULT hr = make_print_ticket(ticket);
  if (SUCCEEDED(hr)) {
    sys::com_ptr<IPrintDocumentPackageTargetFactory> factory;
    hr = CoCreateInstance(CLSID_PrintDocumentPackageTargetFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IPrintDocumentPackageTargetFactory, reinterpret_cast<void**>(factory.put()));
    std::u16string job(document_name.start, document_name.length);
    if (SUCCEEDED(hr))
      hr = factory->CreateDocumentPackageTargetForPrintJob(printer_name.c_str(), job.c_str(), nullptr, ticket.get(),
                                                           document.put());
  }
  sys::com_ptr<ID2D1Device> device;
  if (!app->d2d_device(device)) return false;
  sys::com_ptr<ID2D1PrintControl> control;
  sys::com_ptr<ID2D1DeviceContext> context;
  if (SUCCEEDED(hr)) hr = device->CreatePrintControl(app->imaging_factory(), document.get(), nullptr, control.put());
  if (SUCCEEDED(hr)) hr = device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.put());
  tool::handle<dx_surface_graphics> surface;
  if (SUCCEEDED(hr)) {
    surface = dx_surface_graphics::create_over(context.get(), gool::size(physical_width, physical_height));
    if (!surface) hr = E_FAIL;
  }
  // A job that could not be set up printed nothing: that is a failure, not an empty success.
  if (FAILED(hr)) return false;

  const D2D1_SIZE_F page_size = page_size_dips();
  const gool::sizef scale = device_to_dips();
  HRESULT page_result = S_OK;
  for (int page = 1;; ++page) {
    sys::com_ptr<ID2D1CommandList> list;
    page_result = context->CreateCommandList(list.put());
    if (FAILED(page_result)) break;
    context->SetTarget(list.get());
    context->BeginDraw();
    // The depth is remembered so that whatever states the callback leaves on the stack are undone,
    // along with the page scale, before the next page.
    int depth = surface->save_state();
    surface->scale(scale);
    // Page numbers start at 1. Without a callback, one blank page is printed and the loop ends.
    bool more = callback ? callback(surface.ptr(), page) : false;
    surface->restore_state_to(depth);
    context->EndDraw(nullptr, nullptr);
    // A command list has to be closed before it can be replayed, so this comes before AddPage.
    list->Close();
    page_result = control->AddPage(list.get(), page_size, nullptr, nullptr, nullptr);
    if (!more || FAILED(page_result)) break;
  }
  // A page that failed abandons the document: no partial file is left behind.
  if (FAILED(page_result)) document->Cancel();
  HRESULT closed = control->Close();
  return SUCCEEDED(page_result) && SUCCEEDED(closed);
}

}  // namespace d2d
