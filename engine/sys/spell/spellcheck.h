// The spell-checking interfaces: a factory that makes a checker per language, the checker, and
// the enumeration of the misspellings it finds. Only the methods the engine calls are offered.
#pragma once

#include "sys/ole/com.h"
#include "sys/ole/enum_string.h"

enum CORRECTIVE_ACTION {
  CORRECTIVE_ACTION_NONE = 0,
  CORRECTIVE_ACTION_GET_SUGGESTIONS = 1,
  CORRECTIVE_ACTION_REPLACE = 2,
  CORRECTIVE_ACTION_DELETE = 3,
};

// {7AB36653-1796-484B-BDFA-E74F1DB7C1DC}
inline constexpr CLSID CLSID_SpellCheckerFactory = {
    0x7AB36653, 0x1796, 0x484B, {0xBD, 0xFA, 0xE7, 0x4F, 0x1D, 0xB7, 0xC1, 0xDC}};
// {8E018A9D-2415-4677-BF08-794EA61F94BB}
inline constexpr IID IID_ISpellCheckerFactory = {
    0x8E018A9D, 0x2415, 0x4677, {0xBF, 0x08, 0x79, 0x4E, 0xA6, 0x1F, 0x94, 0xBB}};
// {B6FD0B71-E2BC-4653-8D05-F197E412770B}
inline constexpr IID IID_ISpellChecker = {
    0xB6FD0B71, 0xE2BC, 0x4653, {0x8D, 0x05, 0xF1, 0x97, 0xE4, 0x12, 0x77, 0x0B}};
// {803E3BD4-2828-4410-8290-418D1D73C762}
inline constexpr IID IID_IEnumSpellingError = {
    0x803E3BD4, 0x2828, 0x4410, {0x82, 0x90, 0x41, 0x8D, 0x1D, 0x73, 0xC7, 0x62}};
// {B7C82D61-FBE8-4B47-9B27-6C0D2E0DE0A3}
inline constexpr IID IID_ISpellingError = {
    0xB7C82D61, 0xFBE8, 0x4B47, {0x9B, 0x27, 0x6C, 0x0D, 0x2E, 0x0D, 0xE0, 0xA3}};

struct ISpellingError : IUnknown {
  // Offsets and lengths count UTF-16 units of the checked text.
  virtual HRESULT WINAPI get_StartIndex(ULONG* value) = 0;
  virtual HRESULT WINAPI get_Length(ULONG* value) = 0;
  virtual HRESULT WINAPI get_CorrectiveAction(CORRECTIVE_ACTION* value) = 0;
  // A CoTaskMemAlloc'd text the caller frees; empty unless the action is "replace".
  virtual HRESULT WINAPI get_Replacement(LPWSTR* value) = 0;
};

struct IEnumSpellingError : IUnknown {
  // S_OK with the next error, S_FALSE (and null) after the last.
  virtual HRESULT WINAPI Next(ISpellingError** value) = 0;
};

struct ISpellChecker : IUnknown {
  virtual HRESULT WINAPI get_LanguageTag(LPWSTR* value) = 0;
  virtual HRESULT WINAPI Check(LPCWSTR text, IEnumSpellingError** value) = 0;
  virtual HRESULT WINAPI Suggest(LPCWSTR word, IEnumString** value) = 0;
  // Words added or ignored count as correct for this checker from then on.
  virtual HRESULT WINAPI Add(LPCWSTR word) = 0;
  virtual HRESULT WINAPI Ignore(LPCWSTR word) = 0;
  // `from` is reported with the "replace" action and `to` as its replacement.
  virtual HRESULT WINAPI AutoCorrect(LPCWSTR from, LPCWSTR to) = 0;
};

struct ISpellCheckerFactory : IUnknown {
  virtual HRESULT WINAPI get_SupportedLanguages(IEnumString** value) = 0;
  virtual HRESULT WINAPI IsSupported(LPCWSTR language_tag, BOOL* value) = 0;
  // E_INVALIDARG for a language without a dictionary.
  virtual HRESULT WINAPI CreateSpellChecker(LPCWSTR language_tag, ISpellChecker** value) = 0;
};
