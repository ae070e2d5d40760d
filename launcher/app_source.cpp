/*
 * Serves the application's files to the engine from an archive kept in memory: once open has taken
 * the bytes, start_url picks the document to begin with and callback answers load requests under
 * the application prefix, both by way of find.
 */
#include "app_source.h"

#include "start_files.h"

namespace halrun {

app_source::~app_source() {
  if (archive_) api_->close_archive(archive_);
}

bool app_source::open(std::vector<uint8_t> bytes) {
  // The old archive was opened over the buffer in bytes_, so it is closed before that buffer is
  // replaced.
  if (archive_) api_->close_archive(archive_);
  bytes_ = std::move(bytes);
  archive_ = bytes_.empty() ? nullptr : api_->open_archive(bytes_.data(), uint32_t(bytes_.size()));
  return archive_ != nullptr;
}

bool app_source::find(const std::u16string& path, const uint8_t*& bytes, uint32_t& size) const {
  return archive_ && api_->get_archive_item(archive_, path.c_str(), &bytes, &size) != 0;
}

std::u16string app_source::start_url() const {
  // The start documents of a folder, less the archive: an archive inside the archive is not run.
  for (const char* name : START_FILES) {
    std::u16string path(name, name + std::char_traits<char>::length(name));
    if (path.ends_with(u".zip")) continue;
    const uint8_t* bytes;
    uint32_t size;
    if (find(path, bytes, size)) return APP_URL_PREFIX + path;
  }
  return std::u16string();
}

unsigned app_source::callback(halvir_notification* note, void* param) {
  auto* self = static_cast<app_source*>(param);
  // The code is checked before the cast below, since only a load notification has the larger
  // structure.
  if (!note || !self || note->code != HALVIR_LOAD_DATA) return HALVIR_LOAD_OK;
  auto* load = reinterpret_cast<halvir_load_data*>(note);
  std::u16string_view url = load->url ? std::u16string_view(load->url) : std::u16string_view();
  std::u16string_view prefix(APP_URL_PREFIX);
  if (!url.starts_with(prefix)) return HALVIR_LOAD_OK;
  std::u16string path(url.substr(prefix.size()));
  // A query or fragment is not part of the file's name.
  size_t cut = path.find_first_of(u"?#");
  if (cut != std::u16string::npos) path.resize(cut);
  const uint8_t* bytes;
  uint32_t size;
  if (self->find(path, bytes, size)) {
    load->data = bytes;
    load->data_size = size;
  }
  return HALVIR_LOAD_OK;
}

}  // namespace halrun
