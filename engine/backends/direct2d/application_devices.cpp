// The Direct3D device behind the Direct2D devices (printing draws through a Direct2D device), and
// the choice between the hardware device and the software rasterizer.
#include "backends/direct2d/application.h"
#include "base/func_proxy.h"

namespace d2d {

ID3D11Device* application::d3d_device() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (d3d_device_) return d3d_device_.get();
  using create_fn = HRESULT(WINAPI*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*,
                                     UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
  static mswin::func_proxy<create_fn> create_device(u"d3d11.dll", "D3D11CreateDevice");
  if (!create_device.bind()) return nullptr;
  HRESULT hr = DXGI_ERROR_UNSUPPORTED;
  if (mswin::graphics_layer() == mswin::GFX_D2D)
    hr = create_device(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                       0u, D3D11_SDK_VERSION, d3d_device_.put(), nullptr, nullptr);
  if (SUCCEEDED(hr) && d3d_device_) return d3d_device_.get();
  create_device(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0u,
                D3D11_SDK_VERSION, d3d_device_.put(), nullptr, nullptr);
  // Whatever the software attempt gives, the hardware is not tried again: windows made from now
  // on start with software targets.
  mswin::set_graphics_layer(mswin::GFX_D2D_WARP);
  return d3d_device_.get();
}

bool application::d2d_device(sys::com_ptr<ID2D1Device>& out) {
  ID3D11Device* d3d = d3d_device();
  if (!d3d || !factory1_) return false;
  sys::com_ptr<ID3D11Device1> d3d1;
  sys::com_ptr<IDXGIDevice> dxgi;
  if (FAILED(d3d->QueryInterface(IID_ID3D11Device1, reinterpret_cast<void**>(d3d1.put()))) || !d3d1 ||
      FAILED(d3d1->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.put()))) || !dxgi)
    return false;
  sys::com_ptr<ID2D1Device> made;
  if (FAILED(factory1_->CreateDevice(dxgi.get(), made.put())) || !made) return false;
  out = made;
  return true;
}

}  // namespace d2d
