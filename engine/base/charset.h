// Charset names as Windows code pages; text in a charset decodes with
// ustring::from_charset (declared with the string class).
#pragma once
#include "base/slice.h"
#include "sys/wintypes.h"

namespace tool {

// The code page of a charset name, compared in lower case ("UTF-8" is 65001); 0 when unknown.
// Note "iso-8859-1" and "us-ascii" give 1252, "oem" gives 1 and "system" 0.
UINT charset_code_page(chars name);

}  // namespace tool
