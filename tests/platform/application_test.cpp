// The backend choice from the command line, read once when the application object is made.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/path.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "sys/kernel/command_line.h"

namespace {

// A flavour that says which maker made it.
class flavour : public mswin::application {
 public:
  // The one flag answers both flavour questions with opposite values, so a test can tell from
  // is_d2d_flavour() which of the two makers below was called.
  explicit flavour(bool d2d) : d2d_(d2d) {}
  tool::handle<gool::path> create_path() override { return {}; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return {}; }
  tool::handle<mswin::window> create_child_window(const mswin::window_params&) override { return {}; }
  bool is_d2d_flavour() override { return d2d_; }
  bool is_gdi_flavour() override { return !d2d_; }

 private:
  bool d2d_;
};

bool d2d_available = true;
// The flag is looked at when the maker is called, not when it is installed, so a row may change it
// after SetUp. A null result stands for a Direct2D that cannot start.
mswin::application* make_d2d() { return d2d_available ? new flavour(true) : nullptr; }
mswin::application* make_gdi() { return new flavour(false); }

class SwitchesTest : public ::testing::Test {
 protected:
  // The old application goes first, then the makers are put in place. No application is made here,
  // so a test can still set its command line before the first get_application().
  void SetUp() override {
    mswin::reset_application_for_tests();
    mswin::install_backends({make_d2d, make_gdi});
    d2d_available = true;
  }
  void TearDown() override {
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::set_command_line(u"");
  }
};

// The layer follows the argument, while the flavour shows which maker delivered. The two can
// differ: in the last row Direct2D fails, the layer stays 3, and the object comes from make_gdi.
// The skia layers 4 and 5 come from make_gdi as well.
TEST_F(SwitchesTest, CommandLinePicksTheFlavour) {
  struct row {
    const char16_t* line;
    bool d2d_loads;
    int layer;
    bool d2d_flavour;
  };
  const row rows[] = {
      {u"halrun", true, 3, true},  // the Windows 10 default
      {u"halrun halvir-gfx=gdi", true, 1, false},
      {u"halrun halvir-gfx=d2d", true, 3, true},
      {u"halrun halvir-gfx=d2d-warp", true, 2, true},
      {u"halrun \" halvir-gfx=gdi \"", true, 1, false},  // blanks around the argument
      {u"halrun HALVIR-GFX=GDI", true, 3, true},         // case counts
      {u"halrun halvir-gfx=skia", true, 4, false},
      {u"halrun halvir-gfx=skia-opengl", true, 5, false},
      {u"halrun halvir-gfx=gdi halvir-gfx=d2d", true, 3, true},  // the last wins
      {u"halrun", false, 3, false},                              // Direct2D cannot start: GDI+
  };
  for (const row& r : rows) {
    // Without this reset get_application() would hand back the object of the row before, and the
    // new command line would go unread.
    mswin::reset_application_for_tests();
    d2d_available = r.d2d_loads;
    sys::set_command_line(r.line);
    mswin::application* app = mswin::get_application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(mswin::graphics_layer(), r.layer) << testing::PrintToString(std::u16string(r.line));
    EXPECT_EQ(app->is_d2d_flavour(), r.d2d_flavour) << testing::PrintToString(std::u16string(r.line));
  }
}

// The second command line asks for layer 3, but the object exists by then: the same pointer comes
// back and the layer stays 1.
TEST_F(SwitchesTest, SwitchesAreReadOnlyWhileTheObjectIsMade) {
  sys::set_command_line(u"halrun halvir-gfx=gdi");
  mswin::application* first = mswin::get_application();
  sys::set_command_line(u"halrun halvir-gfx=d2d");
  EXPECT_EQ(mswin::get_application(), first);
  EXPECT_EQ(mswin::graphics_layer(), 1);
}

// The switch is on the command line from the start, yet themes count as used until
// get_application() makes the object and reads it.
TEST_F(SwitchesTest, ThemingSwitch) {
  sys::set_command_line(u"halrun ux-theming");
  EXPECT_TRUE(mswin::uses_platform_themes());
  mswin::get_application();
  EXPECT_FALSE(mswin::uses_platform_themes());
}

TEST_F(SwitchesTest, NoBackendNoApplication) {
  mswin::install_backends({});
  EXPECT_EQ(mswin::get_application(), nullptr);
}

TEST_F(SwitchesTest, SystemFontsByName) {
  mswin::application* app = mswin::get_application();
  std::u16string face;
  int size = 0, weight = 0;
  // Starts as true, and the numbers as zero, so the checks below fail if the call leaves one of
  // them unwritten.
  bool italic = true;
  app->get_system_font(u"menu", face, size, weight, italic);  // any other name: the message font
  EXPECT_EQ(face, u"Segoe UI");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(weight, 400);
  EXPECT_FALSE(italic);
}

TEST(CommandLine, SplitsWithTheShellsQuotingRules) {
  int n = 0;
  // Without the C++ escapes the fourth argument is a\\"b c": two backslashes before a quote give
  // one backslash, and the quote then opens a quoted part that keeps the blank. In the fifth,
  // d\"e, a single backslash makes the quote an ordinary character.
  LPWSTR* args = CommandLineToArgvW(u"\"C:\\a b\\x.exe\" one \"two three\" a\\\\\"b c\" d\\\"e", &n);
  ASSERT_NE(args, nullptr);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::u16string(args[0]), u"C:\\a b\\x.exe");
  EXPECT_EQ(std::u16string(args[2]), u"two three");
  EXPECT_EQ(std::u16string(args[3]), u"a\\b c");
  EXPECT_EQ(std::u16string(args[4]), u"d\"e");
  // The array and its strings are one block, so this single call frees them, after the last use of
  // args.
  LocalFree(args);
}

}  // namespace
