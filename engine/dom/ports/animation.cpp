#include "dom/ports/animation.h"

namespace html {

namespace {
animation_services* services = nullptr;
}

void install_animation_services(animation_services* s) { services = s; }
animation_services* installed_animation_services() { return services; }

}  // namespace html
