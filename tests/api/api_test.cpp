// The host table: options with their ranges, master sheets, archives, atoms, debug output.
#include <gtest/gtest.h>

#include <string>
#include "api/engine_options.h"
#include "api/halvir.h"
#include "base/debug_output.h"
#include "base/spell/spell_checker.h"
#include "graphics/text_layout.h"
#include "net/builtin_archive.h"
#include "net/response_limit.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"

namespace {

// These tests call the engine through its table of functions and compare the return codes with
// what the engine's own accessors then report. Option and debug output calls pass null for the
// window, so they change state shared by the whole process. The tests that change it therefore put
// defaults back before they end. The first pointer taken from the table is asserted non-null,
// because later lines dereference it directly.
const halvir_host_api* api() { return HalvirAPI(); }

TEST(HostApi, TableIsStableAndSized) {
  ASSERT_NE(api(), nullptr);
  // Asking twice must give the same address, so a host may keep the pointer instead of fetching it
  // again.
  EXPECT_EQ(api(), HalvirAPI());
  EXPECT_EQ(api()->version, HALVIR_API_VERSION);
  // The size is compared with the struct as this test was compiled, so a member added on only one
  // side of the interface shows up here.
  EXPECT_EQ(api()->size, sizeof(halvir_host_api));
  ASSERT_NE(api()->request_api, nullptr);
  EXPECT_EQ(api()->request_api()->size, sizeof(halvir_request_api));
}

TEST(HostApi, EngineOptionsKeepTheirRanges) {
  struct row {
    uint32_t option;
    uintptr_t value;
    bool accepted;
  } rows[] = {
      {HALVIR_OPTION_CONNECTION_TIMEOUT, 2500, true},
      {HALVIR_OPTION_CONNECTION_TIMEOUT, 0, false},
      {HALVIR_OPTION_CONNECTION_TIMEOUT, 600001, false},
      {HALVIR_OPTION_UNKNOWN_CA, 0, true},
      {HALVIR_OPTION_UNKNOWN_CA, 2, false},
      {HALVIR_OPTION_GRAPHICS_LAYER, 2, true},
      {HALVIR_OPTION_GRAPHICS_LAYER, 0, false},
      {HALVIR_OPTION_GRAPHICS_LAYER, 6, false},
      // GDI+, and the layers it serves, draw no windows in this build.
      {HALVIR_OPTION_GRAPHICS_LAYER, 1, false},
      {HALVIR_OPTION_GRAPHICS_LAYER, 4, false},
      {HALVIR_OPTION_GRAPHICS_LAYER, 5, false},
      {HALVIR_OPTION_DEBUG_MODE, 1, true},
      {HALVIR_OPTION_DEBUG_MODE, 7, false},
      {HALVIR_OPTION_UX_THEMING, 1, true},
      {HALVIR_OPTION_MAX_HTTP_DATA, 64, true},
      {HALVIR_OPTION_MAX_HTTP_DATA, 0, false},
      {HALVIR_OPTION_MAX_HTTP_DATA, 4097, false},
      {HALVIR_OPTION_LOGICAL_PIXELS, 0, true},
      {HALVIR_OPTION_UI_AUTOMATION, 1, true},
      {HALVIR_OPTION_MAIN_WINDOW, 1, false},  // belongs to a window
      {1, 0, false},
      {99, 1, false},
  };
  // Starts from defaults, so that settings left by an earlier test cannot satisfy the checks after
  // the loop.
  halvir::reset_engine_settings();
  // The rows run in order against the same settings. The timeout, for instance, is set to 2500 and
  // then offered 0 and 600001, and must still read 2500 at the end.
  for (const row& r : rows)
    EXPECT_EQ(api()->set_option(nullptr, r.option, r.value), r.accepted ? 1 : 0)
        << "option " << r.option << " value " << r.value;
  // The accepted values stay; the refused ones changed nothing.
  halvir::engine_settings s = halvir::current_engine_settings();
  EXPECT_EQ(s.connection_timeout_ms, 2500u);
  EXPECT_EQ(s.unknown_ca, 0u);
  // The option counts in units of 2^20 bytes, so 64 becomes 67108864 bytes.
  EXPECT_EQ(html::max_response_size(), size_t(64) << 20);
  EXPECT_TRUE(s.debug_mode);
  EXPECT_TRUE(s.ui_automation);
  EXPECT_EQ(mswin::graphics_layer(), mswin::GFX_D2D_WARP);
  // This option works in reverse: setting it to 1 turns the platform themes off.
  EXPECT_FALSE(mswin::uses_platform_themes());

  // Both resets must come before the defaults are read below; they also keep the short timeout and
  // the chosen graphics layer from reaching later tests.
  halvir::reset_engine_settings();
  mswin::reset_application_for_tests();
  s = halvir::current_engine_settings();
  EXPECT_EQ(s.connection_timeout_ms, 10000u);
  EXPECT_EQ(s.unknown_ca, 1u);
  EXPECT_EQ(html::max_response_size(), size_t(128) << 20);
  EXPECT_FALSE(s.ui_automation);
  EXPECT_TRUE(mswin::uses_platform_themes());
}

TEST(HostApi, TheApplicationMakesTextLayoutsAndSpellCheckers) {
  ASSERT_NE(api(), nullptr);  // starts the engine
  mswin::application* app = mswin::get_application();
  ASSERT_NE(app, nullptr);
  // A text layout of script drawing that no view styles reads as empty and draws nothing.
  tool::handle<gool::text_layout> text = app->create_text_layout(tool::wchars(u"hello"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), tool::ustring(u"hello"));
  EXPECT_FALSE(text->ensure_layout());
  EXPECT_EQ(text->line_count(), 0);
  EXPECT_EQ(text->box_size().x, 0.f);
  // An index outside the layout's lines must give empty metrics.
  EXPECT_EQ(text->line_metrics(-1).height, 0.f);
  // The system's dictionaries give checkers; a language without one gives none, every time.
  tool::handle<tool::spell_checker> en = app->spell_checker(tool::ustring(u"en-US"));
  ASSERT_TRUE(en);
  // Comparing pointers shows that a second request for a language hands back the same checker, not
  // an equal one.
  EXPECT_EQ(app->spell_checker(tool::ustring(u"en-US")).ptr(), en.ptr());
  int reported = 0;
  // The misspelt word begins at index 2, after "a" and the space, and has 7 letters. Only a report
  // with exactly that range is counted.
  en->check(tool::ustring(u"a misteak"), [&](tool::SPELL_CORRECTIVE_ACTION, int start, int length,
                                             const tool::ustring&) { reported += start == 2 && length == 7; });
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(app->spell_checker(tool::ustring(u"zz-ZZ")));
  EXPECT_FALSE(app->spell_checker(tool::ustring(u"zz-ZZ")));
}

TEST(HostApi, MasterStyleSheetRefusesNothingToSet) {
  const uint8_t css[] = "p { color: red }";
  // A null pointer with a length and a valid pointer with length 0 are both refused.
  EXPECT_EQ(api()->set_master_css(nullptr, 5), 0);
  EXPECT_EQ(api()->append_master_css(css, 0), 0);
  // The length leaves out the array's terminating zero, so 16 of its 17 bytes are passed.
  EXPECT_EQ(api()->append_master_css(css, sizeof css - 1), 1);
}

TEST(HostApi, ArchivesOpenFindAndClose) {
  tool::bytes builtin = html::builtin_archive_bytes();
  HARCHIVE a = api()->open_archive(builtin.start, uint32_t(builtin.length));
  ASSERT_NE(a, nullptr);
  struct row {
    const char16_t* path;
    bool found;
  } rows[] = {
      {u"ux-master.css", true},
      {u"UX-MASTER.CSS", true},
      {u"./x/../ux-master.css", true},
      {u"ux-master", false},
      {u"#0", true},
      {u"no-such-item.png", false},
  };
  for (const row& r : rows) {
    // Declared inside the loop so that a size left by an earlier row cannot pass for this row's
    // result.
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(api()->get_archive_item(a, r.path, &bytes, &size), r.found ? 1 : 0);
    if (r.found) EXPECT_GT(size, 0u);
  }
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  // A missing path or a missing place for the bytes makes the lookup return 0.
  EXPECT_EQ(api()->get_archive_item(a, nullptr, &bytes, &size), 0);
  EXPECT_EQ(api()->get_archive_item(a, u"ux-master.css", nullptr, &size), 0);
  EXPECT_EQ(api()->close_archive(a), 1);
  EXPECT_EQ(api()->close_archive(nullptr), 0);

  // This array differs from the next one in its third byte, so the two cover different reasons for
  // refusal.
  const uint8_t not_an_archive[] = {'H', 'v', 'x', 0, 1, 2, 3, 4};
  EXPECT_EQ(api()->open_archive(not_an_archive, sizeof not_an_archive), nullptr);
  const uint8_t no_items[] = {'H', 'v', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(api()->open_archive(no_items, sizeof no_items), nullptr);
  EXPECT_EQ(api()->open_archive(nullptr, 10), nullptr);
}

TEST(HostApi, AtomsAreInternedPerName) {
  uint32_t video = api()->make_atom("video");
  EXPECT_NE(video, 0u);
  EXPECT_EQ(api()->make_atom("video"), video);
  EXPECT_NE(api()->make_atom("renderingSite"), video);
  // Zero is kept for "no atom", which is why a real name must never yield it.
  EXPECT_EQ(api()->make_atom(nullptr), 0u);
}

// Holds only the latest message; assigning a fresh one clears it between checks.
struct captured {
  void* param = nullptr;
  unsigned subsystem = 0, severity = 0;
  std::u16string text;
};

// The text is copied by its length, without relying on a terminator, so it stays valid after the
// call returns.
void capture(void* param, unsigned subsystem, unsigned severity, const char16_t* text, unsigned length) {
  auto* c = static_cast<captured*>(param);
  c->param = param;
  c->subsystem = subsystem;
  c->severity = severity;
  c->text.assign(text, length);
}

TEST(HostApi, DebugOutputGoesToTheHostOrNowhere) {
  captured got;
  ASSERT_EQ(api()->setup_debug_output(nullptr, &got, &capture), 1);
  debug_printf(3, 2, "hello %d", 42);
  EXPECT_EQ(got.param, &got);
  EXPECT_EQ(got.subsystem, 3u);
  EXPECT_EQ(got.severity, 2u);
  EXPECT_EQ(got.text, u"hello 42");

  // Emptied first, so that text still empty after the next print proves nothing was delivered.
  got = captured();
  ASSERT_EQ(api()->setup_debug_output(nullptr, &got, nullptr), 1);  // silenced
  debug_printf(3, 2, "lost");
  EXPECT_TRUE(got.text.empty());
  // Puts the default output back, so later tests are not silenced and no pointer to the local
  // variable stays registered.
  tool::set_debug_output(&tool::default_debug_output, nullptr);
}

TEST(HostApi, WindowProcedureNeedsAHandledFlag) {
  // The last argument is the flag the call would write to; with it and the window null, the result
  // must be 0.
  EXPECT_EQ(api()->window_proc_no_default(nullptr, 0x000F, 0, 0, nullptr), 0);
}

}  // namespace
