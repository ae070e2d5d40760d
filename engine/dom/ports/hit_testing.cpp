/*
 * Holds the installed hit tester in a plain, non-owning pointer.
 */
#include "dom/ports/hit_testing.h"

namespace html {

namespace {
hit_testing* hits = nullptr;
}

void install_hit_testing(hit_testing* h) { hits = h; }
hit_testing* installed_hit_testing() { return hits; }

}  // namespace html
