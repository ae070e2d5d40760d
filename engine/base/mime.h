// MIME types of file extensions, and "data:" URLs.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"
#include "base/string.h"

namespace tool {

// The MIME type of an extension without its dot, compared with case ("JPG" is not "jpg"); empty
// when unknown.
chars mime_type_of_extension(chars extension);
// The type of the text after the last '.' of a file name or path; empty without one.
string mime_type_of(chars file_name);
string mime_type_of(wchars file_name);

// "data:[type][;parameters],data": the type and the data's bytes, Base64-decoded when the
// parameters hold "base64", else percent-decoded as they are (binary included). False when the
// text is not a data URL, has no ',' or holds invalid Base64. A ',' at the very end succeeds and
// writes nothing.
bool parse_data_url(chars text, string& mime_type, array<uint8_t>& data);
inline bool decode_data_url(chars text, string& mime_type, array<uint8_t>& data) {
  return parse_data_url(text, mime_type, data);
}

}  // namespace tool
