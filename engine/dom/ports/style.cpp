/*
 * Keeps one process-wide pointer to the style services, not owned here, and the fallbacks used
 * without them.
 */
#include "dom/ports/style.h"
#include "dom/element.h"

namespace html {

namespace {
style_services* installed_style = nullptr;
}

void install_style_services(style_services* s) { installed_style = s; }
style_services* installed_style_services() { return installed_style; }
css_content::css_content() = default;
css_content::~css_content() = default;

style_port* style_services::apply_runtime_styles(element* el, view*, element*, bool) {
  return el ? el->computed_style.ptr() : nullptr;
}

// Null before installation, so is_null_style(nullptr) is true then.
style_port* null_style() { return installed_style ? installed_style->null_style() : nullptr; }

}  // namespace html
