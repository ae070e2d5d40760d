// A document read from a file for the developer tools, as the engine styles it: the built-in
// archive and the cascade installed, the markup parsed, its STYLE and LINK sheets read (imports
// and links from the file system) and every element given its computed style.
#pragma once
#include <cstdint>
#include <vector>
#include "dom/document.h"

namespace html {
class request;
}

namespace styled_document {

// The host loader of the tools: "file://" URLs and plain paths from the file system.
bool load_file(html::request* rq);

tool::handle<html::document> load(const std::vector<uint8_t>& data, const char* file);

}  // namespace styled_document
