/*
 * Keeps one process-wide hook pointer, null until installed, which is stored and read atomically.
 */
#include "view/ports/script_hook.h"
#include <atomic>

namespace html {

namespace {
std::atomic<script_hook*> installed{nullptr};
}

void install_script_hook(script_hook* hook) { installed.store(hook); }

script_hook* installed_script_hook() { return installed.load(); }

}  // namespace html
