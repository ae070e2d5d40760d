/*
 * Runs the spell checker against small test dictionaries to check tag lookup, listing, error
 * positions and suggestions. Each test gets a factory that reads only the test folder, asks it for
 * a checker by language tag, and passes UTF-16 text in. The dictionaries use different encodings,
 * so positions and suggestions come out right only if text is converted both ways. Strings handed
 * out are freed with CoTaskMemFree, and objects are released by the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sys/ole/task_memory.h"
#include "sys/spell/spell_checker_factory.h"

namespace {

// The test dictionaries: xy_ZZ (UTF-8), xl_LL (ISO 8859-1) and xk_KK (an encoding not read).
class SpellFactory : public testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("HALVIR_TEST_DATA");
    // A failed assertion ends SetUp with factory still null; TearDown runs all the same and
    // therefore tests the pointer.
    ASSERT_NE(data, nullptr);
    sys::spell::set_dictionary_folders({std::string(data) + "/hunspell"});
    ASSERT_EQ(
        sys::spell::create_spell_checker_factory(IID_ISpellCheckerFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
  }
  void TearDown() override {
    if (factory) factory->Release();
    sys::spell::set_dictionary_folders({});
  }

  // Every error as "start:length:action".
  std::vector<std::string> errors(ISpellChecker* c, const char16_t* text) {
    std::vector<std::string> out;
    IEnumSpellingError* list = nullptr;
    EXPECT_EQ(c->Check(text, &list), S_OK);
    ISpellingError* e = nullptr;
    // The loop ends when Next gives something other than S_OK, and the check after it expects e to
    // have been set to null by then.
    while (list->Next(&e) == S_OK) {
      ULONG start, length;
      CORRECTIVE_ACTION action;
      e->get_StartIndex(&start);
      e->get_Length(&length);
      e->get_CorrectiveAction(&action);
      out.push_back(std::to_string(start) + ":" + std::to_string(length) + ":" + std::to_string(int(action)));
      e->Release();
    }
    EXPECT_EQ(e, nullptr);
    list->Release();
    return out;
  }

  ISpellCheckerFactory* factory = nullptr;
};

// Case is ignored, an underscore works like a hyphen, and a language alone finds a dictionary with
// any region. Tags with an empty or third part are unsupported. So is the one with "../", which
// would reach a real dictionary if it were used as a path. All of these still return S_OK.
TEST_F(SpellFactory, FindsDictionariesByTag) {
  const struct {
    const char16_t* tag;
    BOOL supported;
  } cases[] = {
      {u"xy-ZZ", TRUE},     {u"XY-zz", TRUE},  {u"xy", TRUE},
      {u"xy_ZZ", TRUE},     {u"en-US", FALSE}, {u"xy-", FALSE},
      {u"-ZZ", FALSE},      {u"", FALSE},      {u"../hunspell/xy_ZZ", FALSE},
      {u"xy-ZZ-QQ", FALSE},
  };
  for (const auto& c : cases) {
    // 2 is neither TRUE nor FALSE, so a call that leaves the output alone fails the comparison.
    BOOL supported = 2;
    EXPECT_EQ(factory->IsSupported(c.tag, &supported), S_OK);
    EXPECT_EQ(supported, c.supported) << std::string(c.tag, c.tag + std::char_traits<char16_t>::length(c.tag));
  }
  IEnumString* languages = nullptr;
  ASSERT_EQ(factory->get_SupportedLanguages(&languages), S_OK);
  std::vector<std::u16string> tags;
  LPOLESTR s = nullptr;
  while (languages->Next(1, &s, nullptr) == S_OK) {
    tags.emplace_back(s);
    CoTaskMemFree(s);
  }
  languages->Release();
  // xk-KK is listed although its encoding cannot be read; only creating its checker fails, with
  // E_FAIL.
  EXPECT_EQ(tags, (std::vector<std::u16string>{u"xk-KK", u"xl-LL", u"xy-ZZ"}));
  ISpellChecker* none = reinterpret_cast<ISpellChecker*>(1);
  EXPECT_EQ(factory->CreateSpellChecker(u"en-US", &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(factory->CreateSpellChecker(u"xk-KK", &none), E_FAIL);
}

TEST_F(SpellFactory, ChecksInTheDictionarysEncoding) {
  ISpellChecker* utf8 = nullptr;
  ASSERT_EQ(factory->CreateSpellChecker(u"xy-ZZ", &utf8), S_OK);
  // Positions count UTF-16 units: "hello " is 6 and "naïve " is 6, so "wrld" starts at 12.
  // Counting UTF-8 bytes would give 13. Action 1 asks for suggestions.
  EXPECT_EQ(errors(utf8, u"hello na\u00EFve wrld"), (std::vector<std::string>{"12:4:1"}));
  LPWSTR tag = nullptr;
  ASSERT_EQ(utf8->get_LanguageTag(&tag), S_OK);
  EXPECT_EQ(std::u16string(tag), u"xy-ZZ");
  CoTaskMemFree(tag);
  // Ignored and added words both count as correct for later checks on this checker.
  utf8->Ignore(u"wrld");
  utf8->Add(u"extra");
  EXPECT_TRUE(errors(utf8, u"wrld extra").empty());
  utf8->Release();

  ISpellChecker* latin1 = nullptr;
  ASSERT_EQ(factory->CreateSpellChecker(u"xl-LL", &latin1), S_OK);
  // "café " and "bar " take 5 and 4 units, so the unaccented "cafe" starts at 9.
  EXPECT_EQ(errors(latin1, u"caf\u00E9 bar cafe"), (std::vector<std::string>{"9:4:1"}));
  IEnumString* suggestions = nullptr;
  ASSERT_EQ(latin1->Suggest(u"cafe", &suggestions), S_OK);
  LPOLESTR s = nullptr;
  ASSERT_EQ(suggestions->Next(1, &s, nullptr), S_OK);
  // The suggestion comes from a Latin-1 dictionary, so its accent must be converted back to
  // UTF-16.
  EXPECT_EQ(std::u16string(s), u"caf\u00E9");
  CoTaskMemFree(s);
  suggestions->Release();
  latin1->Release();
}

}  // namespace
