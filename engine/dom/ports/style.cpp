#include "dom/ports/style.h"
#include "dom/element.h"

namespace html {

namespace {
style_services* services = nullptr;
}

void install_style_services(style_services* s) { services = s; }
style_services* installed_style_services() { return services; }
css_content::css_content() = default;
css_content::~css_content() = default;

style_port* style_services::apply_runtime_styles(element* el, view*, element*, bool) {
  return el ? el->computed_style.ptr() : nullptr;
}

style_port* null_style() { return services ? services->null_style() : nullptr; }

}  // namespace html
