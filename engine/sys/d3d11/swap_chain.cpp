// DXGI factories and swap chains whose buffers live in CPU memory (see d3d11.h).
#include "sys/d3d11/d3d11.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace sys::d3d11 {
namespace {

// Makes factories and the swap chains they create, each chain drawing into a single CPU texture.
// Both creation calls accept only devices from this layer and meet in make, which checks the
// description and allocates the buffer before handing the chain out. Drawing goes through
// GetBuffer, and Present then copies the pixels to the window, if there is one. The stored
// description and the buffer must always agree in size, because Present takes its dimensions from
// the description.
bool own_device(IUnknown* device) {
  if (!device) return false;
  com_ptr<IDXGIDevice> dxgi;
  // Answering IDXGIDevice isn't enough, as a foreign device could do that too; the driver type
  // test below settles it.
  if (FAILED(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.put()))) || !dxgi)
    return false;
  return driver_type_of(dxgi.get()) != D3D_DRIVER_TYPE_UNKNOWN;
}

class swap_chain final : public com_object<IDXGISwapChain1> {
 public:
  swap_chain(HWND hwnd, const DXGI_SWAP_CHAIN_DESC1& desc) : hwnd_(hwnd), desc_(desc) {}
  bool answers(REFIID iid) const override { return iid == IID_IDXGISwapChain || iid == IID_IDXGISwapChain1; }

  // Buffers of the description's size; false for a size no texture can have.
  bool make_buffer() {
    // The old buffer goes before the size is checked, so a false return leaves the chain without
    // one. ResizeBuffers then rebuilds the old size, and make drops the chain.
    back_.reset();
    // Keeps the same limit as the device's CreateTexture2D, because make_cpu_texture doesn't check
    // sizes itself.
    if (desc_.Width == 0 || desc_.Height == 0 || desc_.Width > 16384 || desc_.Height > 16384) return false;
    D3D11_TEXTURE2D_DESC t{desc_.Width, desc_.Height, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, 0,
                           D3D11_BIND_RENDER_TARGET, 0, 0};
    *back_.put() = make_cpu_texture(t);
    return bool(back_);
  }

  HRESULT WINAPI GetBuffer(UINT buffer, REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;  // only the back buffer can be drawn into
    if (!back_) return DXGI_ERROR_INVALID_CALL;
    return back_->QueryInterface(iid, out);
  }

  HRESULT WINAPI Present(UINT, UINT) override {
    if (!back_) return DXGI_ERROR_INVALID_CALL;
    if (!hwnd_) return S_OK;  // the compositor reads the buffer
    // This reference counts as a holder of the buffer, so it must be gone by the time Present
    // returns, or a later ResizeBuffers would refuse.
    com_ptr<IDXGISurface> surface;
    DXGI_MAPPED_RECT mapped{};
    if (FAILED(back_->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(surface.put()))) ||
        FAILED(surface->Map(&mapped, DXGI_MAP_READ)))
      return E_FAIL;
    bool shown = sys::present_to_window(hwnd_, mapped.pBits, LONG(desc_.Width), LONG(desc_.Height), mapped.Pitch);
    surface->Unmap();
    return shown ? S_OK : DXGI_ERROR_INVALID_CALL;
  }

  HRESULT WINAPI ResizeBuffers(UINT, UINT width, UINT height, DXGI_FORMAT format, UINT) override {
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) return DXGI_ERROR_INVALID_CALL;
    if (back_) {
      // A buffer still held by a render target cannot be replaced.
      ULONG held = back_->AddRef();
      back_->Release();
      // AddRef returns the count including its own reference. With the chain as sole owner that is
      // 1 + 1 = 2; one render target still holding the buffer makes it 3, and the resize is
      // refused.
      if (held > 2) return DXGI_ERROR_INVALID_CALL;
    }
    // Each side is settled on its own: a nonzero argument wins, then the window's client size,
    // then the old size. With width 0, height 300 and an 800 by 600 client area the result is 800
    // by 300; if the client area has no width, the old width stays.
    if ((width == 0 || height == 0) && hwnd_) {
      RECT c{};
      GetClientRect(hwnd_, &c);
      if (width == 0) width = UINT(c.right > c.left ? c.right - c.left : 0);
      if (height == 0) height = UINT(c.bottom > c.top ? c.bottom - c.top : 0);
    }
    if (width == 0) width = desc_.Width;
    if (height == 0) height = desc_.Height;
    DXGI_SWAP_CHAIN_DESC1 old = desc_;
    desc_.Width = width;
    desc_.Height = height;
    // A size over 16384 ends here. The old description is restored and a buffer of that size made
    // again, but it is zeroed, so the earlier picture is lost. A successful resize also starts
    // from zeroed pixels.
    if (!make_buffer()) {
      desc_ = old;
      make_buffer();
      return DXGI_ERROR_INVALID_CALL;
    }
    return S_OK;
  }

  HRESULT WINAPI GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
  }
  HRESULT WINAPI GetHwnd(HWND* hwnd) override {
    if (!hwnd) return E_INVALIDARG;
    *hwnd = hwnd_;
    // Without a window the caller's handle is set to null as well as the call failing.
    return hwnd_ ? S_OK : DXGI_ERROR_INVALID_CALL;
  }

 private:
  HWND hwnd_;
  DXGI_SWAP_CHAIN_DESC1 desc_;
  com_ptr<ID3D11Texture2D> back_;
};

class factory final : public com_object<IDXGIFactory2> {
 public:
  bool answers(REFIID iid) const override { return iid == IID_IDXGIFactory1 || iid == IID_IDXGIFactory2; }

  HRESULT WINAPI CreateSwapChainForHwnd(IUnknown* device, HWND hwnd, const DXGI_SWAP_CHAIN_DESC1* desc, const void*,
                                        IDXGIOutput*, IDXGISwapChain1** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // The window must be valid before its client size is read to fill in zero sides.
    if (!desc || !own_device(device) || !IsWindow(hwnd)) return DXGI_ERROR_INVALID_CALL;
    DXGI_SWAP_CHAIN_DESC1 d = *desc;
    RECT c{};
    GetClientRect(hwnd, &c);
    if (d.Width == 0) d.Width = UINT(c.right > c.left ? c.right - c.left : 0);
    if (d.Height == 0) d.Height = UINT(c.bottom > c.top ? c.bottom - c.top : 0);
    return make(hwnd, d, out);
  }

  HRESULT WINAPI CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc, IDXGIOutput*,
                                               IDXGISwapChain1** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!desc || !own_device(device)) return DXGI_ERROR_INVALID_CALL;
    // Zero sides pass through unfilled, and make_buffer refuses them.
    return make(nullptr, *desc, out);
  }

 private:
  static HRESULT make(HWND hwnd, const DXGI_SWAP_CHAIN_DESC1& d, IDXGISwapChain1** out) {
    // An unknown format is let through and stays in the description, though the buffer is B8G8R8A8
    // either way. Any buffer count from 1 up is accepted, but one buffer is made.
    if ((d.Format != DXGI_FORMAT_B8G8R8A8_UNORM && d.Format != DXGI_FORMAT_UNKNOWN) || d.BufferCount < 1 ||
        d.SampleDesc.Count > 1)
      return DXGI_ERROR_INVALID_CALL;
    auto* chain = new swap_chain(hwnd, d);
    if (!chain->make_buffer()) {
      chain->Release();
      return DXGI_ERROR_INVALID_CALL;  // no buffer of no size
    }
    *out = chain;
    return S_OK;
  }
};

HRESULT make_factory(REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  auto* f = new factory();
  HRESULT hr = f->QueryInterface(iid, out);
  // Drops the creation reference. After a successful query the caller's reference keeps the
  // factory alive; after a refused one this frees it.
  f->Release();
  return hr;
}

}  // namespace
}  // namespace sys::d3d11

HRESULT WINAPI CreateDXGIFactory1(REFIID iid, void** factory) { return sys::d3d11::make_factory(iid, factory); }
HRESULT WINAPI CreateDXGIFactory2(UINT, REFIID iid, void** factory) { return sys::d3d11::make_factory(iid, factory); }
