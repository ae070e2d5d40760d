#include "dom/ports/layout_services.h"

namespace html {

namespace {
layout_services* services = nullptr;
}

void install_layout_services(layout_services* s) { services = s; }
layout_services* installed_layout_services() { return services; }

}  // namespace html
