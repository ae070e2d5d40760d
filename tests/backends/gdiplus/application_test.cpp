// The GDI+ flavour of the application object: picked by the switches (and when Direct2D cannot
// start), usable only while GDI+ runs, no application at all when GDI+ will not start, and GDI+
// stopped by shutdown.
#include <gtest/gtest.h>

#include "backends/gdiplus/application.h"
#include "view/print_view.h"
#include "sys/fail.h"
#include "sys/gdiplus/gdiplus.h"
#include "sys/kernel/command_line.h"

namespace {

mswin::application* no_d2d() { return nullptr; }

class GdiFlavourTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mswin::application* app = mswin::get_application()) app->shutdown();
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::set_command_line(u"");
    sys::fail_clear();
  }
};

TEST_F(GdiFlavourTest, SwitchesPickTheGdiFlavourWhichRunsWhileGdiplusRuns) {
  struct row {
    const char16_t* command_line;
    int layer;
  } rows[] = {
      {u"program halvir-gfx=gdi", 1},
      {u"program halvir-gfx=skia", 4},
      {u"program halvir-gfx=skia-opengl", 5},
      {u"program halvir-gfx=d2d", 3},  // Direct2D cannot start here: GDI+ instead
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.layer);
    mswin::reset_application_for_tests();
    sys::set_command_line(r.command_line);
    mswin::install_backends({no_d2d, gdi::make_application, nullptr});
    mswin::application* app = mswin::get_application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(mswin::graphics_layer(), r.layer);
    EXPECT_TRUE(app->is_type(&mswin::GDIPLUS_TAG));
    EXPECT_FALSE(app->is_type(nullptr));
    EXPECT_FALSE(app->is_type(&mswin::DIRECT2D_TAG));
    EXPECT_TRUE(app->is_gdi_flavour());
    EXPECT_FALSE(app->is_d2d_flavour());
    EXPECT_EQ(app->graphics_caps(), 1);
    EXPECT_FALSE(app->has_d2d_factory1());
    EXPECT_TRUE(app->has_d2d_factory1_or_gdi());
    EXPECT_TRUE(app->create_print_view(nullptr));
    EXPECT_TRUE(app->is_usable());
    EXPECT_TRUE(gdi::gdiplus_started());
    EXPECT_TRUE(sys::gdiplus::started());
    // Shutdown clears the singleton and stops GDI+; the next call makes a new application.
    app->shutdown();
    EXPECT_FALSE(gdi::gdiplus_started());
    EXPECT_FALSE(sys::gdiplus::started());
    EXPECT_FALSE(app->is_usable());
    app->shutdown();  // twice: nothing more to stop
    mswin::application* again = mswin::get_application();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, app);
    EXPECT_TRUE(sys::gdiplus::started());
  }
}

TEST_F(GdiFlavourTest, NoApplicationWhenGdiplusWillNotStart) {
  sys::set_command_line(u"program halvir-gfx=gdi");
  mswin::install_backends({no_d2d, gdi::make_application, nullptr});
  sys::fail_next("GdiplusStartup", 0);
  EXPECT_EQ(mswin::get_application(), nullptr);
  EXPECT_FALSE(gdi::gdiplus_started());
  // The failure is not remembered: a later first use tries again.
  mswin::application* app = mswin::get_application();
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->is_usable());
}

}  // namespace
