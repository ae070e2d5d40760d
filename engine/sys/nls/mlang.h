// The MLang service's locale lookups (IMultiLanguage): RFC 1766 names to locale identifiers and
// back, for callers that cannot count on LocaleNameToLCID. Only these two methods are offered.
#pragma once

#include "sys/ole/bstr.h"
#include "sys/ole/com.h"

// {275C23E2-3747-11D0-9FEA-00AA003F8646}
inline constexpr CLSID CLSID_CMultiLanguage = {
    0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};
// {275C23E1-3747-11D0-9FEA-00AA003F8646}
inline constexpr IID IID_IMultiLanguage = {
    0x275C23E1, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};

struct IMultiLanguage : IUnknown {
  // The name in a new BSTR the caller frees; E_INVALIDARG for an unknown identifier.
  virtual HRESULT WINAPI GetRfc1766FromLcid(LCID locale, BSTR* name) = 0;
  // S_OK for a known name, S_FALSE when only its language is known (the language's identifier),
  // E_FAIL when neither is.
  virtual HRESULT WINAPI GetLcidFromRfc1766(LCID* locale, BSTR name) = 0;
};

namespace sys::nls {
HRESULT create_multi_language(REFIID iid, void** object);
}
