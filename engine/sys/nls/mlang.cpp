/*
 * Offers lookups between locale identifiers and RFC 1766 names as a COM object, built on
 * LCIDToLocaleName and LocaleNameToLCID.
 */
#include "sys/nls/mlang.h"

#include <string>

#include "sys/nls/locale.h"
#include "sys/ole/com_object.h"

namespace sys::nls {

namespace {

class multi_language : public com_single<IMultiLanguage, IID_IMultiLanguage> {
 public:
  HRESULT WINAPI GetRfc1766FromLcid(LCID locale, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    char16_t buf[LOCALE_NAME_MAX_LENGTH];
    if (!LCIDToLocaleName(locale, buf, LOCALE_NAME_MAX_LENGTH, 0)) return E_INVALIDARG;
    *name = SysAllocString(buf);
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT WINAPI GetLcidFromRfc1766(LCID* locale, BSTR name) override {
    if (!locale || !name) return E_INVALIDARG;
    *locale = 0;
    // The length comes from the BSTR itself, so an empty name is caught by the next test.
    std::u16string tag(name, SysStringLen(name));
    if (tag.empty()) return E_FAIL;
    if (LCID lcid = LocaleNameToLCID(tag.c_str(), 0); lcid && lcid != LOCALE_CUSTOM_UNSPECIFIED) {
      *locale = lcid;
      return S_OK;
    }
    // Falls back to the part before the first hyphen or underscore, so "en-XX" is tried as "en".
    // S_FALSE tells the caller that the region was lost. A tag without a separator is not tried
    // again.
    std::u16string language = tag.substr(0, tag.find_first_of(u"-_"));
    if (language.size() < tag.size())
      if (LCID lcid = LocaleNameToLCID(language.c_str(), 0); lcid && lcid != LOCALE_CUSTOM_UNSPECIFIED) {
        *locale = lcid;
        return S_FALSE;
      }
    return E_FAIL;
  }
};

}  // namespace

HRESULT create_multi_language(REFIID iid, void** object) { return hand_out(new multi_language, iid, object); }

}  // namespace sys::nls
