// URLs of scripts and modules: paths normalised, relative names resolved against the calling
// document or module.
#pragma once
#include "base/string.h"

namespace qjs {

// Splits at "/", drops "." segments, lets ".." remove the segment before it (kept when there is
// none), keeps empty segments, joins with "/".
tool::ustring normalize_path(tool::wchars path);

// The form a script URL is loaded by, relative to the document's URL: empty for "data:" URLs, the
// path of file URLs normalised.
tool::string resolve_script_url(tool::chars document_url, tool::chars url);

// A module name as the loader keys it: built-in names ("@env") as they are, others resolved
// against the importing module's name.
tool::string resolve_module_name(tool::chars base, tool::chars name);

}  // namespace qjs
