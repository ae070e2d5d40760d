// The accent colour of the system-colour resolver: the desktop window manager's colour, opaque,
// cached until the environment changes.
#include "base/func_proxy.h"
#include "platform/windows/accent_color.h"
#include "platform_fixture.h"
#include "sys/dwm/dwmapi.h"
#include "sys/kernel/module.h"
#include "sys/user/syscolor.h"

namespace test {
namespace {

class AccentColorTest : public PlatformTest {
 protected:
  void SetUp() override {
    mswin::reset_accent_color();
    PlatformTest::SetUp();
  }
  void TearDown() override {
    PlatformTest::TearDown();
    sys::dwm::set_colorization_color(0);
    sys::restore_modules();
    mswin::reset_bindings();
    mswin::reset_accent_color();
    gool::system_color_resolver = gool::default_system_color;
  }
};

TEST_F(AccentColorTest, AccentIsTheColourisationMadeOpaqueAndCachedUntilTheEnvironmentChanges) {
  ASSERT_TRUE(mswin::install_accent_color_resolver());
  EXPECT_EQ(gool::system_color_resolver, &mswin::accent_color_resolver);
  struct row {
    DWORD colorization;
    bool environment_change;
    uint32_t accent;
  } rows[] = {
      {0x80112233, false, 0xFF112233},
      {0xFF445566, false, 0xFF112233},  // still the cached one
      {0xFF445566, true, 0xFF445566},
  };
  for (const row& r : rows) {
    sys::dwm::set_colorization_color(r.colorization);
    if (r.environment_change) SendMessageW(top, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(gool::system_color_resolver(mswin::ACCENT_COLOR_ID).value(), r.accent)
        << std::hex << r.colorization;
  }
  // Other system colours are the standard ones.
  EXPECT_EQ(mswin::accent_color_resolver(0xFF00000D), gool::default_system_color(0xFF00000D));
}

TEST_F(AccentColorTest, WithoutTheWindowManagersColourTheResolverStays) {
  sys::remove_function(u"dwmapi.dll", "DwmGetColorizationColor");
  mswin::reset_bindings();
  gool::system_color_resolver = gool::default_system_color;
  EXPECT_FALSE(mswin::install_accent_color_resolver());
  EXPECT_EQ(gool::system_color_resolver, &gool::default_system_color);
  // Asked all the same, the accent falls back to the highlight colour.
  gool::argb a = mswin::accent_color_resolver(mswin::ACCENT_COLOR_ID);
  COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(a, gool::argb(uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), 255));
}

}  // namespace
}  // namespace test
