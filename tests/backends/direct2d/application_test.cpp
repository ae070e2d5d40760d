// The choice of the application's flavour: Direct2D when the switches ask for it and both of its
// libraries can be bound from the system folder, the other flavour otherwise; the tags that tell
// the flavours apart.
#include <gtest/gtest.h>

#include "backends/direct2d/application_plus.h"
#include "backends/direct2d/window.h"
#include "base/func_proxy.h"
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "sys/d3d11/d3d11.h"
#include "sys/fail.h"
#include "sys/kernel/command_line.h"
#include "sys/kernel/module.h"

namespace {

// Fills the slot of the other flavour without drawing anything: each creating method hands back an
// empty handle, and only the tags and the capability number carry meaning. That number is 1, while
// the Direct2D rows below expect 3 or 2, so the number alone shows which flavour was picked.
class gdi_stand_in : public mswin::application {
 public:
  tool::handle<gool::path> create_path() override { return {}; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return {}; }
  tool::handle<mswin::window> create_child_window(const mswin::window_params&) override { return {}; }
  const mswin::backend_tag* type_tag() override { return &mswin::GDIPLUS_TAG; }
  // An exact match on one tag, so a null tag gets false here, unlike in the Direct2D flavour.
  bool is_type(const mswin::backend_tag* tag) override { return tag == &mswin::GDIPLUS_TAG; }
  int graphics_caps() override { return 1; }
};

mswin::application* make_gdi() { return new gdi_stand_in(); }

class FlavourTest : public ::testing::Test {
 protected:
  // The switches, bindings, injected failures and the application itself are shared by the whole
  // process, so each test has to put them back. This also runs after a failed ASSERT, which leaves
  // a test halfway through its rows.
  void TearDown() override {
    sys::fail_clear();
    sys::d3d11::set_hardware_present(true);
    sys::restore_modules();
    mswin::reset_bindings();
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::set_command_line(u"");
  }
};

TEST_F(FlavourTest, SwitchesAndBoundLibrariesPickTheFlavour) {
  struct row {
    const char16_t* command_line;
    const char* missing_module;  // the library whose factory is missing, or null
    bool direct2d;
    int caps;
  } rows[] = {
      {u"program halvir-gfx=d2d", nullptr, true, 3},
      {u"program halvir-gfx=d2d-warp", nullptr, true, 2},
      {u"program halvir-gfx=gdi", nullptr, false, 1},
      {u"program halvir-gfx=skia", nullptr, false, 1},
      {u"program halvir-gfx=skia-opengl", nullptr, false, 1},
      {u"program halvir-gfx=d2d", "d2d1", false, 1},
      {u"program halvir-gfx=d2d", "dwrite", false, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.missing_module ? r.missing_module : "-"));
    // An application made for the previous row would otherwise be handed out again. The modules
    // are restored too: without that, the "dwrite" row would still lack the Direct2D factory from
    // the row before it and would prove nothing about DirectWrite alone.
    mswin::reset_application_for_tests();
    sys::restore_modules();
    if (r.missing_module && std::string(r.missing_module) == "d2d1")
      sys::remove_function(u"d2d1.dll", "D2D1CreateFactory");
    if (r.missing_module && std::string(r.missing_module) == "dwrite")
      sys::remove_function(u"dwrite.dll", "DWriteCreateFactory");
    // Comes after the removals, so that a function bound for an earlier row is looked up anew and
    // found missing.
    mswin::reset_bindings();
    sys::set_command_line(r.command_line);
    mswin::install_backends({d2d::make_application, make_gdi, nullptr});
    mswin::application* app = mswin::get_application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->is_type(&mswin::DIRECT2D_TAG), r.direct2d);
    // is_type may accept several tags, type_tag names just one, so both are checked against the
    // row.
    EXPECT_EQ(app->type_tag() == &mswin::DIRECT2D_TAG, r.direct2d);
    EXPECT_EQ(app->graphics_caps(), r.caps);
  }
}

TEST_F(FlavourTest, TheDirect2DFlavourAlsoAnswersForTheLayerAndForNoTag) {
  sys::set_command_line(u"program halvir-gfx=d2d");
  mswin::install_backends({d2d::make_application, make_gdi, nullptr});
  mswin::application* app = mswin::get_application();
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->is_type(nullptr));
  EXPECT_TRUE(app->is_type(&mswin::WINDOWS_LAYER_TAG));
  EXPECT_FALSE(app->is_type(&mswin::GDIPLUS_TAG));
  tool::handle<gdi_stand_in> gdi(new gdi_stand_in());
  EXPECT_FALSE(gdi->is_type(nullptr));
}

// Hardware is tried first, then software, and a failed hardware attempt lowers the graphics layer
// from 3 to 2. With one injected failure the software attempt still yields a device; with two,
// both attempts fail and the result is null, yet the layer is 2 all the same.
TEST_F(FlavourTest, TheDirect3DDeviceFallsBackToTheSoftwareRasterizerForGood) {
  struct row {
    const char16_t* command_line;
    bool hardware;
    int injected_failures;  // attempts of D3D11CreateDevice made to fail
    bool d3d11_missing;
    bool device;
    D3D_DRIVER_TYPE driver;  // of the Direct2D device asked for afterwards
    int layer_after;
  } rows[] = {
      {u"program halvir-gfx=d2d", true, 0, false, true, D3D_DRIVER_TYPE_HARDWARE, 3},
      {u"program halvir-gfx=d2d", false, 0, false, true, D3D_DRIVER_TYPE_WARP, 2},
      {u"program halvir-gfx=d2d", true, 1, false, true, D3D_DRIVER_TYPE_WARP, 2},
      {u"program halvir-gfx=d2d", true, 2, false, false, D3D_DRIVER_TYPE_WARP, 2},
      // The software setting never tries the hardware: the one failure hits the software attempt.
      {u"program halvir-gfx=d2d-warp", true, 1, false, false, D3D_DRIVER_TYPE_WARP, 2},
      {u"program halvir-gfx=d2d-warp", true, 0, false, true, D3D_DRIVER_TYPE_WARP, 2},
      {u"program halvir-gfx=d2d", true, 0, true, false, D3D_DRIVER_TYPE_UNKNOWN, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "hardware " << r.hardware << " failures " << r.injected_failures
                                    << " missing " << r.d3d11_missing);
    mswin::reset_application_for_tests();
    sys::restore_modules();
    if (r.d3d11_missing) sys::remove_function(u"d3d11.dll", "D3D11CreateDevice");
    mswin::reset_bindings();
    sys::d3d11::set_hardware_present(r.hardware);
    sys::set_command_line(r.command_line);
    mswin::install_backends({d2d::make_application, make_gdi, nullptr});
    auto* app = dynamic_cast<d2d::application*>(mswin::get_application());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->has_d2d_factory1());
    EXPECT_TRUE(app->has_d2d_factory1_or_gdi());
    EXPECT_NE(app->d2d_factory2(), nullptr);
    EXPECT_TRUE(app->is_usable());
    // Injected only now, just ahead of the device request. That request uses the failures up,
    // which is why the Direct2D device further down can succeed even in the rows where this one
    // gets null.
    if (r.injected_failures)
      sys::fail_next("D3D11CreateDevice", DWORD(DXGI_ERROR_UNSUPPORTED), r.injected_failures);
    ID3D11Device* device = app->d3d_device();
    EXPECT_EQ(device != nullptr, r.device);
    // Read after the device request, since the attempt itself is what changes the layer. Without
    // D3D11CreateDevice it stays at 3.
    EXPECT_EQ(mswin::graphics_layer(), r.layer_after);
    EXPECT_EQ(app->graphics_caps(), r.layer_after);
    if (device) {
      EXPECT_EQ(app->d3d_device(), device);  // made once
    }
    // A Direct2D device over it; after a failed attempt the next one tries again, in software only.
    sys::com_ptr<ID2D1Device> d2d_device;
    EXPECT_EQ(app->d2d_device(d2d_device), !r.d3d11_missing);
    // In the row without D3D11CreateDevice no device was obtained, and UNKNOWN is the expected
    // answer for that.
    EXPECT_EQ(sys::d2d::device_driver_type(d2d_device.get()), r.driver);
  }
}

TEST_F(FlavourTest, ShutdownLetsGoOfTheFactoriesAndTheNextCallMakesANewApplication) {
  sys::set_command_line(u"program halvir-gfx=d2d");
  mswin::install_backends({d2d::make_application, make_gdi, nullptr});
  auto* app = dynamic_cast<d2d::application*>(mswin::get_application());
  ASSERT_NE(app, nullptr);
  // Puts something in the font pool first, so that the zero count after shutdown means it was
  // emptied.
  tool::handle<gool::font> f = app->create_font(tool::ustring(u"Arial"), 12, 400, false, 0);
  EXPECT_TRUE(f);
  EXPECT_GT(app->pooled_font_count(), 0);
  // Shutdown drops what the application holds but not the object, which the following checks go on
  // calling.
  app->shutdown();
  EXPECT_FALSE(app->has_d2d_factory1());
  EXPECT_FALSE(app->is_usable());
  EXPECT_EQ(app->dwrite_factory(), nullptr);
  EXPECT_EQ(app->pooled_font_count(), 0);
  // Fonts asked for after shutdown are plain requests, never realized.
  EXPECT_FALSE(app->realize_font(app->create_font(tool::ustring(u"Arial"), 12, 400, false, 0).ptr()));
  mswin::application* again = mswin::get_application();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, static_cast<mswin::application*>(app));
  EXPECT_TRUE(again->is_usable());
}

}  // namespace
