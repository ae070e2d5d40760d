// Direct3D 11 and DXGI as far as the engine uses them: a device made by driver type and feature
// level, the DXGI side of it that Direct2D makes its device from, and 2D textures in CPU memory
// that answer IDXGISurface (what a host hands the engine to render into; Direct2D draws into their
// memory through CreateDxgiSurfaceRenderTarget). Nothing renders through
// these devices here (Direct2D draws with cairo); they carry the driver type and feature level so
// that the engine's choice between the hardware device and the software rasterizer runs as written.
//
// The hardware device exists unless the machine is set to have none: set_hardware_present(false),
// or the environment variable HALVIR_D3D_HARDWARE=0 read on first use. D3D11CreateDevice also
// consults sys::fail_next("D3D11CreateDevice") and answers the injected error as its HRESULT.
#pragma once

#include "sys/ole/unknown.h"
#include "sys/wintypes.h"

enum D3D_DRIVER_TYPE : UINT {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5
};

enum D3D_FEATURE_LEVEL : UINT {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100
};

#define D3D11_CREATE_DEVICE_BGRA_SUPPORT 0x20u
#define D3D11_SDK_VERSION 7u
#define DXGI_ERROR_UNSUPPORTED (static_cast<HRESULT>(0x887A0004))

enum DXGI_FORMAT : UINT { DXGI_FORMAT_UNKNOWN = 0, DXGI_FORMAT_B8G8R8A8_UNORM = 87 };
struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};
struct DXGI_SURFACE_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};
struct DXGI_MAPPED_RECT {
  INT Pitch;
  BYTE* pBits;
};
#define DXGI_MAP_READ 1u
#define DXGI_MAP_WRITE 2u

// The pixels of a texture: B8G8R8A8 rows of `Pitch` bytes, mapped for reading or writing.
struct IDXGISurface : IUnknown {
  virtual HRESULT WINAPI GetDesc(DXGI_SURFACE_DESC* desc) = 0;
  virtual HRESULT WINAPI Map(DXGI_MAPPED_RECT* rect, UINT flags) = 0;
  virtual HRESULT WINAPI Unmap() = 0;

 protected:
  ~IDXGISurface() = default;
};

struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};
#define D3D11_BIND_RENDER_TARGET 0x20u

struct ID3D11Texture2D : IUnknown {
  virtual void WINAPI GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

 protected:
  ~ID3D11Texture2D() = default;
};

struct IDXGIAdapter : IUnknown {
 protected:
  ~IDXGIAdapter() = default;
};

struct IDXGIDevice : IUnknown {
  virtual HRESULT WINAPI GetAdapter(IDXGIAdapter** adapter) = 0;

 protected:
  ~IDXGIDevice() = default;
};

struct ID3D11DeviceContext : IUnknown {
  virtual void WINAPI ClearState() = 0;
  virtual void WINAPI Flush() = 0;

 protected:
  ~ID3D11DeviceContext() = default;
};

struct ID3D11Device : IUnknown {
  virtual D3D_FEATURE_LEVEL WINAPI GetFeatureLevel() = 0;
  virtual UINT WINAPI GetCreationFlags() = 0;
  virtual void WINAPI GetImmediateContext(ID3D11DeviceContext** context) = 0;
  // B8G8R8A8 textures of one level and one sample, zeroed (initial data is not taken).
  virtual HRESULT WINAPI CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const void* initial_data,
                                         ID3D11Texture2D** texture) = 0;

 protected:
  ~ID3D11Device() = default;
};

struct ID3D11Device1 : ID3D11Device {
 protected:
  ~ID3D11Device1() = default;
};

inline constexpr IID IID_IDXGISurface = {
    0xcafcb56c, 0x6ac3, 0x4889, {0xbf, 0x47, 0x9e, 0x23, 0xbb, 0xd2, 0x60, 0xec}};
inline constexpr IID IID_ID3D11Texture2D = {
    0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
inline constexpr IID IID_IDXGIAdapter = {
    0x2411e7e1, 0x12ac, 0x4ccf, {0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0}};
inline constexpr IID IID_IDXGIDevice = {
    0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
inline constexpr IID IID_ID3D11DeviceContext = {
    0xc0bfa96c, 0xe089, 0x44fb, {0x8e, 0xaf, 0x26, 0xf8, 0x79, 0x61, 0x90, 0xda}};
inline constexpr IID IID_ID3D11Device = {
    0xdb6f6ddb, 0xac77, 0x4e88, {0x82, 0x53, 0x81, 0x9d, 0xf9, 0xbb, 0xf1, 0x40}};
inline constexpr IID IID_ID3D11Device1 = {
    0xa04bfb29, 0x08ef, 0x43d6, {0xa4, 0x9c, 0xa9, 0xbd, 0xbd, 0xcb, 0xe6, 0x86}};

// A device of the driver type (only hardware and WARP exist; an adapter given with a driver type
// other than unknown is refused, as the system does). The first level of the list that the driver
// supports is taken (11_1 and below); a list with none answers DXGI_ERROR_UNSUPPORTED.
HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver_type, HMODULE software,
                                 UINT flags, const D3D_FEATURE_LEVEL* feature_levels, UINT levels,
                                 UINT sdk_version, ID3D11Device** device, D3D_FEATURE_LEVEL* feature_level,
                                 ID3D11DeviceContext** immediate_context);

namespace sys::d3d11 {

// A B8G8R8A8 texture in CPU memory (zeroed) that answers IDXGISurface; the caller checks the size.
ID3D11Texture2D* make_cpu_texture(const D3D11_TEXTURE2D_DESC& desc);
// Whether the machine has a hardware device; returns the previous setting.
bool set_hardware_present(bool present);
bool hardware_present();
// The driver type behind a DXGI device of this layer; unknown for anything else.
D3D_DRIVER_TYPE driver_type_of(IDXGIDevice* device);

}  // namespace sys::d3d11

// --- DXGI factories and swap chains ---------------------------------------------------------------
// Swap chains keep their buffers in CPU memory; buffer 0 is the back buffer, which answers
// IDXGISurface (Direct2D draws into it through CreateDxgiSurfaceRenderTarget). Present copies it
// into the window of a window's swap chain; a composition swap chain has no window and keeps it
// for whoever composes it (tests read it back).

struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT BufferUsage;
  UINT BufferCount;
  UINT Scaling;
  UINT SwapEffect;
  UINT AlphaMode;
  UINT Flags;
};
#define DXGI_USAGE_RENDER_TARGET_OUTPUT 0x20u
#define DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL 3u
#define DXGI_ALPHA_MODE_PREMULTIPLIED 1u
#define DXGI_ERROR_INVALID_CALL (static_cast<HRESULT>(0x887A0001))

struct IDXGISwapChain : IUnknown {
  virtual HRESULT WINAPI GetBuffer(UINT buffer, REFIID iid, void** surface) = 0;
  virtual HRESULT WINAPI Present(UINT sync_interval, UINT flags) = 0;
  // Buffers of a new size (0 keeps the window's client size, or the old size without a window);
  // fails while a buffer is still held outside the swap chain.
  virtual HRESULT WINAPI ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;

 protected:
  ~IDXGISwapChain() = default;
};
struct IDXGISwapChain1 : IDXGISwapChain {
  virtual HRESULT WINAPI GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
  virtual HRESULT WINAPI GetHwnd(HWND* hwnd) = 0;

 protected:
  ~IDXGISwapChain1() = default;
};
struct IDXGIOutput;
struct IDXGIFactory1 : IUnknown {
 protected:
  ~IDXGIFactory1() = default;
};
struct IDXGIFactory2 : IDXGIFactory1 {
  // A size of 0 takes the window's client size. The device must be one of this layer's.
  virtual HRESULT WINAPI CreateSwapChainForHwnd(IUnknown* device, HWND hwnd, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                const void* fullscreen, IDXGIOutput* restrict_to,
                                                IDXGISwapChain1** swap_chain) = 0;
  // A swap chain of no window; a size of 0 is refused.
  virtual HRESULT WINAPI CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                       IDXGIOutput* restrict_to, IDXGISwapChain1** swap_chain) = 0;

 protected:
  ~IDXGIFactory2() = default;
};

inline constexpr IID IID_IDXGISwapChain = {
    0x310d36a0, 0xd2e7, 0x4c0a, {0xaa, 0x04, 0x6a, 0x9d, 0x23, 0xb8, 0x88, 0x6a}};
inline constexpr IID IID_IDXGISwapChain1 = {
    0x790a45f7, 0x0d42, 0x4876, {0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa}};
inline constexpr IID IID_IDXGIFactory1 = {
    0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
inline constexpr IID IID_IDXGIFactory2 = {
    0x50c83a1c, 0xe072, 0x4c48, {0x87, 0xb0, 0x36, 0x30, 0xfa, 0x36, 0xa6, 0xd0}};

HRESULT WINAPI CreateDXGIFactory1(REFIID iid, void** factory);
HRESULT WINAPI CreateDXGIFactory2(UINT flags, REFIID iid, void** factory);
