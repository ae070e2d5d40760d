#include "dom/style.h"

namespace html {

namespace {
style_services* services = nullptr;
}

void install_style_services(style_services* s) { services = s; }
style_services* installed_style_services() { return services; }
style* null_style() { return services ? services->null_style() : nullptr; }

}  // namespace html
