/*
 * Checks engine-wide options, keeps some of them and hands values on to the parts of the engine
 * that use them. One lock covers both the stored settings and the calls to their owners, so
 * concurrent changes cannot leave the two with different values. Readers get a copy. Resetting
 * restores the stored defaults first and then passes them on, and publishing builds a map of
 * platform settings for style sheets.
 */
#include "api/engine_options.h"

#include <mutex>
#include "api/halvir.h"
#include "base/debug_output.h"
#include "graphics/resolution.h"
#include "net/inet_client.h"
#include "net/response_limit.h"
#include "platform/windows/accessible.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "view/host_view.h"
#include "xdomjs/uv/sys_module.h"

namespace halvir {

namespace {

std::mutex settings_lock;
engine_settings settings;

// Flags are strictly 0 or 1; other nonzero values are refused, not taken as true.
bool is_flag(uintptr_t value) { return value <= 1; }

}  // namespace

engine_settings current_engine_settings() {
  std::lock_guard<std::mutex> g(settings_lock);
  return settings;
}

// Each case checks its value before changing anything, so a false result leaves the settings as
// they were.
bool set_engine_option(uint32_t option, uintptr_t value) {
  std::lock_guard<std::mutex> g(settings_lock);
  switch (option) {
    case HALVIR_OPTION_CONNECTION_TIMEOUT:
      // From one millisecond to ten minutes. The test is made on the full width, before the cast:
      // on a 64-bit build 4294967297 is refused here, while casting first would turn it into 1.
      if (value < 1 || value > 600000) return false;
      settings.connection_timeout_ms = uint32_t(value);
      html::set_inet_connect_timeout(uint32_t(value));
      return true;
    case HALVIR_OPTION_UNKNOWN_CA:
      if (!is_flag(value)) return false;
      settings.unknown_ca = uint32_t(value);
      html::set_inet_unknown_ca_handling(uint32_t(value));
      return true;
    case HALVIR_OPTION_GRAPHICS_LAYER:
      // Values outside the known layers are refused without a message; known layers that cannot
      // draw windows are refused with one.
      if (value < mswin::GFX_GDIPLUS || value > mswin::GFX_SKIA_OPENGL) return false;
      // GDI+ (which also serves the two skia layers) starts here but draws no windows: a host that
      // chose it would get no window at all.
      if (value != mswin::GFX_D2D && value != mswin::GFX_D2D_WARP) {
        debug_printf(12, 1, "graphics layer %d refused: this build draws windows with Direct2D only (2 or 3)\n",
                     int(value));
        return false;
      }
      mswin::set_graphics_layer(int(value));
      return true;
    case HALVIR_OPTION_DEBUG_MODE:
      if (!is_flag(value)) return false;
      settings.debug_mode = value != 0;
      return true;
    case HALVIR_OPTION_UX_THEMING:
      if (!is_flag(value)) return false;
      // The sense is inverted: 1 turns the platform's themes off and 0 turns them on.
      mswin::set_uses_platform_themes(value == 0);
      return true;
    case HALVIR_OPTION_MAX_HTTP_DATA:
      // The limit is in MiB. Zero is refused here, though the reset below passes it to the same
      // setter.
      if (value < 1 || value > 4096) return false;
      html::set_max_response_size_mib(uint32_t(value));
      return true;
    case HALVIR_OPTION_LOGICAL_PIXELS:
      if (!is_flag(value)) return false;
      gool::set_resolution_option_flag(value != 0);
      return true;
    case HALVIR_OPTION_UI_AUTOMATION:
      if (!is_flag(value)) return false;
      // Kept here for the settings snapshot and also handed to the view code, so both must change
      // together.
      settings.ui_automation = value != 0;
      html::set_ui_automation_enabled(value != 0);
      return true;
    case HALVIR_OPTION_SYS_FOR_NETWORK_DOCUMENTS:
      if (!is_flag(value)) return false;
      qjs::set_sys_module_for_network_documents(value != 0);
      return true;
    default:
      // The main-window flag belongs to a window; without one there is nothing to set.
      return false;
  }
}

// Owners whose values are not in the settings structure get their defaults written out here. A new
// option of that kind needs its own line.
void reset_engine_settings() {
  std::lock_guard<std::mutex> g(settings_lock);
  settings = engine_settings();
  html::set_inet_connect_timeout(settings.connection_timeout_ms);
  html::set_inet_unknown_ca_handling(settings.unknown_ca);
  gool::set_resolution_option_flag(false);
  html::set_max_response_size_mib(0);
  mswin::set_uses_platform_themes(true);
  qjs::set_sys_module_for_network_documents(false);
  html::set_ui_automation_enabled(false);
}

// Both values are read at the moment of the call, so the map does not follow later changes until
// it is published again.
void publish_platform_media_vars() {
  tool::value vars = tool::value::make_map();
  vars.set_prop("graphics-layer", tool::value(int32_t(mswin::graphics_layer())));
  vars.set_prop("uses-platform-themes", tool::value(mswin::uses_platform_themes()));
  html::set_global_media_vars(vars);
}

}  // namespace halvir
