// Makes a resource archive ("Hvr", the format resource_archive reads) from the files of a folder:
// paths relative to the folder, joined with "/" and lower-cased; items in path order, each stored
// as one LZF block when that is smaller; the tree built from the median path outwards so that it
// stays shallow. Used by the build (the built-in archive) and by the launcher's assembler.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace html {

// Files given by path (relative, "/"-separated) and content.
using named_files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The folder's files and the extra ones. False when the folder cannot be read or the archive would
// hold 65,535 items or more.
bool pack_resource_folder(const std::string& folder, std::vector<uint8_t>& out, const named_files& extra = {});

}  // namespace html
