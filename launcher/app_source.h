// The application's own files when they travel in an archive: answers the engine's requests for
// "this://app/..." from it, through the host callback of the engine's public API.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "api/halvir.h"

namespace halrun {

inline constexpr const char16_t APP_URL_PREFIX[] = u"this://app/";

class app_source {
 public:
  explicit app_source(const halvir_host_api* api) : api_(api) {}
  ~app_source();
  app_source(const app_source&) = delete;
  app_source& operator=(const app_source&) = delete;

  // Takes the archive bytes (kept here while the source lives); false when they are no archive
  // with items.
  bool open(std::vector<uint8_t> bytes);
  // The first start document the archive holds, as a "this://app/" URL; empty when none.
  std::u16string start_url() const;
  // The bytes of a path inside the archive; false when there is none.
  bool find(const std::u16string& path, const uint8_t*& bytes, uint32_t& size) const;

  // The host callback: hand it `this` as its parameter.
  static unsigned callback(halvir_notification* note, void* param);

 private:
  const halvir_host_api* api_;
  std::vector<uint8_t> bytes_;
  HARCHIVE archive_ = nullptr;
};

}  // namespace halrun
