// The request table of the public API: what a host reads of a resource request and how it
// completes one it answered later.
#pragma once
#include "api/halvir.h"

namespace halvir {

const halvir_request_api* request_table();

}  // namespace halvir
