// What the launcher asks of the engine besides the host table: packing an application folder
// into the resource archive that an assembled executable carries.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace halvir {

// The folder's files plus the extra ones (relative "/" paths and contents). False when the folder
// cannot be read or the archive would be too large.
bool pack_application_folder(const std::string& folder,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra,
                             std::vector<uint8_t>& out);

}  // namespace halvir
