/*
 * Passes the request on to the resource packer, which takes the output before the extra files, and
 * returns its result unchanged.
 */
#include "api/app_archive.h"

#include "net/packer/resource_archive_packer.h"

namespace halvir {

bool pack_application_folder(const std::string& folder,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra,
                             std::vector<uint8_t>& out) {
  return html::pack_resource_folder(folder, out, extra);
}

}  // namespace halvir
