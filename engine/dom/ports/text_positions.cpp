/*
 * Keeps the single installed text position service in a file-local pointer, null until one is
 * installed.
 */
#include "dom/ports/text_positions.h"

namespace html {

namespace {
text_position_services* positions = nullptr;
}

void install_text_position_services(text_position_services* s) { positions = s; }
text_position_services* installed_text_position_services() { return positions; }

}  // namespace html
