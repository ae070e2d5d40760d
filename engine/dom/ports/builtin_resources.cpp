/*
 * Publishes the installed supplier through an atomic pointer; the release store pairs with the
 * acquire load, so readers see it fully built.
 */
#include "dom/ports/builtin_resources.h"
#include <atomic>

namespace html {

namespace {
std::atomic<builtin_resource_source*> installed{nullptr};
}

void install_builtin_resources(builtin_resource_source* source) {
  installed.store(source, std::memory_order_release);
}

tool::bytes builtin_resource(tool::wchars path) {
  builtin_resource_source* s = installed.load(std::memory_order_acquire);
  return s ? s->resource(path) : tool::bytes();
}

}  // namespace html
