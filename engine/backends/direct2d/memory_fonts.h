// Fonts registered from memory (style-sheet @font-face data): every registered face becomes its own
// DirectWrite custom collection, read through these loaders from the bytes the application keeps.
// DirectWrite asks for a file by a 4-byte key: the index of its custom_font_data in the
// application's `font_files`.
#pragma once

#include "backends/direct2d/application.h"
#include "sys/ole/unknown.h"

namespace d2d {

class custom_font_data : public tool::resource {
 public:
  tool::array<uint8_t> data;
};

class ResourceFontCollectionLoader final : public sys::com_object<IDWriteFontCollectionLoader> {
  application& app_;

 public:
  explicit ResourceFontCollectionLoader(application& app) : app_(app) {}
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFontCollectionLoader; }
  HRESULT WINAPI CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 key_size,
                                         IDWriteFontFileEnumerator** out) override;
};

class ResourceFontFileEnumerator final : public sys::com_object<IDWriteFontFileEnumerator> {
  application& app_;
  sys::com_ptr<IDWriteFontFile> current_;
  const void* key_;
  UINT32 key_size_;
  bool used_ = false;

 public:
  ResourceFontFileEnumerator(application& app, const void* key, UINT32 size)
      : app_(app), key_(key), key_size_(size) {}
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFontFileEnumerator; }
  HRESULT WINAPI MoveNext(BOOL* has_current) override;
  HRESULT WINAPI GetCurrentFontFile(IDWriteFontFile** file) override;
};

class ResourceFontFileLoader final : public sys::com_object<IDWriteFontFileLoader> {
  application& app_;

 public:
  explicit ResourceFontFileLoader(application& app) : app_(app) {}
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFontFileLoader; }
  HRESULT WINAPI CreateStreamFromKey(const void* key, UINT32 key_size, IDWriteFontFileStream** out) override;
};

class ResourceFontFileStream final : public sys::com_object<IDWriteFontFileStream> {
  tool::array<uint8_t> data_;  // shares the bytes of one custom_font_data

 public:
  explicit ResourceFontFileStream(const tool::array<uint8_t>& data) { data_.share(data); }
  bool answers(REFIID iid) const override { return iid == IID_IDWriteFontFileStream; }
  HRESULT WINAPI ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) override;
  void WINAPI ReleaseFileFragment(void*) override {}
  HRESULT WINAPI GetFileSize(UINT64* size) override;
  HRESULT WINAPI GetLastWriteTime(UINT64* time) override;
};

}  // namespace d2d
