// Direct2D 1.1 and 1.2: the factory interfaces that make a Direct2D device from a DXGI device,
// and the device that makes device contexts. The factory of D2D1CreateFactory answers both
// factory interfaces. A device context made here draws into a one-pixel surface of its own until
// the caller gives it something else to draw on (the memory targets are device contexts too).
#pragma once

#include "sys/d2d/d2d1.h"
#include "sys/d3d11/d3d11.h"
#include "sys/print/document_target.h"
#include "sys/wic/wincodec.h"

enum D2D1_DEVICE_CONTEXT_OPTIONS : UINT {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1
};

enum D2D1_PRINT_FONT_SUBSET_MODE : UINT {
  D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT = 0,
  D2D1_PRINT_FONT_SUBSET_MODE_EACHPAGE = 1,
  D2D1_PRINT_FONT_SUBSET_MODE_NONE = 2
};
enum D2D1_COLOR_SPACE : UINT { D2D1_COLOR_SPACE_CUSTOM = 0, D2D1_COLOR_SPACE_SRGB = 1, D2D1_COLOR_SPACE_SCRGB = 2 };
struct D2D1_PRINT_CONTROL_PROPERTIES {
  D2D1_PRINT_FONT_SUBSET_MODE fontSubset;
  FLOAT rasterDPI;
  D2D1_COLOR_SPACE colorSpace;
};
typedef UINT64 D2D1_TAG;

// Prints command lists into a print job (a document package target): each AddPage replays one
// closed list as a page of the given size in device-independent pixels; Close ends the job.
struct ID2D1PrintControl : IUnknown {
  // D2DERR_WRONG_STATE for a list still open or after Close; a failing page fails the call.
  virtual HRESULT WINAPI AddPage(ID2D1CommandList* commandList, D2D1_SIZE_F pageSize, IStream* pagePrintTicketStream,
                                 D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  // Ends the job; its result is the job's.
  virtual HRESULT WINAPI Close() = 0;

 protected:
  ~ID2D1PrintControl() = default;
};

struct ID2D1Device : IUnknown {
  virtual void WINAPI GetFactory(ID2D1Factory** factory) = 0;
  virtual HRESULT WINAPI CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options,
                                             ID2D1DeviceContext** context) = 0;
  virtual void WINAPI ClearResources(UINT32 milliseconds_since_use) = 0;
  // A print control over a document target of this layer's (E_INVALIDARG for any other).
  virtual HRESULT WINAPI CreatePrintControl(IWICImagingFactory* wicFactory,
                                            IPrintDocumentPackageTarget* documentTarget,
                                            const D2D1_PRINT_CONTROL_PROPERTIES* printControlProperties,
                                            ID2D1PrintControl** printControl) = 0;

 protected:
  ~ID2D1Device() = default;
};

struct ID2D1Factory1 : ID2D1Factory {
  // Fails with E_INVALIDARG for a DXGI device that is not one of this layer's.
  virtual HRESULT WINAPI CreateDevice(IDXGIDevice* dxgi_device, ID2D1Device** device) = 0;

 protected:
  ~ID2D1Factory1() = default;
};

struct ID2D1Factory2 : ID2D1Factory1 {
 protected:
  ~ID2D1Factory2() = default;
};

inline constexpr IID IID_ID2D1Device = {
    0x47dd575d, 0xac05, 0x4cdd, {0x80, 0x49, 0x9b, 0x02, 0xcd, 0x16, 0xf4, 0x4c}};
inline constexpr IID IID_ID2D1PrintControl = {
    0x2c1d867d, 0xc290, 0x41c8, {0xae, 0x7e, 0x34, 0xa9, 0x87, 0x02, 0xe9, 0xa5}};
inline constexpr IID IID_ID2D1Factory1 = {
    0xbb12d362, 0xdaee, 0x4b9a, {0xaa, 0x1d, 0x14, 0xba, 0x40, 0x1c, 0xfa, 0x1f}};
inline constexpr IID IID_ID2D1Factory2 = {
    0x94f81a73, 0x9212, 0x4376, {0x9c, 0x58, 0xb1, 0x6a, 0x3a, 0x0d, 0x39, 0x92}};

namespace sys::d2d {

// The device of ID2D1Factory1::CreateDevice (the factory's part in objects.cpp).
HRESULT create_device(ID2D1Factory* factory, IDXGIDevice* dxgi_device, ID2D1Device** out);
// The driver type of the DXGI device a Direct2D device was made from.
D3D_DRIVER_TYPE device_driver_type(ID2D1Device* device);

}  // namespace sys::d2d
