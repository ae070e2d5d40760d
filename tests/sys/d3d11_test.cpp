// Direct3D devices by driver type and feature level, the machine without hardware, and the
// Direct2D devices and device contexts made from them through the newer factory.
#include <gtest/gtest.h>

#include "sys/d2d/d2d1_1.h"
#include "sys/d3d11/d3d11.h"
#include "sys/fail.h"
#include "sys/user/headless.h"
#include "sys/user/window.h"

namespace {

using sys::com_ptr;

// Creates Direct3D 11 devices and follows them along two paths: through their DXGI interface to
// Direct2D devices and contexts, and through a DXGI factory to swap chains. On the second path
// Direct2D fills the back buffer and Present copies it to where a headless window's pixels can be
// read. Simulated hardware and armed failures are shared by the whole process, so the fixture
// restores both after each test. Tables of cases pair the arguments with the expected result code.
struct D3D11Test : ::testing::Test {
  // Runs even when an ASSERT ended the test early, so a row without hardware cannot spoil the
  // tests that follow.
  void TearDown() override {
    sys::fail_clear();
    sys::d3d11::set_hardware_present(true);
  }
};

TEST_F(D3D11Test, DevicesByDriverTypeAndFeatureLevel) {
  const D3D_FEATURE_LEVEL only_10[] = {D3D_FEATURE_LEVEL_10_0};
  // Levels are tried in order and an unknown one is passed over, so this list yields 11_0; a list
  // with nothing known fails.
  const D3D_FEATURE_LEVEL unknown_first[] = {D3D_FEATURE_LEVEL(0xc000), D3D_FEATURE_LEVEL_11_0};
  const D3D_FEATURE_LEVEL none_known[] = {D3D_FEATURE_LEVEL(0xc100)};
  struct row {
    D3D_DRIVER_TYPE type;
    bool hardware;
    const D3D_FEATURE_LEVEL* levels;
    // Has to agree with levels: a null list with a count of 3 is refused as an invalid argument.
    UINT count;
    UINT sdk;
    HRESULT result;
    // Compared only after success; the rows that fail carry 0 here.
    D3D_FEATURE_LEVEL level;
  } rows[] = {
      {D3D_DRIVER_TYPE_HARDWARE, true, nullptr, 0, D3D11_SDK_VERSION, S_OK, D3D_FEATURE_LEVEL_11_0},
      {D3D_DRIVER_TYPE_WARP, true, nullptr, 0, D3D11_SDK_VERSION, S_OK, D3D_FEATURE_LEVEL_11_0},
      {D3D_DRIVER_TYPE_WARP, false, nullptr, 0, D3D11_SDK_VERSION, S_OK, D3D_FEATURE_LEVEL_11_0},
      {D3D_DRIVER_TYPE_HARDWARE, false, nullptr, 0, D3D11_SDK_VERSION, DXGI_ERROR_UNSUPPORTED,
       D3D_FEATURE_LEVEL(0)},
      {D3D_DRIVER_TYPE_HARDWARE, true, only_10, 1, D3D11_SDK_VERSION, S_OK, D3D_FEATURE_LEVEL_10_0},
      {D3D_DRIVER_TYPE_HARDWARE, true, unknown_first, 2, D3D11_SDK_VERSION, S_OK, D3D_FEATURE_LEVEL_11_0},
      {D3D_DRIVER_TYPE_HARDWARE, true, none_known, 1, D3D11_SDK_VERSION, DXGI_ERROR_UNSUPPORTED,
       D3D_FEATURE_LEVEL(0)},
      {D3D_DRIVER_TYPE_REFERENCE, true, nullptr, 0, D3D11_SDK_VERSION, DXGI_ERROR_UNSUPPORTED,
       D3D_FEATURE_LEVEL(0)},
      {D3D_DRIVER_TYPE_HARDWARE, true, nullptr, 0, 6, E_INVALIDARG, D3D_FEATURE_LEVEL(0)},
      {D3D_DRIVER_TYPE_HARDWARE, true, nullptr, 3, D3D11_SDK_VERSION, E_INVALIDARG, D3D_FEATURE_LEVEL(0)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " hardware " << r.hardware << " levels " << r.count);
    // Set anew for each row, since the flag would otherwise carry over from the one before. WARP
    // succeeds either way.
    sys::d3d11::set_hardware_present(r.hardware);
    com_ptr<ID3D11Device> device;
    com_ptr<ID3D11DeviceContext> context;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL(0);
    EXPECT_EQ(D3D11CreateDevice(nullptr, r.type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, r.levels, r.count,
                                r.sdk, device.put(), &level, context.put()),
              r.result);
    // On failure both out pointers must stay empty, so a caller can test them as well as the
    // result.
    EXPECT_EQ(bool(device), SUCCEEDED(r.result));
    EXPECT_EQ(bool(context), SUCCEEDED(r.result));
    if (!device) continue;
    EXPECT_EQ(level, r.level);
    EXPECT_EQ(device->GetFeatureLevel(), r.level);
    EXPECT_EQ(device->GetCreationFlags(), D3D11_CREATE_DEVICE_BGRA_SUPPORT);
    com_ptr<IDXGIDevice> dxgi;
    // Here the call writes straight into the com_ptr, which takes over the returned reference, so
    // no extra Release follows.
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.put())), S_OK);
    // The type asked for stays readable through the DXGI face, which is all that Direct2D is
    // handed later.
    EXPECT_EQ(sys::d3d11::driver_type_of(dxgi.get()), r.type);
    // Both faces are one object: the DXGI device answers for the Direct3D one.
    com_ptr<ID3D11Device1> back;
    ASSERT_EQ(dxgi->QueryInterface(IID_ID3D11Device1, reinterpret_cast<void**>(back.put())), S_OK);
    EXPECT_EQ(static_cast<ID3D11Device*>(back.get()), device.get());
  }
}

TEST_F(D3D11Test, AnInjectedFailureFailsOnlyTheNextAttempt) {
  sys::fail_next("D3D11CreateDevice", DWORD(DXGI_ERROR_UNSUPPORTED));
  com_ptr<ID3D11Device> device;
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                              device.put(), nullptr, nullptr),
            DXGI_ERROR_UNSUPPORTED);
  EXPECT_FALSE(device);
  sys::fail_next("D3D11CreateDevice", 0);  // no error given: still a failure
  EXPECT_TRUE(FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                       D3D11_SDK_VERSION, device.put(), nullptr, nullptr)));
  // The two failures armed above were used up by one call each, so this one succeeds with nothing
  // cleared in between.
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                              device.put(), nullptr, nullptr),
            S_OK);
  EXPECT_TRUE(device);
}

TEST_F(D3D11Test, TheNewerFactoryMakesDevicesAndContextsFromOurDxgiDevices) {
  void* raw = nullptr;
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, nullptr, &raw), S_OK);
  com_ptr<ID2D1Factory1> factory1(static_cast<ID2D1Factory1*>(raw));
  // raw came with a reference and the com_ptr added another; one is given back.
  factory1->Release();
  com_ptr<ID2D1Factory2> factory2;
  EXPECT_EQ(factory1->QueryInterface(IID_ID2D1Factory2, reinterpret_cast<void**>(factory2.put())), S_OK);

  com_ptr<ID3D11Device> d3d;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                              nullptr, 0, D3D11_SDK_VERSION, d3d.put(), nullptr, nullptr),
            S_OK);
  com_ptr<IDXGIDevice> dxgi;
  ASSERT_EQ(d3d->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.put())), S_OK);
  com_ptr<ID2D1Device> device;
  ASSERT_EQ(factory1->CreateDevice(dxgi.get(), device.put()), S_OK);
  // The driver type passes from the Direct3D device through its DXGI face to the Direct2D device.
  EXPECT_EQ(sys::d2d::device_driver_type(device.get()), D3D_DRIVER_TYPE_WARP);
  com_ptr<ID2D1Factory> owner;
  device->GetFactory(owner.put());
  // GetFactory returns the factory that made the device, compared through the base interface.
  EXPECT_EQ(owner.get(), static_cast<ID2D1Factory*>(factory1.get()));

  com_ptr<ID2D1DeviceContext> context;
  ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.put()), S_OK);
  // No target was set on this context, yet clearing and ending the frame must still succeed.
  context->BeginDraw();
  D2D1_COLOR_F red{1, 0, 0, 1};
  context->Clear(&red);
  EXPECT_EQ(context->EndDraw(nullptr, nullptr), S_OK);
  // 7 is not a valid set of options, so the call is refused before a context is made.
  EXPECT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS(7), context.put()), E_INVALIDARG);

  // Only this layer's DXGI devices make Direct2D devices.
  EXPECT_EQ(factory1->CreateDevice(nullptr, device.put()), E_INVALIDARG);
  // The pointer held the working device until the refused call; a failure must leave it empty and
  // not with the old value.
  EXPECT_FALSE(device);
}

// A window of 40 x 30 client pixels.
HWND swap_chain_window() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"SwapChainTestWindow";
  RegisterClassExW(&wc);
  // A popup has no frame or caption, so the 40 x 30 window size is also the client size the swap
  // chain picks up.
  return CreateWindowExW(0, u"SwapChainTestWindow", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST_F(D3D11Test, SwapChainsPresentTheirBackBufferIntoTheWindow) {
  com_ptr<ID3D11Device> device;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                              device.put(), nullptr, nullptr),
            S_OK);
  com_ptr<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
  HWND hwnd = swap_chain_window();
  ASSERT_TRUE(hwnd);
  DXGI_SWAP_CHAIN_DESC1 desc{};  // a size of 0: the client size
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  com_ptr<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(device.get(), hwnd, &desc, nullptr, nullptr, chain.put()), S_OK);
  DXGI_SWAP_CHAIN_DESC1 got{};
  chain->GetDesc1(&got);
  // The description returned holds the size actually used, 40 x 30, in place of the zeros passed
  // in.
  EXPECT_EQ(got.Width, 40u);
  EXPECT_EQ(got.Height, 30u);
  {
    // Direct2D draws into the back buffer; Present shows it.
    com_ptr<IDXGISurface> back;
    // Held in an inner scope together with the target drawn on it, so both references are gone
    // before the resize that has to succeed.
    ASSERT_EQ(chain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(back.put())), S_OK);
    com_ptr<ID2D1Factory> d2d;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr,
                                reinterpret_cast<void**>(d2d.put())),
              S_OK);
    D2D1_RENDER_TARGET_PROPERTIES props{};
    // An unknown format takes over that of the surface.
    props.pixelFormat = {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED};
    com_ptr<ID2D1RenderTarget> target;
    ASSERT_EQ(d2d->CreateDxgiSurfaceRenderTarget(back.get(), &props, target.put()), S_OK);
    target->BeginDraw();
    D2D1_COLOR_F red{1, 0, 0, 1};
    target->Clear(&red);
    ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
    // A buffer still held cannot be resized away.
    EXPECT_EQ(chain->ResizeBuffers(2, 20, 20, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
  }
  // Window pixels read as 0xRRGGBB without alpha, unlike the target pixels of the Direct2D tests.
  EXPECT_NE(sys::headless::window_pixel(hwnd, 5, 5), 0xFF0000u);  // nothing shown before Present
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  EXPECT_EQ(sys::headless::window_pixel(hwnd, 5, 5), 0xFF0000u);
  // The last client pixel, which shows that the whole buffer was copied.
  EXPECT_EQ(sys::headless::window_pixel(hwnd, 39, 29), 0xFF0000u);

  // Bad calls fail cleanly.
  void* none = nullptr;
  // Only buffer 0 can be fetched, although the chain was made with two.
  EXPECT_EQ(chain->GetBuffer(1, IID_IDXGISurface, &none), DXGI_ERROR_INVALID_CALL);
  // The same kind of call that failed above now works, because the surface and its target have
  // been released.
  EXPECT_EQ(chain->ResizeBuffers(2, 20, 10, DXGI_FORMAT_UNKNOWN, 0), S_OK);
  chain->GetDesc1(&got);
  EXPECT_EQ(got.Width, 20u);
  // A width of 1 << 20, or 1048576, is over the limit; the failure must come before the old
  // buffers are dropped.
  EXPECT_EQ(chain->ResizeBuffers(2, 1u << 20, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
  chain->GetDesc1(&got);
  EXPECT_EQ(got.Width, 20u);  // the old buffers stay
  DestroyWindow(hwnd);
  EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_INVALID_CALL);  // no window left to show it in
}

TEST_F(D3D11Test, CompositionSwapChainsRefuseEmptySizesAndForeignDevices) {
  com_ptr<ID3D11Device> device;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                              device.put(), nullptr, nullptr),
            S_OK);
  com_ptr<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
  struct row {
    // There is no window to take a client size from, so a 0 in either direction is an error here.
    UINT width, height;
    // When false, the DXGI factory is passed as the device: a valid COM object, but of the wrong
    // kind.
    bool own_device;
    HRESULT result;
  } rows[] = {{64, 32, true, S_OK},
              {0, 32, true, DXGI_ERROR_INVALID_CALL},
              {64, 0, true, DXGI_ERROR_INVALID_CALL},
              {100000, 10, true, DXGI_ERROR_INVALID_CALL},
              {64, 32, false, DXGI_ERROR_INVALID_CALL}};
  for (const row& r : rows) {
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = r.width;
    desc.Height = r.height;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferCount = 2;
    com_ptr<IDXGISwapChain1> chain;
    EXPECT_EQ(factory->CreateSwapChainForComposition(r.own_device ? static_cast<IUnknown*>(device.get())
                                                                   : static_cast<IUnknown*>(factory.get()),
                                                     &desc, nullptr, chain.put()),
              r.result)
        << r.width << "x" << r.height;
    EXPECT_EQ(bool(chain), r.result == S_OK);
    if (chain) {
      EXPECT_EQ(chain->Present(0, 0), S_OK);  // nothing to show it in: the buffer stays for its reader
      // A value that is not null, so the check below shows that the failing GetHwnd clears it.
      HWND h = reinterpret_cast<HWND>(1);
      EXPECT_EQ(chain->GetHwnd(&h), DXGI_ERROR_INVALID_CALL);
      EXPECT_EQ(h, nullptr);
    }
  }
  void* none = nullptr;
  // The factory has no such interface, so creation fails with the usual COM code.
  EXPECT_EQ(CreateDXGIFactory1(IID_ID3D11Device, &none), E_NOINTERFACE);
}

}  // namespace
