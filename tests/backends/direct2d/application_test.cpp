// The choice of the application's flavour: Direct2D when the switches ask for it and both of its
// libraries can be bound from the system folder, the other flavour otherwise; the tags that tell
// the flavours apart.
#include <gtest/gtest.h>

#include "backends/direct2d/window.h"
#include "base/func_proxy.h"
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "sys/kernel/command_line.h"
#include "sys/kernel/module.h"

namespace {

class gdi_stand_in : public mswin::application {
 public:
  tool::handle<gool::path> create_path() override { return {}; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return {}; }
  tool::handle<mswin::window> create_child_window(const mswin::window_params&) override { return {}; }
  const mswin::backend_tag* type_tag() override { return &mswin::GDIPLUS_TAG; }
  bool is_type(const mswin::backend_tag* tag) override { return tag == &mswin::GDIPLUS_TAG; }
  int graphics_caps() override { return 1; }
};

mswin::application* make_gdi() { return new gdi_stand_in(); }

class FlavourTest : public ::testing::Test {
 protected:
  void TearDown() override {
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
    mswin::reset_application_for_tests();
    sys::restore_modules();
    if (r.missing_module && std::string(r.missing_module) == "d2d1")
      sys::remove_function(u"d2d1.dll", "D2D1CreateFactory");
    if (r.missing_module && std::string(r.missing_module) == "dwrite")
      sys::remove_function(u"dwrite.dll", "DWriteCreateFactory");
    mswin::reset_bindings();
    sys::set_command_line(r.command_line);
    mswin::install_backends({d2d::make_application, make_gdi, nullptr});
    mswin::application* app = mswin::get_application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->is_type(&mswin::DIRECT2D_TAG), r.direct2d);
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

}  // namespace
