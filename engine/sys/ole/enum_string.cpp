/*
 * Enumerates a private copy of a string list. Next gives the caller a separate task-memory copy of
 * each string, so the results outlive the enumerator; a clone copies the list and the position,
 * then moves on independently.
 */
#include "sys/ole/enum_string.h"

#include <cstring>
#include <string>
#include <vector>

#include "sys/ole/com_object.h"
#include "sys/ole/task_memory.h"

namespace sys {

namespace {

class enum_string : public com_single<IEnumString, IID_IEnumString> {
 public:
  explicit enum_string(std::vector<std::u16string> items) : items_(std::move(items)) {}

  HRESULT WINAPI Next(ULONG count, LPOLESTR* strings, ULONG* fetched) override {
    // A null `fetched` is accepted for at most one string, where the return value alone tells
    // whether it was given.
    if (!strings || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) {
      const std::u16string& s = items_[pos_];
      auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
      if (!copy) {
        // Frees the copies already made in this call, so a failure leaves the caller nothing to
        // free.
        for (ULONG i = 0; i < n; ++i) CoTaskMemFree(strings[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      std::memcpy(copy, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
      strings[n] = copy;
    }
    if (fetched) *fetched = n;
    // With two strings left, Next(5) stores two and returns S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Skip(ULONG count) override {
    size_t left = items_.size() - pos_;
    pos_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT WINAPI Clone(IEnumString** copy) override {
    if (!copy) return E_POINTER;
    auto* e = new enum_string(items_);
    e->pos_ = pos_;
    *copy = e;
    return S_OK;
  }

 private:
  std::vector<std::u16string> items_;
  size_t pos_ = 0;
};

}  // namespace

IEnumString* make_enum_string(const char16_t* const* strings, size_t count) {
  std::vector<std::u16string> items;
  // Each entry must be a non-null, terminated string, since its length is found by scanning.
  for (size_t i = 0; i < count; ++i) items.emplace_back(strings[i]);
  return new enum_string(std::move(items));
}

}  // namespace sys
