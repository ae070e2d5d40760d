// Direct2D devices (see d2d1_1.h): a device remembers its factory and the Direct3D device behind
// it; its device contexts are memory targets.
#include "sys/d2d/d2d1_1.h"

namespace sys::d2d {
namespace {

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
    return target->QueryInterface(IID_ID2D1DeviceContext, reinterpret_cast<void**>(out));
  }
  void WINAPI ClearResources(UINT32) override {}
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
  auto* own = d ? dynamic_cast<device*>(d) : nullptr;
  return own ? own->driver_type() : D3D_DRIVER_TYPE_UNKNOWN;
}

}  // namespace sys::d2d
