// The DirectWrite factory: the system collection, custom collections read through the engine's
// loaders, and the text analyzer.
#include <algorithm>
#include <vector>

#include "sys/dwrite/color_glyphs.h"
#include "sys/dwrite/font_store.h"
#include "sys/dwrite/text_analyzer.h"
#include "sys/fail.h"

namespace sys::dwrite {

namespace {

class font_file final : public com_object<IDWriteFontFile> {
  std::vector<uint8_t> key_;
  com_ptr<IDWriteFontFileLoader> loader_;

 public:
  font_file(const void* key, UINT32 size, IDWriteFontFileLoader* loader)
      : key_(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(key) + size), loader_(loader) {}
  bool answers(REFIID) const override { return false; }
  HRESULT WINAPI GetReferenceKey(const void** key, UINT32* size) override {
    if (!key || !size) return E_INVALIDARG;
    *key = key_.data();
    *size = UINT32(key_.size());
    return S_OK;
  }
  HRESULT WINAPI GetLoader(IDWriteFontFileLoader** out) override {
    if (!out) return E_INVALIDARG;
    *out = loader_.get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
};

// The bytes of one font file, read whole through its loader's stream.
HRESULT read_file(IDWriteFontFile* file, bytes_ptr& out) {
  com_ptr<IDWriteFontFileLoader> loader;
  const void* key = nullptr;
  UINT32 key_size = 0;
  HRESULT hr = file->GetLoader(loader.put());
  if (SUCCEEDED(hr)) hr = file->GetReferenceKey(&key, &key_size);
  if (FAILED(hr) || !loader) return FAILED(hr) ? hr : E_FAIL;
  com_ptr<IDWriteFontFileStream> stream;
  hr = loader->CreateStreamFromKey(key, key_size, stream.put());
  if (FAILED(hr) || !stream) return FAILED(hr) ? hr : E_FAIL;
  UINT64 size = 0;
  hr = stream->GetFileSize(&size);
  if (FAILED(hr)) return hr;
  if (size == 0 || size > (UINT64(1) << 31)) return DWRITE_E_FILEFORMAT;
  const void* start = nullptr;
  void* context = nullptr;
  hr = stream->ReadFileFragment(&start, 0, size, &context);
  if (FAILED(hr) || !start) return FAILED(hr) ? hr : E_FAIL;
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(start),
                                                      static_cast<const uint8_t*>(start) + size);
  stream->ReleaseFileFragment(context);
  out = std::move(bytes);
  return S_OK;
}

class factory final : public com_object<IDWriteFactory4> {
  std::mutex lock_;
  std::vector<IDWriteFontCollectionLoader*> collection_loaders_;  // each holds one reference
  std::vector<IDWriteFontFileLoader*> file_loaders_;

  template <typename T>
  static HRESULT register_in(std::vector<T*>& list, T* loader) {
    if (!loader) return E_INVALIDARG;
    if (std::find(list.begin(), list.end(), loader) != list.end())
      return HRESULT_FROM_WIN32(183);  // already exists
    loader->AddRef();
    list.push_back(loader);
    return S_OK;
  }
  template <typename T>
  static HRESULT unregister_in(std::vector<T*>& list, T* loader) {
    auto it = std::find(list.begin(), list.end(), loader);
    if (!loader || it == list.end()) return E_INVALIDARG;
    list.erase(it);
    loader->Release();
    return S_OK;
  }

 public:
  ~factory() override {
    for (auto* l : collection_loaders_) l->Release();
    for (auto* l : file_loaders_) l->Release();
  }
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFactory || iid == IID_IDWriteFactory4; }

  HRESULT WINAPI GetSystemFontCollection(IDWriteFontCollection** out, BOOL) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (sys::injected_failure("GetSystemFontCollection")) return E_FAIL;
    collection_ptr data = system_collection();
    if (!data) return E_FAIL;
    *out = make_collection(std::move(data));
    return S_OK;
  }

  HRESULT WINAPI CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key,
                                            UINT32 key_size, IDWriteFontCollection** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (std::find(collection_loaders_.begin(), collection_loaders_.end(), loader) == collection_loaders_.end())
        return E_INVALIDARG;
    }
    com_ptr<IDWriteFontFileEnumerator> files;
    HRESULT hr = loader->CreateEnumeratorFromKey(this, key, key_size, files.put());
    if (FAILED(hr) || !files) return FAILED(hr) ? hr : E_FAIL;
    auto data = std::make_shared<collection_data>();
    for (;;) {
      BOOL has = FALSE;
      hr = files->MoveNext(&has);
      if (FAILED(hr)) return hr;
      if (!has) break;
      com_ptr<IDWriteFontFile> file;
      hr = files->GetCurrentFontFile(file.put());
      if (FAILED(hr) || !file) return FAILED(hr) ? hr : E_FAIL;
      bytes_ptr bytes;
      hr = read_file(file.get(), bytes);
      if (FAILED(hr)) return hr;
      // A file FreeType cannot read adds no fonts, as DirectWrite skips unsupported files.
      if (collection_ptr fonts = memory_collection(bytes))
        for (font_entry& f : fonts->fonts) {
          std::string family;
          for (const family_entry& fam : fonts->families)
            if (std::find(fam.fonts.begin(), fam.fonts.end(), int(&f - fonts->fonts.data())) != fam.fonts.end())
              family = fam.name;
          font_entry moved = f;
          f.charset = nullptr;
          data->add(std::move(moved), {family});
        }
    }
    *out = make_collection(std::move(data));
    return S_OK;
  }

  HRESULT WINAPI RegisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    std::lock_guard<std::mutex> g(lock_);
    return register_in(collection_loaders_, loader);
  }
  HRESULT WINAPI UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    std::lock_guard<std::mutex> g(lock_);
    return unregister_in(collection_loaders_, loader);
  }
  HRESULT WINAPI RegisterFontFileLoader(IDWriteFontFileLoader* loader) override {
    std::lock_guard<std::mutex> g(lock_);
    return register_in(file_loaders_, loader);
  }
  HRESULT WINAPI UnregisterFontFileLoader(IDWriteFontFileLoader* loader) override {
    std::lock_guard<std::mutex> g(lock_);
    return unregister_in(file_loaders_, loader);
  }
  HRESULT WINAPI CreateCustomFontFileReference(const void* key, UINT32 key_size,
                                               IDWriteFontFileLoader* loader, IDWriteFontFile** out) override {
    if (!out || (key_size && !key)) return E_INVALIDARG;
    *out = nullptr;
    std::lock_guard<std::mutex> g(lock_);
    if (std::find(file_loaders_.begin(), file_loaders_.end(), loader) == file_loaders_.end())
      return E_INVALIDARG;
    *out = new font_file(key, key_size, loader);
    return S_OK;
  }
  HRESULT WINAPI CreateTextAnalyzer(IDWriteTextAnalyzer** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (sys::injected_failure("CreateTextAnalyzer")) return E_FAIL;
    *out = make_text_analyzer();
    return S_OK;
  }
  // Device-independent: the transform changes no glyph's kind or colour.
  HRESULT WINAPI TranslateColorGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                        const DWRITE_GLYPH_RUN_DESCRIPTION*, DWRITE_GLYPH_IMAGE_FORMATS desired,
                                        DWRITE_MEASURING_MODE mode, const DWRITE_MATRIX*, UINT32 palette,
                                        IDWriteColorGlyphRunEnumerator1** out) override {
    return translate_color_glyph_run(origin, run, desired, mode, palette, out);
  }
};

}  // namespace

}  // namespace sys::dwrite

HRESULT WINAPI DWriteCreateFactory(DWRITE_FACTORY_TYPE, REFIID iid, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (sys::injected_failure("DWriteCreateFactory")) return E_FAIL;
  if (!(iid == IID_IDWriteFactory || iid == IID_IDWriteFactory4 || iid == IID_IUnknown)) return E_NOINTERFACE;
  *out = new sys::dwrite::factory();
  return S_OK;
}
