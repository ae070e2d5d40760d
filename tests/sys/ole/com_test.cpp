/*
 * Exercises the small COM layer: creating a class by identifier, reference counts, BSTR strings,
 * the language-name mapper and a string enumerator. Objects come from CoCreateInstance or a maker
 * function and are given back with Release. Strings handed out belong to the caller, who frees
 * BSTRs with SysFreeString and enumerated strings with CoTaskMemFree.
 */
#include <gtest/gtest.h>

#include <string>

#include "sys/nls/mlang.h"
#include "sys/ole/bstr.h"
#include "sys/ole/com.h"
#include "sys/ole/enum_string.h"
#include "sys/ole/task_memory.h"

namespace {

TEST(CoCreateInstance, FindsTheLayersClasses) {
  IMultiLanguage* ml = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage,
                             reinterpret_cast<void**>(&ml)),
            S_OK);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(ml->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Release returns the remaining count: 1 here, since ml still holds the object, and 0 at its own
  // Release.
  EXPECT_EQ(unknown->Release(), 1u);
  // Starts as a non-null dummy, so the check below proves that a failed query clears the output.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(ml->QueryInterface(IID_IEnumString, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(ml->Release(), 0u);

  const GUID unknown_class = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown_class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  // The outer pointer is not a real object; aggregation has to be refused without calling through
  // it.
  EXPECT_EQ(CoCreateInstance(CLSID_CMultiLanguage, reinterpret_cast<IUnknown*>(&p), CLSCTX_INPROC_SERVER,
                             IID_IUnknown, &p),
            CLASS_E_NOAGGREGATION);
  sys::remove_com_class(CLSID_CMultiLanguage);
  EXPECT_EQ(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  // The class list is shared, so the removed class must return for later tests.
  sys::restore_com_classes();
  EXPECT_EQ(p, nullptr);
}

TEST(CoInitialize, CountsPerThread) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // S_FALSE also counts as success, so both calls need their own CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
}

TEST(Bstr, KeepsItsLength) {
  // The length is stored, not searched for, so the embedded null counts and the terminator sits at
  // index 5.
  BSTR s = SysAllocStringLen(u"ab\0cd", 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(s[5], 0);
  SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(MultiLanguage, MapsNamesAndIdentifiers) {
  IMultiLanguage* ml = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage,
                             reinterpret_cast<void**>(&ml)),
            S_OK);
  const struct {
    const char16_t* name;
    HRESULT hr;
    LCID lcid;
  } cases[] = {
      {u"de-DE", S_OK, 0x0407},
      {u"de-XX", S_FALSE, 0x0407},
      {u"xx-XX", E_FAIL, 0},
      {u"", E_FAIL, 0},
  };
  for (const auto& c : cases) {
    BSTR name = SysAllocString(c.name);
    // A marker value, so the failing rows prove that the output is set to 0.
    LCID lcid = 99;
    EXPECT_EQ(ml->GetLcidFromRfc1766(&lcid, name), c.hr);
    EXPECT_EQ(lcid, c.lcid);
    SysFreeString(name);
  }
  BSTR name = nullptr;
  ASSERT_EQ(ml->GetRfc1766FromLcid(0x0411, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"ja-JP");
  SysFreeString(name);
  EXPECT_EQ(ml->GetRfc1766FromLcid(0x7777, &name), E_INVALIDARG);
  ml->Release();
}

TEST(EnumString, HandsOutCopies) {
  const char16_t* items[] = {u"one", u"two", u"three"};
  IEnumString* e = sys::make_enum_string(items, 3);
  LPOLESTR got[2] = {};
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(std::u16string(got[1]), u"two");
  CoTaskMemFree(got[0]);
  CoTaskMemFree(got[1]);
  IEnumString* copy = nullptr;
  ASSERT_EQ(e->Clone(&copy), S_OK);
  // Only "three" is left, so a request for two gives one string and S_FALSE, and only got[0] may
  // be freed.
  EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  CoTaskMemFree(got[0]);
  EXPECT_EQ(copy->Skip(5), S_FALSE);
  EXPECT_EQ(copy->Reset(), S_OK);
  // The count pointer may be null when one item is requested.
  EXPECT_EQ(copy->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(std::u16string(got[0]), u"one");
  CoTaskMemFree(got[0]);
  copy->Release();
  e->Release();
}

}  // namespace
