/*
 * Keeps one process-wide pointer to the style resources, null until one is installed.
 */
#include "dom/ports/style_resources.h"

namespace html {

namespace {
style_resources* resources = nullptr;
}

void install_style_resources(style_resources* r) { resources = r; }
style_resources* installed_style_resources() { return resources; }

}  // namespace html
