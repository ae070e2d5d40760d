// Direct2D devices (see d2d1_1.h): a device remembers its factory and the Direct3D device behind
// it; its device contexts are memory targets.
#include <cairo.h>

#include <vector>

#include "sys/d2d/d2d1_1.h"
#include "sys/d2d/objects.h"
#include "sys/fail.h"

namespace sys::d2d {
namespace {

// Replays each page's recording onto a page of the document target's job: the recording is in
// device-independent pixels of the sheet, the printer's page surface in device pixels of its
// printable area.
class print_control final : public com_object<ID2D1PrintControl> {
 public:
  explicit print_control(IPrintDocumentPackageTarget* target) : target_(target) {}
  // Gives back the references that AddPage took; until then the recordings outlive their command
  // lists.
  ~print_control() override {
    for (cairo_surface_t* s : replayed_) cairo_surface_destroy(s);
  }
  bool answers(REFIID iid) const override { return iid == IID_ID2D1PrintControl; }
  // The arguments and the state are checked before StartPage, so a refused call leaves no page
  // begun. After StartPage, control reaches EndPage whether or not the drawing worked.
  HRESULT WINAPI AddPage(ID2D1CommandList* list, D2D1_SIZE_F size, IStream*, D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    bool closed = false;
    cairo_surface_t* recording = command_list_recording(list, &closed);
    if (!recording) return E_INVALIDARG;
    HDC dc = print::document_target_dc(target_.get());
    if (!closed || closed_ || !dc) return D2DERR_WRONG_STATE;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0) || !(size.height > 0)) return E_INVALIDARG;
    if (StartPage(dc) <= 0) return E_FAIL;
    dc_device* device = device_of_dc(dc);
    cairo_surface_t* page = device ? device->drawing_surface() : nullptr;
    bool drawn = false;
    if (page) {
      cairo_t* cr = cairo_create(page);
      // The page surface begins at the printable area, the recording at the sheet's corner. With
      // an offset of 100 pixels at 600 dpi, a mark one inch into the sheet lands at 600 - 100 =
      // 500. The shift comes before the scale because the offsets are already in device pixels.
      cairo_translate(cr, -GetDeviceCaps(dc, PHYSICALOFFSETX), -GetDeviceCaps(dc, PHYSICALOFFSETY));
      // There are 96 device-independent pixels to the inch, so a 600 dpi printer gives a scale of
      // 6.25.
      cairo_scale(cr, GetDeviceCaps(dc, LOGPIXELSX) / 96.0, GetDeviceCaps(dc, LOGPIXELSY) / 96.0);
      // The scale is already in force, so this clip is the page size in the recording's own units.
      cairo_rectangle(cr, 0, 0, size.width, size.height);
      cairo_clip(cr);
      cairo_set_source_surface(cr, recording, 0, 0);
      // A PDF job writes the recording out when the document ends: it must stay as it is until then.
      replayed_.push_back(cairo_surface_reference(recording));
      cairo_paint(cr);
      // Cairo keeps the first error in the context, so one check here, before the context is
      // destroyed, covers the whole sequence above.
      drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
    }
    // Called even when nothing was drawn, to balance StartPage.
    bool ended = EndPage(dc) > 0;
    return drawn && ended ? S_OK : E_FAIL;
  }
  HRESULT WINAPI Close() override {
    if (closed_) return D2DERR_WRONG_STATE;
    // Set before the job is ended, so a failed end still counts as closed and the job is not ended
    // twice.
    closed_ = true;
    return print::end_document_target(target_.get()) ? S_OK : E_FAIL;
  }

 private:
  com_ptr<IPrintDocumentPackageTarget> target_;
  bool closed_ = false;
  // One owned reference for each recording painted; a list printed on two pages is held twice.
  std::vector<cairo_surface_t*> replayed_;
};

class device final : public com_object<ID2D1Device> {
 public:
  device(ID2D1Factory* factory, IDXGIDevice* dxgi) : factory_(factory), dxgi_(dxgi) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Device; }
  void WINAPI GetFactory(ID2D1Factory** out) override {
    if (!out) return;
    *out = factory_.get();
    if (*out) (*out)->AddRef();
  }
  HRESULT WINAPI CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (options > D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS) return E_INVALIDARG;
    com_ptr<ID2D1RenderTarget> target;
    HRESULT hr = create_memory_render_target(1, 1, target.put());
    if (FAILED(hr)) return hr;
    // The caller gets its own reference from QueryInterface; the local one goes when target leaves
    // scope.
    return target->QueryInterface(IID_ID2D1DeviceContext, reinterpret_cast<void**>(out));
  }
  void WINAPI ClearResources(UINT32) override {}
  HRESULT WINAPI CreatePrintControl(IWICImagingFactory*, IPrintDocumentPackageTarget* target,
                                    const D2D1_PRINT_CONTROL_PROPERTIES*, ID2D1PrintControl** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The lookup doubles as the test of the target: one without a device context cannot be printed
    // to.
    if (!print::document_target_dc(target)) return E_INVALIDARG;
    if (injected_failure("CreatePrintControl")) return E_OUTOFMEMORY;
    *out = new print_control(target);
    return S_OK;
  }
  D3D_DRIVER_TYPE driver_type() { return d3d11::driver_type_of(dxgi_.get()); }

 private:
  com_ptr<ID2D1Factory> factory_;
  com_ptr<IDXGIDevice> dxgi_;
};

}  // namespace

HRESULT create_device(ID2D1Factory* factory, IDXGIDevice* dxgi_device, ID2D1Device** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (d3d11::driver_type_of(dxgi_device) == D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
  *out = new device(factory, dxgi_device);
  return S_OK;
}

D3D_DRIVER_TYPE device_driver_type(ID2D1Device* d) {
  // The cast recognises only the device class above; null or another implementation of the
  // interface answers UNKNOWN.
  auto* own = d ? dynamic_cast<device*>(d) : nullptr;
  return own ? own->driver_type() : D3D_DRIVER_TYPE_UNKNOWN;
}

}  // namespace sys::d2d
