// Direct3D devices: objects that answer ID3D11Device, ID3D11Device1 and IDXGIDevice, with an
// immediate context and an adapter that do nothing (see d3d11.h).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/d3d11/d3d11.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace sys::d3d11 {
namespace {

std::atomic<int>& hardware_setting() {
  // -1: not read yet from the environment.
  static std::atomic<int> setting{-1};
  return setting;
}

class adapter final : public com_object<IDXGIAdapter> {
 public:
  bool answers(REFIID iid) const override { return iid == IID_IDXGIAdapter; }
};

class immediate_context final : public com_object<ID3D11DeviceContext> {
 public:
  bool answers(REFIID iid) const override { return iid == IID_ID3D11DeviceContext; }
  void WINAPI ClearState() override {}
  void WINAPI Flush() override {}
};

// A texture in CPU memory with two faces: the Direct3D texture and its DXGI surface.
class texture final : public ID3D11Texture2D, public IDXGISurface {
 public:
  // Takes the size as given, so callers must check it first. Widening to size_t comes before
  // multiplying: 100 by 50 pixels gives 100 * 50 * 4 = 20000 zeroed bytes.
  explicit texture(const D3D11_TEXTURE2D_DESC& desc)
      : desc_(desc), pixels_(size_t(desc.Width) * size_t(desc.Height) * 4, 0) {}
  virtual ~texture() = default;

  // The casts matter because the two bases sit at different addresses within the object, and the
  // caller uses the void pointer as the interface it asked for. IID_IUnknown takes the
  // ID3D11Texture2D path whichever face is asked, so comparing IUnknown pointers identifies the
  // object.
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ID3D11Texture2D)
      *out = static_cast<ID3D11Texture2D*>(this);
    else if (iid == IID_IDXGISurface)
      *out = static_cast<IDXGISurface*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++refs_;
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  void WINAPI GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (desc) *desc = desc_;
  }
  HRESULT WINAPI GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = DXGI_SURFACE_DESC{desc_.Width, desc_.Height, desc_.Format, desc_.SampleDesc};
    return S_OK;
  }
  // Hands out the pixel memory itself, not a copy, so writes show at once and Unmap has nothing to
  // write back. At least one of the read and write flags is required, but both lead to the same
  // pointer. The pointer holds for the texture's lifetime, since the vector is never resized. A
  // width of 100 gives a pitch of 400, with no padding between rows.
  HRESULT WINAPI Map(DXGI_MAPPED_RECT* rect, UINT flags) override {
    if (!rect || !(flags & (DXGI_MAP_READ | DXGI_MAP_WRITE))) return E_INVALIDARG;
    rect->Pitch = INT(desc_.Width * 4);
    rect->pBits = pixels_.data();
    return S_OK;
  }
  HRESULT WINAPI Unmap() override { return S_OK; }

 private:
  // Starts at 1: that reference belongs to whoever called new, and passes to the caller of
  // make_cpu_texture or CreateTexture2D.
  std::atomic<ULONG> refs_{1};
  D3D11_TEXTURE2D_DESC desc_;
  std::vector<BYTE> pixels_;
};

// One object with two faces: the Direct3D device and its DXGI device. Both share one count.
class device final : public ID3D11Device1, public IDXGIDevice {
 public:
  // Context and adapter are made along with the device, so GetImmediateContext and GetAdapter can
  // hand them out without a null check.
  device(D3D_DRIVER_TYPE type, D3D_FEATURE_LEVEL level, UINT flags)
      : type_(type), level_(level), flags_(flags) {
    *context_.put() = new immediate_context();
    *adapter_.put() = new adapter();
  }
  virtual ~device() = default;

  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ID3D11Device || iid == IID_ID3D11Device1)
      *out = static_cast<ID3D11Device1*>(this);
    else if (iid == IID_IDXGIDevice)
      *out = static_cast<IDXGIDevice*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++refs_;
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  D3D_FEATURE_LEVEL WINAPI GetFeatureLevel() override { return level_; }
  UINT WINAPI GetCreationFlags() override { return flags_; }
  // The caller gets its own reference. The context keeps no pointer back to the device, so it can
  // outlive it.
  void WINAPI GetImmediateContext(ID3D11DeviceContext** out) override {
    if (!out) return;
    *out = context_.get();
    (*out)->AddRef();
  }
  HRESULT WINAPI CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const void*, ID3D11Texture2D** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Sides of 1 to 16384 pass. Mip levels, array size and sample count may be 0 or 1, and the
    // texture's description keeps whichever was given.
    if (!desc || desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 || desc->Height > 16384 ||
        desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc->MipLevels > 1 || desc->ArraySize > 1 ||
        desc->SampleDesc.Count > 1)
      return E_INVALIDARG;
    *out = new texture(*desc);
    return S_OK;
  }
  HRESULT WINAPI GetAdapter(IDXGIAdapter** out) override {
    if (!out) return E_POINTER;
    *out = adapter_.get();
    (*out)->AddRef();
    return S_OK;
  }

  D3D_DRIVER_TYPE type() const { return type_; }

 private:
  std::atomic<ULONG> refs_{1};
  D3D_DRIVER_TYPE type_;
  D3D_FEATURE_LEVEL level_;
  UINT flags_;
  com_ptr<ID3D11DeviceContext> context_;
  com_ptr<IDXGIAdapter> adapter_;
};

}  // namespace

ID3D11Texture2D* make_cpu_texture(const D3D11_TEXTURE2D_DESC& desc) { return new texture(desc); }

// Calling hardware_present first resolves an unread setting from the environment, so the returned
// value is a real earlier state that a caller can put back later.
bool set_hardware_present(bool present) {
  bool was = hardware_present();
  hardware_setting().store(present ? 1 : 0);
  return was;
}

bool hardware_present() {
  int s = hardware_setting().load();
  if (s < 0) {
    const char* env = std::getenv("HALVIR_D3D_HARDWARE");
    // Only the exact text "0" turns the hardware off; an unset variable or any other text leaves
    // it on.
    s = env && std::strcmp(env, "0") == 0 ? 0 : 1;
    int expected = -1;
    // Stores the environment's answer only if the setting is still -1. If set_hardware_present ran
    // on another thread meanwhile, its value stays and the reload below picks it up.
    hardware_setting().compare_exchange_strong(expected, s);
    s = hardware_setting().load();
  }
  return s == 1;
}

// The dynamic_cast picks out devices made here from other IDXGIDevice implementations.
// D3D11CreateDevice makes only hardware and WARP devices, so unknown can't be mistaken for one of
// them; swap chain creation relies on this.
D3D_DRIVER_TYPE driver_type_of(IDXGIDevice* d) {
  auto* own = d ? dynamic_cast<device*>(d) : nullptr;
  return own ? own->type() : D3D_DRIVER_TYPE_UNKNOWN;
}

}  // namespace sys::d3d11

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver_type, HMODULE, UINT flags,
                                 const D3D_FEATURE_LEVEL* feature_levels, UINT levels, UINT sdk_version,
                                 ID3D11Device** out, D3D_FEATURE_LEVEL* feature_level,
                                 ID3D11DeviceContext** immediate_context) {
  // Cleared before any check, so every failure leaves both pointers null. The feature level is
  // written only once a level has been chosen.
  if (out) *out = nullptr;
  if (immediate_context) *immediate_context = nullptr;
  if (sdk_version != D3D11_SDK_VERSION || (adapter && driver_type != D3D_DRIVER_TYPE_UNKNOWN) ||
      (levels && !feature_levels))
    return E_INVALIDARG;
  if (sys::injected_failure("D3D11CreateDevice")) {
    // A last error of 0 converts to S_OK, which would report success without a device; E_FAIL
    // takes its place.
    HRESULT injected = HRESULT_FROM_WIN32(GetLastError());
    return FAILED(injected) ? injected : E_FAIL;
  }
  // An adapter given with the unknown type is this machine's hardware one.
  D3D_DRIVER_TYPE type = adapter ? D3D_DRIVER_TYPE_HARDWARE : driver_type;
  if (type == D3D_DRIVER_TYPE_HARDWARE && !sys::d3d11::hardware_present()) return DXGI_ERROR_UNSUPPORTED;
  // Also refuses the unknown type when no adapter came with it.
  if (type != D3D_DRIVER_TYPE_HARDWARE && type != D3D_DRIVER_TYPE_WARP) return DXGI_ERROR_UNSUPPORTED;
  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_1;
  if (levels) {
    // Without 11_1 named, the system never hands it out.
    bool found = false;
    // The order of the list decides, not the highest level. With {0xc000, 10_0, 11_0} the first
    // entry lies above 11_1 and is skipped, and 10_0 is taken although 11_0 follows.
    for (UINT i = 0; i < levels && !found; ++i)
      if (feature_levels[i] >= D3D_FEATURE_LEVEL_9_1 && feature_levels[i] <= D3D_FEATURE_LEVEL_11_1) {
        level = feature_levels[i];
        found = true;
      }
    if (!found) return DXGI_ERROR_UNSUPPORTED;
  } else {
    level = D3D_FEATURE_LEVEL_11_0;
  }
  if (feature_level) *feature_level = level;
  if (!out && !immediate_context) return S_FALSE;  // the caller only asked whether it would work
  // The new device carries one reference. It passes to the caller through out; if only the context
  // was wanted, the Release below frees the device and the context lives on by the reference taken
  // here.
  auto* d = new sys::d3d11::device(type, level, flags);
  if (immediate_context) d->GetImmediateContext(immediate_context);
  if (out)
    *out = static_cast<ID3D11Device1*>(d);
  else
    d->Release();
  return S_OK;
}
