// The system accent colour for the graphics core's system-colour resolver: the colour the desktop
// window manager reports, made opaque and cached until the next environment change; every other
// system colour comes from the standard resolver.
#pragma once

#include <cstdint>

#include "graphics/color.h"

namespace mswin {

inline constexpr uint32_t ACCENT_COLOR_ID = 0xFF000026;

gool::argb accent_color_resolver(uint32_t id_word);
// Installs the resolver when the desktop window manager reports colours; false otherwise (the
// resolver stays as it was).
bool install_accent_color_resolver();
// Forgets the cached accent colour (settings or colourisation changed).
void reset_accent_color();

}  // namespace mswin
