// HTML character references.
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {

// The code point of the text between '&' and ';': a name (exact case) of HTML 4.01 or "apos",
// "epsi", "phiv", "hyphen"; "#65" or "#x41" (128 to 159 read as Windows-1252). 0 when unknown or
// when the number does not take the whole text; '?' for texts shorter than 2 characters.
uint32_t html_character_reference(wchars name);
uint32_t html_character_reference(chars name);

}  // namespace tool
