// The engine-wide settings a host changes through the public set-option call, with their defaults
// and the values each accepts. Settings that lower floors already keep (graphics layer, platform
// themes, the device-independent-pixels flag, the response size cap) are handed to their owners; the rest live here.
#pragma once
#include <cstdint>

namespace halvir {

struct engine_settings {
  uint32_t connection_timeout_ms = 10000;
  uint32_t unknown_ca = 1;
  bool ui_automation = false;
  bool debug_mode = false;  // what new windows without their own debug flag take
};

// A snapshot of the current settings.
engine_settings current_engine_settings();

// Sets an engine-wide option; false for an unknown id or a value outside the option's range.
bool set_engine_option(uint32_t option, uintptr_t value);

// Back to the defaults (tests).
void reset_engine_settings();

// Hands the platform's settings that style sheets can test ("graphics-layer",
// "uses-platform-themes") to the process-wide media variables.
void publish_platform_media_vars();

}  // namespace halvir
