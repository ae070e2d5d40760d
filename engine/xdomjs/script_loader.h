// The loading of script and module bytes through the engine's requests, for hosts to answer
// script_host::load_script with: the view's sources when there is a view, else built-in "halvir:"
// resources and the host's load callback.
#pragma once
#include "base/array.h"
#include "base/string.h"

namespace html {
class view;
}

namespace qjs {

// Waits for the data at most html::SYNC_LOAD_TIMEOUT_MS; false when nothing answered.
bool load_script_by_request(html::view* v, const tool::string& url, tool::array<uint8_t>& data);

}  // namespace qjs
