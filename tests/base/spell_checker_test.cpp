/*
 * Checks the spell checker built on the system's spelling service: a factory makes a checker for a
 * language, and the checker reports errors through a callback and suggests words on request. The
 * fixture makes a new factory and an en-US checker for each test, so the dictionary has to be
 * installed. The check helper gathers the callbacks into a list that can be compared whole. Other
 * tests go to the COM classes directly to add a correction or to take the service away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/spell/spell_checker_factory.h"
#include "sys/ole/com.h"
#include "sys/spell/spellcheck.h"

namespace {

using tool::ustring;

struct reported {
  tool::SPELL_CORRECTIVE_ACTION action;
  int start, length;
  std::u16string replacement;
  bool operator==(const reported&) const = default;
};

// The return value of check is true when nothing was reported, so it is handed out separately
// through clean for tests that want it.
std::vector<reported> check(tool::spell_checker& c, const char16_t* text, bool* clean = nullptr) {
  std::vector<reported> out;
  bool r =
      c.check(ustring(text), [&](tool::SPELL_CORRECTIVE_ACTION a, int start, int length, const ustring& rep) {
        out.push_back({a, start, length, std::u16string(rep.c_str(), rep.length())});
      });
  if (clean) *clean = r;
  return out;
}

class SpellChecker : public testing::Test {
 protected:
  void SetUp() override {
    factory = tool::make_spell_checker_factory();
    // A fatal failure in SetUp keeps the test body from running with a null handle.
    ASSERT_TRUE(factory);
    checker = factory->create_checker(ustring(u"en-US"));
    ASSERT_TRUE(checker) << "the en-US dictionary (hunspell-en-us) is installed by tools/install-deps.sh";
  }
  tool::handle<tool::spell_checker_factory> factory;
  tool::handle<tool::spell_checker> checker;
};

TEST_F(SpellChecker, FlagsMisspellingsAndSuggests) {
  bool clean = true;
  // The error starts after "a " at offset 2 and is 7 units long. A misspelling without a set
  // correction carries an empty replacement.
  EXPECT_EQ(check(*checker, u"a speling error", &clean),
            (std::vector<reported>{{tool::SPELL_ACTION_GET_SUGGESTIONS, 2, 7, u""}}));
  EXPECT_FALSE(clean);
  tool::array<ustring> suggestions = checker->suggest(ustring(u"speling"));
  bool found = false;
  for (const ustring& s : suggestions) found |= s == u"spelling";
  EXPECT_TRUE(found);
  // Offsets count UTF-16 units: a supplementary character before the word counts two.
  EXPECT_EQ(check(*checker, u"\U0001F600 teh"),
            (std::vector<reported>{{tool::SPELL_ACTION_GET_SUGGESTIONS, 3, 3, u""}}));
}

TEST_F(SpellChecker, CorrectTextNeverCallsBack) {
  int calls = 0;
  // Empty text, numbers with punctuation and Chinese characters all count as correct.
  for (const char16_t* text :
       {u"A correctly spelled sentence, isn't it?", u"", u"1234 5.6 -- !!", u"\u4E2D\u6587"}) {
    EXPECT_TRUE(checker->check(ustring(text), [&](auto, int, int, const ustring&) { ++calls; }));
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(checker->suggest(ustring(u"spelling")).length(), 0);
}

TEST_F(SpellChecker, ReplaceActionCarriesItsReplacement) {
  ISpellCheckerFactory* f = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SpellCheckerFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ISpellCheckerFactory, reinterpret_cast<void**>(&f)),
            S_OK);
  ISpellChecker* raw = nullptr;
  ASSERT_EQ(f->CreateSpellChecker(u"en-US", &raw), S_OK);
  f->Release();
  // Setting the pair on the raw interface turns "teh" from a word needing suggestions into one
  // with a fixed replacement.
  raw->AutoCorrect(u"teh", u"the");
  tool::handle<tool::spell_checker> c(new tool::spell_checker_impl(raw));
  EXPECT_EQ(check(*c, u"teh cat sate on xyzzyq"),
            (std::vector<reported>{{tool::SPELL_ACTION_REPLACE, 0, 3, u"the"},
                                   {tool::SPELL_ACTION_GET_SUGGESTIONS, 16, 6, u""}}));
}

TEST_F(SpellChecker, LanguageWithoutDictionaryGivesNull) {
  // A tag that looks like a path gets the same null answer as an unknown language.
  for (const char16_t* tag : {u"xx-XX", u"", u"../../etc/passwd", u"en-US/../x"})
    EXPECT_FALSE(factory->create_checker(ustring(tag))) << std::string(tag, tag + 2);
  // A bare language without a region is enough to find a dictionary.
  EXPECT_TRUE(factory->create_checker(ustring(u"en")));
}

TEST_F(SpellChecker, LongMisspelledTextIsChecked) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) text += u"qzxv ";  // half a megabyte of misspellings
  int calls = 0, last_start = -1;
  EXPECT_FALSE(checker->check(ustring(text.c_str()), [&](auto, int start, int, const ustring&) {
    ++calls;
    last_start = start;
  }));
  EXPECT_EQ(calls, 100000);
  // Each word with its blank takes 5 units, so the last of 100000 starts at 99999 * 5 = 499995.
  EXPECT_EQ(last_start, 499995);
  // An extremely long word is answered with an empty list.
  std::u16string long_word(5000, u'q');
  EXPECT_EQ(checker->suggest(ustring(long_word.c_str())).length(), 0);
}

TEST(SpellCheckerFactory, AbsentServiceGivesNull) {
  sys::remove_com_class(CLSID_SpellCheckerFactory);
  // EXPECT lets the test go on after a failure, so the class is restored for the tests that
  // follow.
  EXPECT_FALSE(tool::make_spell_checker_factory());
  sys::restore_com_classes();
  EXPECT_TRUE(tool::make_spell_checker_factory());
}

}  // namespace
