// The media variables a window writes for its view: each rule over chosen displays, and what a real
// window gathers from the system.
#include "base/os.h"
#include "base/utf.h"
#include "platform/windows/media_sources.h"
#include "platform_fixture.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/registry.h"
#include "sys/user/metrics.h"

namespace test {
namespace {

// A Windows 10 desktop of 1920 x 1080 with a 96 DPI, 32-bit screen, a mouse and a light window colour.
mswin::media_sources desktop() {
  // A base that the tests copy and then change in one or two places. Fields not set here keep
  // their defaults, among them the physical resolution and the personal theme settings.
  mswin::media_sources s;
  s.full_width = 1920;
  // The two heights differ on purpose: 1017 comes back as max-height, while 1040 of the work area
  // decides the device ratio and the orientation.
  s.full_height = 1017;
  s.device_width = 1920;
  s.device_height = 1040;
  s.client_width = 800;
  s.client_height = 600;
  s.dpi = {96, 96};
  s.monitors = 1;
  s.mouse_present = 1;
  s.mouse_wheel_present = 1;
  s.bits_pixel = 32;
  s.raster_caps = RC_BITBLT;
  s.color_res = 24;
  s.horz_size = 508;
  s.vert_size = 286;
  s.horz_res = 1920;
  s.vert_res = 1080;
  s.os_level = 338;
  s.window_color = 0x00FFFFFF;
  return s;
}

// Starts from an empty set, so whatever is found in the result was written by this one call.
html::media_variables written(const mswin::media_sources& s) {
  html::media_variables vars;
  mswin::write_media_variables(s, vars);
  return vars;
}

// Asks without failing the test, for variables that are rightly left out in some cases. get()
// below is for those that must be there.
bool has(const html::media_variables& vars, const char16_t* name) {
  tool::value v;
  return vars.find(tool::ustring(name), v);
}

// A name that is not found is reported with its text, and the test goes on with an empty value, so
// one gap does not hide later ones.
tool::value get(const html::media_variables& vars, const char16_t* name) {
  tool::value v;
  EXPECT_TRUE(vars.find(tool::ustring(name), v)) << tool::ustring_to_utf8(tool::wchars(name)).c_str();
  return v;
}

// Lengths are kept in thousandths, so 800 pixels are stored as 800000. The division drops a
// fraction of a pixel.
int px(const html::media_variables& vars, const char16_t* name) {
  tool::value v = get(vars, name);
  EXPECT_TRUE(v.is_length());
  return v.thousandths() / 1000;
}

// A row changes the base desktop through a lambda without captures, which fits a plain function
// pointer. The width and height variables follow the client area, the orientation follows the work
// area.
TEST(MediaVariables, SizesOrientationAndColours) {
  struct row {
    const char* what;
    void (*change)(mswin::media_sources&);
    int width, height;
    double aspect, device_aspect;
    bool portrait, landscape;
    int32_t color_index;
  };
  // A ratio with a zero height is written as 1.0 and not divided. Orientation is a strict
  // comparison: the square has neither, and a work area without height is landscape, as 1920 > 0.
  // color-index is -1 at 32 bits, 2^16 = 65536 at 16 bits, and the colour resolution, 18, on a
  // palette display.
  const row rows[] = {
      {"desktop", [](mswin::media_sources&) {}, 800, 600, 800.0 / 600, 1920.0 / 1040, false, true, -1},
      {"square work area", [](mswin::media_sources& s) { s.device_width = s.device_height = 1000; }, 800, 600,
       800.0 / 600, 1.0, false, false, -1},
      {"portrait work area",
       [](mswin::media_sources& s) {
         s.device_width = 1080;
         s.device_height = 1920;
       },
       800, 600, 800.0 / 600, 1080.0 / 1920, true, false, -1},
      {"client below one pixel", [](mswin::media_sources& s) { s.client_height = 0; }, 800, 0, 1.0,
       1920.0 / 1040, false, true, -1},
      {"16-bit display", [](mswin::media_sources& s) { s.bits_pixel = 16; }, 800, 600, 800.0 / 600,
       1920.0 / 1040, false, true, 65536},
      {"palette display",
       [](mswin::media_sources& s) {
         s.bits_pixel = 8;
         s.raster_caps |= RC_PALETTE;
         s.color_res = 18;
       },
       800, 600, 800.0 / 600, 1920.0 / 1040, false, true, 18},
      {"work area without height", [](mswin::media_sources& s) { s.device_height = 0; }, 800, 600,
       800.0 / 600, 1.0, false, true, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mswin::media_sources s = desktop();
    r.change(s);
    html::media_variables v = written(s);
    EXPECT_EQ(px(v, u"width"), r.width);
    EXPECT_EQ(px(v, u"height"), r.height);
    EXPECT_EQ(px(v, u"min-width"), 0);
    EXPECT_EQ(px(v, u"max-width"), 1920);
    EXPECT_EQ(px(v, u"max-height"), 1017);
    EXPECT_DOUBLE_EQ(get(v, u"aspect-ratio").get_double(), r.aspect);
    EXPECT_DOUBLE_EQ(get(v, u"device-aspect-ratio").get_double(), r.device_aspect);
    EXPECT_EQ(get(v, u"orientation-portrait").get_bool(), r.portrait);
    EXPECT_EQ(get(v, u"orientation-landscape").get_bool(), r.landscape);
    EXPECT_EQ(get(v, u"color-index").get_int(), r.color_index);
  }
}

// The plain variables are written when both directions agree; otherwise they are left out and just
// the min and max pair tells the range. The value per centimetre prefers the display's real size
// over its DPI.
TEST(MediaVariables, ResolutionsInBothDirections) {
  struct row {
    const char* what;
    gool::size dpi;
    int horz_size, vert_size;  // millimetres; 0 when the display does not say
    int32_t physical;
    int resolution;  // -1: not written
    int physical_written, min_res, max_res;
    int dpcm, min_dpcm, max_dpcm;  // dpcm -1: not written
  };
  // The mark for a physical resolution that is not given. The variable is then written as 1, as
  // long as the directions agree.
  const int32_t unset = int32_t(0x80000000);
  // With sizes known, 1920 pixels over 508 mm are 37.8 per centimetre, cut to 37, and 1080 over
  // 254 mm give 42. If one size is zero, both directions use DPI / 2.54: 120 gives 47, 96 gives 37
  // and 192 gives 75. The second row keeps 37 at 144 DPI because its sizes are known.
  const row rows[] = {
      {"square pixels, sizes known", {96, 96}, 508, 286, unset, 96, 1, 96, 96, 37, 37, 37},
      {"physical resolution given", {144, 144}, 508, 286, 110, 144, 110, 144, 144, 37, 37, 37},
      {"unequal directions", {120, 96}, 508, 254, unset, -1, -1, 96, 120, -1, 37, 42},
      {"sizes unknown", {120, 96}, 0, 286, unset, -1, -1, 96, 120, -1, 37, 47},
      {"sizes unknown, square", {192, 192}, 508, 0, unset, 192, 1, 192, 192, 75, 75, 75},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mswin::media_sources s = desktop();
    s.dpi = r.dpi;
    s.horz_size = r.horz_size;
    s.vert_size = r.vert_size;
    s.physical_resolution = r.physical;
    html::media_variables v = written(s);
    EXPECT_EQ(has(v, u"resolution"), r.resolution >= 0);
    // Read only when expected, since get() would report a variable that is rightly absent as an
    // error.
    if (r.resolution >= 0) EXPECT_EQ(get(v, u"resolution").get_int(), r.resolution);
    EXPECT_EQ(has(v, u"physical-resolution"), r.physical_written >= 0);
    if (r.physical_written >= 0) EXPECT_EQ(get(v, u"physical-resolution").get_int(), r.physical_written);
    EXPECT_EQ(get(v, u"min-resolution").get_int(), r.min_res);
    EXPECT_EQ(get(v, u"max-resolution").get_int(), r.max_res);
    EXPECT_EQ(has(v, u"resolution-dpcm"), r.dpcm >= 0);
    if (r.dpcm >= 0) EXPECT_EQ(get(v, u"resolution-dpcm").get_int(), r.dpcm);
    EXPECT_EQ(get(v, u"min-resolution-dpcm").get_int(), r.min_dpcm);
    EXPECT_EQ(get(v, u"max-resolution-dpcm").get_int(), r.max_dpcm);
  }
}

TEST(MediaVariables, InputDevicesFromTheDigitizerBits) {
  mswin::media_sources s = desktop();
  // The touch bit is the built-in one and the pen bit the external one, so a mix-up of the two
  // places or the two devices turns one of the expectations below around.
  s.digitizer = NID_INTEGRATED_TOUCH | NID_EXTERNAL_PEN | NID_MULTI_INPUT;
  // Feeds has-pen, which is separate from the screen and external pen variables taken from the
  // digitizer bits.
  s.pen_windows = 1;
  s.mouse_wheel_present = 0;
  html::media_variables v = written(s);
  const std::pair<const char16_t*, bool> expected[] = {
      {u"has-touch-screen", true}, {u"has-touch-external", false}, {u"has-pen-screen", false},
      {u"has-pen-external", true}, {u"has-multi-touch", true},     {u"has-pen", true},
      {u"has-mouse", true},        {u"has-mouse-wheel", false},    {u"has-horizontal-mouse-wheel", false},
  };
  for (const auto& [name, on] : expected)
    EXPECT_EQ(get(v, name).get_bool(), on) << tool::ustring_to_utf8(tool::wchars(name)).c_str();
}

// A personal setting that can be read wins. With -1 the answer falls back: ambience to the
// brightness of the window colour, blur to whether composition is on. At level 305 neither source
// counts, and the result is light without blur.
TEST(MediaVariables, ThemeFromTheWindowColourAndPersonalSettings) {
  struct row {
    const char* what;
    int os_level;
    COLORREF window;
    bool composition;
    int64_t transparency, light_theme;  // -1: not readable
    bool blur;
    const char16_t* ambience;
  };
  const row rows[] = {
      {"light window", 338, 0x00FFFFFF, true, -1, -1, true, u"light"},
      {"dark window", 338, 0x00202020, false, -1, -1, false, u"dark"},
      {"apps use the dark theme on a light window", 338, 0x00FFFFFF, true, -1, 0, true, u"dark"},
      {"apps use the light theme on a dark window", 338, 0x00202020, false, -1, 1, false, u"light"},
      {"transparency switched off", 338, 0x00FFFFFF, true, 0, -1, false, u"light"},
      {"transparency without composition", 338, 0x00FFFFFF, false, 1, -1, true, u"light"},
      {"older system ignores everything", 305, 0x00202020, true, 1, 0, false, u"light"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mswin::media_sources s = desktop();
    s.os_level = r.os_level;
    s.window_color = r.window;
    s.composition = r.composition;
    s.enable_transparency = r.transparency;
    s.apps_use_light_theme = r.light_theme;
    html::media_variables v = written(s);
    EXPECT_EQ(get(v, u"ui-blurbehind").get_bool(), r.blur);
    EXPECT_EQ(get(v, u"ui-ambience").get_string(), tool::ustring(r.ambience));
    // Reported as gathered in each row, also where the older system or a setting turns blur off.
    EXPECT_EQ(get(v, u"composition-supported").get_bool(), r.composition);
  }
}

// Writing goes into a set that may already have content: names the window knows are replaced, even
// when the old value is of another type, and other names are left alone.
TEST(MediaVariables, IdentityAndReplacingEarlierValues) {
  html::media_variables v;
  v[tool::ustring(u"width")] = tool::value(u"stale");
  v[tool::ustring(u"screen")] = tool::value(true);  // the view's own stays
  mswin::media_sources s = desktop();
  s.graphics_layer = 3;
  mswin::write_media_variables(s, v);
  EXPECT_EQ(px(v, u"width"), 800);
  EXPECT_TRUE(get(v, u"screen").get_bool());
  EXPECT_EQ(get(v, u"engine").get_string(), tool::ustring(u"halvir"));
  EXPECT_EQ(get(v, u"engine-version-minor").get_int(), 524322);
  EXPECT_EQ(get(v, u"engine-version-major").get_int(), 262148);
  EXPECT_EQ(get(v, u"halvir").get_int(), 4);
  EXPECT_EQ(get(v, u"platform").get_string(), tool::ustring(u"Windows"));
  EXPECT_EQ(get(v, u"os").get_string(), tool::utf8_to_ustring(tool::chars(tool::os_name())));
  // The layer is passed on unchanged from the sources.
  EXPECT_EQ(get(v, u"graphics-layer").get_int(), 3);
}

// What a real window gathers: its client area, or the full-screen size when it has none.
TEST_F(PlatformTest, WindowFillsFromItsClientAreaAndTheSystem) {
  // The expected sizes are asked from the system, so the test does not depend on the screen it
  // runs on. The asserts rule out zeros, which would make the ratio below meaningless.
  const int full_w = GetSystemMetrics(SM_CXFULLSCREEN), full_h = GetSystemMetrics(SM_CYFULLSCREEN);
  ASSERT_GT(full_w, 0);
  ASSERT_GT(full_h, 0);
  struct row {
    int w, h;
    int want_w, want_h;
  };
  // The last row has a width but no height. Both dimensions then come from the full-screen size,
  // not just the one that is zero, so 150 does not appear.
  const row rows[] = {{200, 100, 200, 100}, {0, 0, full_w, full_h}, {150, 0, full_w, full_h}};
  for (const row& r : rows) {
    HWND child = make_child(r.w, r.h);
    tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
    ASSERT_TRUE(w);
    html::media_variables v;
    w->fill_media_variables(v);
    EXPECT_EQ(px(v, u"width"), r.want_w) << r.w << "x" << r.h;
    EXPECT_EQ(px(v, u"height"), r.want_h) << r.w << "x" << r.h;
    EXPECT_DOUBLE_EQ(get(v, u"aspect-ratio").get_double(), double(r.want_w) / r.want_h);
    EXPECT_EQ(get(v, u"color").get_int(), 32);
    EXPECT_EQ(get(v, u"color-index").get_int(), -1);
    EXPECT_EQ(get(v, u"resolution").get_int(), 96);
    EXPECT_EQ(get(v, u"graphics-layer").get_int(), 0);  // no backend draws the test windows
    EXPECT_TRUE(get(v, u"has-mouse").get_bool());
    EXPECT_FALSE(get(v, u"high-contrast").get_bool());
  }
}

TEST_F(PlatformTest, PersonalThemeSettingsAreReadFromTheRegistry) {
  // The settings are those of the current user, shared by the whole process, so values written
  // here have to be gone again before the test ends.
  const char16_t* key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  sys::registry::set_dword(HKEY_CURRENT_USER, key, u"AppsUseLightTheme", 0);
  sys::registry::set_dword(HKEY_CURRENT_USER, key, u"EnableTransparency", 1);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  html::media_variables v;
  // The values are written before this first fill, which has to pick up both: 0 for the light
  // theme gives dark, and 1 for transparency gives blur.
  w->fill_media_variables(v);
  EXPECT_EQ(get(v, u"ui-ambience").get_string(), tool::ustring(u"dark"));
  EXPECT_TRUE(get(v, u"ui-blurbehind").get_bool());
  // The key stays open: later changes are seen, and a value that goes leaves the colour's answer.
  sys::registry::remove_value(HKEY_CURRENT_USER, key, u"AppsUseLightTheme");
  sys::registry::set_dword(HKEY_CURRENT_USER, key, u"EnableTransparency", 0);
  // Fills the same set again, so dark and the blur of the first call must be overwritten. The
  // theme value is gone and the window colour decides, which gives light.
  w->fill_media_variables(v);
  EXPECT_EQ(get(v, u"ui-ambience").get_string(), tool::ustring(u"light"));
  EXPECT_FALSE(get(v, u"ui-blurbehind").get_bool());
  // The theme value was removed above; this takes away the other one, which would otherwise decide
  // ui-blurbehind in later tests.
  sys::registry::remove_value(HKEY_CURRENT_USER, key, u"EnableTransparency");
}

}  // namespace
}  // namespace test
