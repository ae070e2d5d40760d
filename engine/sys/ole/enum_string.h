// IEnumString: a list of strings handed out one by one; each string is allocated with
// CoTaskMemAlloc and freed by the receiver.
#pragma once

#include "sys/ole/com.h"

// {00000101-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumString = {
    0x00000101, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IEnumString : IUnknown {
  // S_OK when `count` strings were given, S_FALSE when fewer were left.
  virtual HRESULT WINAPI Next(ULONG count, LPOLESTR* strings, ULONG* fetched) = 0;
  virtual HRESULT WINAPI Skip(ULONG count) = 0;
  virtual HRESULT WINAPI Reset() = 0;
  virtual HRESULT WINAPI Clone(IEnumString** copy) = 0;
};

namespace sys {
// A new enumeration over `count` strings (copied), with one reference.
IEnumString* make_enum_string(const char16_t* const* strings, size_t count);
}  // namespace sys
