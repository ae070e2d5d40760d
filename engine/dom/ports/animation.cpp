/*
 * Keeps a plain pointer to the animation services, null until installed and replaced without
 * deleting.
 */
#include "dom/ports/animation.h"

namespace html {

namespace {
animation_services* installed_animation = nullptr;
}

void install_animation_services(animation_services* s) { installed_animation = s; }
animation_services* installed_animation_services() { return installed_animation; }

}  // namespace html
