// Registering fonts from memory and the loaders DirectWrite reads them through.
#include "backends/direct2d/memory_fonts.h"

#include <cstdlib>
#include <utility>

namespace d2d {

// The enumerator stores the key pointer as given and does not copy the bytes behind it, so the key
// must stay readable for as long as the enumerator is moved.
HRESULT ResourceFontCollectionLoader::CreateEnumeratorFromKey(IDWriteFactory*, const void* key, UINT32 key_size,
                                                              IDWriteFontFileEnumerator** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) ResourceFontFileEnumerator(app_, key, key_size);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Every collection holds exactly one file: the one its key names.
HRESULT ResourceFontFileEnumerator::MoveNext(BOOL* has_current) {
  if (!has_current) return E_INVALIDARG;
  // The previous file goes first, so after the end or a failure GetCurrentFontFile answers E_FAIL
  // instead of a stale file.
  current_.reset();
  *has_current = FALSE;
  // The end of the enumeration is a success with has_current at FALSE, not an error code.
  if (used_) return S_OK;
  // Set before the file is created, so a failed attempt is not repeated by the next call.
  used_ = true;
  // The collection's key is handed on unchanged as the file's key; that is how the index reaches
  // CreateStreamFromKey on file_loader_.
  HRESULT hr = app_.factory_->CreateCustomFontFileReference(key_, key_size_, app_.file_loader_, current_.put());
  *has_current = SUCCEEDED(hr) && current_;
  return hr;
}

HRESULT ResourceFontFileEnumerator::GetCurrentFontFile(IDWriteFontFile** file) {
  if (!file) return E_INVALIDARG;
  *file = current_.get();
  // There is no current file before the first MoveNext, nor after one that reported FALSE.
  // Otherwise the caller receives its own reference and has to release it.
  if (!*file) return E_FAIL;
  (*file)->AddRef();
  return S_OK;
}

HRESULT ResourceFontFileLoader::CreateStreamFromKey(const void* key, UINT32 key_size,
                                                    IDWriteFontFileStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (key_size != 4 || !key) return E_INVALIDARG;
  uint32_t index;
  // Copied bytewise because the key arrives as an untyped pointer with no promise of alignment.
  std::memcpy(&index, key, 4);
  // The comparison is unsigned: with three files, keys 0 to 2 pass and 3 or 0xFFFFFFFF is refused.
  // Once release_memory_fonts has emptied the list, every key is refused.
  if (index >= uint32_t(app_.font_files_.length()) || !app_.font_files_[int(index)]) return E_INVALIDARG;
  *out = new (std::nothrow) ResourceFontFileStream(app_.font_files_[int(index)]->data);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Hands out a pointer straight into the shared bytes without copying, so there is nothing for
// ReleaseFileFragment to free and the context stays null.
HRESULT ResourceFontFileStream::ReadFileFragment(const void** start, UINT64 offset, UINT64 size,
                                                 void** context) {
  if (!start || !context) return E_INVALIDARG;
  *context = nullptr;
  UINT64 length = UINT64(data_.length());
  // The size is compared with what remains after the offset, so a huge size cannot wrap around as
  // offset + size could. With 100 bytes, offset 90 and size 20 fail because 20 > 10, while offset
  // 100 with size 0 passes.
  if (offset > length || size > length - offset) {
    *start = nullptr;
    return E_FAIL;
  }
  *start = std::as_const(data_).head() + offset;
  return S_OK;
}

HRESULT ResourceFontFileStream::GetFileSize(UINT64* size) {
  if (!size) return E_INVALIDARG;
  *size = UINT64(data_.length());
  return S_OK;
}

HRESULT ResourceFontFileStream::GetLastWriteTime(UINT64* time) {
  if (time) *time = 0;
  // Bytes in memory carry no modification time, so the time is zeroed and reported as not
  // available.
  return E_NOTIMPL;
}

// A face is identified by family, weight and italic. Adding one that already has a collection
// answers true and keeps the old bytes; the new data is ignored. When the collection cannot be
// made, the family entry stays behind without the face, which is why find_memory_face also checks
// for an empty list.
bool application::add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  tool::handle<memory_font_family>& fam = memory_families_.get_or_add(family);
  if (!fam) fam = new memory_font_family();
  for (const memory_font_family::face& f : fam->faces)
    if (f.weight == weight && f.italic == italic && f.collection) return true;
  memory_font_family::face face;
  face.weight = weight;
  face.italic = italic;
  face.data = tool::array<uint8_t>(data);
  if (!create_memory_font_collection(face)) return false;
  fam->faces.push(face);
  // Results cached earlier were worked out without this face.
  fallback_cache_.clear();
  return true;
}

bool application::create_memory_font_collection(memory_font_family::face& face) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // A status of 1 means registration has not been tried. Any other value is the result of the one
  // attempt, so a failure is remembered and later calls stop at the check below until
  // release_memory_fonts sets 1 again.
  if (loader_status_ == 1) {
    if (!factory_) {
      loader_status_ = E_FAIL;
    } else {
      collection_loader_ = new (std::nothrow) ResourceFontCollectionLoader(*this);
      file_loader_ = new (std::nothrow) ResourceFontFileLoader(*this);
      if (!collection_loader_ || !file_loader_) {
        loader_status_ = E_FAIL;
      } else {
        loader_status_ = factory_->RegisterFontFileLoader(file_loader_);
        if (SUCCEEDED(loader_status_))
          loader_status_ = factory_->RegisterFontCollectionLoader(collection_loader_);
      }
    }
  }
  if (FAILED(loader_status_)) return false;
  tool::handle<custom_font_data> file(new custom_font_data());
  file->data.share(face.data);
  int index = font_files_.push(file);
  if (index < 0) return false;
  // The position in font_files_ is the whole key, so entries must not be moved or removed while a
  // collection may still ask for its file.
  uint32_t key = uint32_t(index);
  sys::com_ptr<IDWriteFontCollection> collection;
  if (FAILED(factory_->CreateCustomFontCollection(collection_loader_, &key, 4, collection.put())) || !collection)
    return false;
  // Bytes that hold no font the platform can read make an empty collection: nothing to register.
  if (collection->GetFontFamilyCount() == 0) return false;
  face.collection = collection;
  return true;
}

// Answers the closest face of the family, or null if the family has none. The pointer leads into
// the family's own array, so do not keep it across a later add or release.
gool::application_fonts::memory_font_family::face* application::find_memory_face(const tool::ustring& family,
                                                                                 int32_t weight, bool italic) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  tool::handle<memory_font_family> fam;
  if (!memory_families_.find(family, fam) || !fam || fam->faces.is_empty()) return nullptr;
  memory_font_family::face* best = nullptr;
  long best_score = 0;
  for (memory_font_family::face& f : fam->faces) {
    // A wrong slant costs 10000, which outweighs ordinary weight differences. Asking for upright
    // 400, an upright 700 scores 300 and an italic 400 scores 10000, so the upright face wins. On
    // equal scores the earlier face stays.
    long score = long(std::abs(int(italic) - int(f.italic))) * 10000 + std::abs(weight - f.weight);
    if (!best || score < best_score) {
      best = &f;
      best_score = score;
    }
  }
  return best;
}

void application::release_memory_fonts() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  font_files_.clear();
  if (factory_) {
    // DirectWrite must let go of both loaders before the application drops its own references to
    // them.
    if (collection_loader_) factory_->UnregisterFontCollectionLoader(collection_loader_);
    if (file_loader_) factory_->UnregisterFontFileLoader(file_loader_);
  }
  if (collection_loader_) collection_loader_->Release();
  if (file_loader_) file_loader_->Release();
  collection_loader_ = nullptr;
  file_loader_ = nullptr;
  // Back to the untried state, so the next add_memory_font creates and registers new loaders.
  loader_status_ = 1;
  memory_families_.clear();
}

// The loaders refer to the application by plain reference, so they are unregistered here while its
// members still exist.
application::~application() {
  release_memory_fonts();
  drop_fonts();
}

}  // namespace d2d
