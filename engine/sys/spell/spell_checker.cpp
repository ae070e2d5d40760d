// The hunspell-backed checker: words are found with ICU's word boundaries, so offsets are exact
// UTF-16 positions; only words made of letters are checked (numbers, punctuation and ideographs
// are not).
#include <hunspell/hunspell.hxx>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "sys/nls/utf.h"
#include "sys/ole/com_object.h"
#include "sys/ole/task_memory.h"
#include "sys/spell/spell_checker_factory.h"

namespace sys::spell {

namespace {

// The caller owns the copy and releases it with CoTaskMemFree. An empty string still yields a
// one-unit block holding the terminator, so a null result means only that the allocation failed.
LPWSTR task_copy(const std::u16string& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
  if (out) std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return out;
}

// Start and length count UTF-16 units of the checked text; replacement is filled only for the
// replace action and stays empty otherwise.
struct misspelling {
  ULONG start, length;
  CORRECTIVE_ACTION action;
  std::u16string replacement;
};

// Holds its own copy of one record, so it stays valid after the list that produced it is gone.
class spelling_error : public com_single<ISpellingError, IID_ISpellingError> {
 public:
  explicit spelling_error(misspelling m) : m_(std::move(m)) {}
  HRESULT WINAPI get_StartIndex(ULONG* value) override {
    return value ? (*value = m_.start, S_OK) : E_POINTER;
  }
  HRESULT WINAPI get_Length(ULONG* value) override { return value ? (*value = m_.length, S_OK) : E_POINTER; }
  HRESULT WINAPI get_CorrectiveAction(CORRECTIVE_ACTION* value) override {
    return value ? (*value = m_.action, S_OK) : E_POINTER;
  }
  HRESULT WINAPI get_Replacement(LPWSTR* value) override {
    if (!value) return E_POINTER;
    *value = task_copy(m_.replacement);
    return *value ? S_OK : E_OUTOFMEMORY;
  }

 private:
  misspelling m_;
};

// A forward-only cursor over a finished result. Once the end is reached pos_ no longer moves, so
// further calls keep returning S_FALSE with null.
class error_list : public com_single<IEnumSpellingError, IID_IEnumSpellingError> {
 public:
  explicit error_list(std::vector<misspelling> errors) : errors_(std::move(errors)) {}
  HRESULT WINAPI Next(ISpellingError** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (pos_ >= errors_.size()) return S_FALSE;
    *value = new spelling_error(errors_[pos_++]);
    return S_OK;
  }

 private:
  std::vector<misspelling> errors_;
  size_t pos_ = 0;
};

// Owns its Hunspell instance together with the ignored and autocorrect words, so what is taught to
// one checker does not reach another.
class checker : public com_single<ISpellChecker, IID_ISpellChecker> {
 public:
  checker(std::unique_ptr<Hunspell> h, std::u16string tag, bool latin1)
      : h_(std::move(h)), tag_(std::move(tag)), latin1_(latin1) {}

  HRESULT WINAPI get_LanguageTag(LPWSTR* value) override {
    if (!value) return E_POINTER;
    *value = task_copy(tag_);
    return *value ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT WINAPI Check(LPCWSTR text, IEnumSpellingError** value) override {
    if (!text || !value) return E_POINTER;
    *value = nullptr;
    size_t n = std::char_traits<char16_t>::length(text);
    // ICU offsets are int32_t, so a longer text could not be addressed.
    if (n > 0x7FFFFFFF) return E_INVALIDARG;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale(sys::to_utf8(tag_).c_str()), status));
    if (U_FAILURE(status)) return E_FAIL;
    // The alias borrows the caller's buffer, which has to stay unchanged while the iterator walks
    // it.
    icu::UnicodeString s(false, text, int32_t(n));  // read-only alias, no copy
    words->setText(s);
    std::vector<misspelling> errors;
    // Each pair of neighbouring boundaries is one segment: "Helo world" has boundaries 0, 4, 5 and
    // 10, giving the word at 0 (length 4), the space at 4 and the word at 5 (length 5).
    for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
      int32_t status_code = words->getRuleStatus();
      // The letter range is half-open: segments without a word and numbers have statuses below it,
      // kana and ideographs above it.
      if (status_code < UBRK_WORD_LETTER || status_code >= UBRK_WORD_LETTER_LIMIT) continue;
      std::u16string word(text + start, size_t(end - start));
      // Autocorrect is looked up before the dictionary and the ignored words, so a pair set by the
      // caller is reported even when the word is spelled correctly. The match is exact, including
      // case.
      if (auto it = autocorrect_.find(word); it != autocorrect_.end()) {
        errors.push_back({ULONG(start), ULONG(end - start), CORRECTIVE_ACTION_REPLACE, it->second});
        continue;
      }
      if (!is_correct(word))
        errors.push_back({ULONG(start), ULONG(end - start), CORRECTIVE_ACTION_GET_SUGGESTIONS, u""});
    }
    *value = new error_list(std::move(errors));
    return S_OK;
  }

  HRESULT WINAPI Suggest(LPCWSTR word, IEnumString** value) override {
    if (!word || !value) return E_POINTER;
    *value = nullptr;
    std::u16string w(word);
    std::vector<std::u16string> list;
    // hunspell's suggestion search grows fast with the word's length; past this nothing useful comes.
    if (w.size() <= 100 && !is_correct(w))
      for (const std::string& s : h_->suggest(encode(w))) list.push_back(decode(s));
    // The pointers refer into list, so they are gathered only after it has stopped growing; a
    // reallocation would move the strings.
    std::vector<const char16_t*> items;
    for (const auto& s : list) items.push_back(s.c_str());
    *value = make_enum_string(items.data(), items.size());
    return S_OK;
  }

  HRESULT WINAPI Add(LPCWSTR word) override {
    if (!word) return E_POINTER;
    h_->add(encode(word));
    return S_OK;
  }
  HRESULT WINAPI Ignore(LPCWSTR word) override {
    if (!word) return E_POINTER;
    ignored_.insert(word);
    return S_OK;
  }
  HRESULT WINAPI AutoCorrect(LPCWSTR from, LPCWSTR to) override {
    if (!from || !to) return E_POINTER;
    // A second call with the same word overwrites the earlier replacement.
    autocorrect_[from] = to;
    return S_OK;
  }

 private:
  // Ignored words are tested first, in their UTF-16 form, so they pass whatever the dictionary's
  // encoding is.
  bool is_correct(const std::u16string& word) {
    if (ignored_.count(word)) return true;
    // Words a dictionary's encoding cannot hold are not judged.
    if (latin1_)
      for (char16_t c : word)
        if (c > 0xFF) return true;
    return h_->spell(encode(word));
  }
  std::string encode(const std::u16string& s) const {
    if (!latin1_) return sys::to_utf8(s);
    std::string out;
    // Latin-1 bytes equal the first 256 code points, so a plain cast converts them. is_correct
    // returns before encoding a word with higher characters.
    for (char16_t c : s) out += c <= 0xFF ? char(c) : '?';
    return out;
  }
  std::u16string decode(const std::string& s) const {
    if (!latin1_) return sys::to_utf16(s);
    std::u16string out;
    // The cast through uint8_t matters where char is signed: byte 0xE9 must become U+00E9, not the
    // sign-extended 0xFFE9.
    for (char c : s) out += char16_t(uint8_t(c));
    return out;
  }

  std::unique_ptr<Hunspell> h_;
  std::u16string tag_;
  bool latin1_;
  std::set<std::u16string> ignored_;
  std::map<std::u16string, std::u16string> autocorrect_;
};

}  // namespace

// aff_path must end in a four-character extension, which is swapped for the dictionary's:
// "en_US.aff" gives "en_US.dic". The tag is kept as the caller wrote it and is what
// get_LanguageTag returns.
ISpellChecker* make_spell_checker(const std::string& aff_path, const char16_t* language_tag) {
  std::string dic = aff_path.substr(0, aff_path.size() - 4) + ".dic";
  auto h = std::make_unique<Hunspell>(aff_path.c_str(), dic.c_str());
  std::string encoding = h->get_dict_encoding();
  // Both spellings of the Latin-1 name are accepted.
  bool latin1 = encoding == "ISO8859-1" || encoding == "ISO-8859-1";
  if (encoding != "UTF-8" && !latin1) return nullptr;  // other encodings are not read
  return new checker(std::move(h), language_tag, latin1);
}

}  // namespace sys::spell
