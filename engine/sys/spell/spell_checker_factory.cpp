/*
 * Turns language tags into hunspell dictionary files and builds checkers from them. A tag is first
 * normalised to a file name, then looked up folder by folder; support queries and checker creation
 * share that one lookup, so they agree on what exists. The folder list is the only shared state
 * and is guarded by a mutex. The disk is read afresh on each call, so dictionaries added later are
 * found without a restart.
 */
#include "sys/spell/spell_checker_factory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "sys/nls/utf.h"
#include "sys/ole/com_object.h"

namespace sys::spell {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_folders;  // empty: the system's

// Returns a copy, so callers walk the folders on disk without holding the lock.
std::vector<std::string> folders() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_folders.empty()) return g_folders;
  return {"/usr/share/hunspell"};
}

// stat follows symbolic links, so a link to a regular file counts; a failed stat counts as no
// file.
bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Dictionary names ("en_US") in a folder: every .aff with its .dic beside it.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    std::string file = e->d_name;
    // The size test also skips a file named just ".aff", which would give an empty name.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".aff") == 0) {
      std::string name = file.substr(0, file.size() - 4);
      if (is_file(folder + "/" + name + ".dic")) out.push_back(name);
    }
  }
  ::closedir(dir);
  // readdir returns names in no fixed order; sorting makes the pick for a bare language
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The tag as a dictionary file name ("en-us" gives "en_US"); empty for anything but letters,
// digits and separators, so a tag can never name a path.
std::string file_name_of(const char16_t* tag) {
  std::string out;
  // Set at the first separator: letters before it are lowered and those after it raised, so
  // "EN-us" gives "en_US", while digits pass unchanged. A second separator rejects the tag.
  bool region = false;
  for (const char16_t* p = tag; *p; ++p) {
    char16_t c = *p;
    if (out.size() > 32) return std::string();
    if (c == '-' || c == '_') {
      if (out.empty() || region) return std::string();
      region = true;
      out += '_';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      char ch = char(c);
      if (region)
        ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
      else
        ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      out += ch;
    } else {
      return std::string();
    }
  }
  // A trailing separator, as in "en-", leaves no region and is rejected too.
  return out.empty() || out.back() == '_' ? std::string() : out;
}

class factory : public com_single<ISpellCheckerFactory, IID_ISpellCheckerFactory> {
 public:
  HRESULT WINAPI get_SupportedLanguages(IEnumString** value) override {
    if (!value) return E_POINTER;
    std::vector<std::u16string> tags;
    for (const std::string& folder : folders())
      for (std::string name : names_in(folder)) {
        std::replace(name.begin(), name.end(), '_', '-');
        std::u16string tag = to_utf16(name);
        // The same dictionary in two folders is listed once, at its first place.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
      }
    std::vector<const char16_t*> list;
    for (const auto& t : tags) list.push_back(t.c_str());
    *value = make_enum_string(list.data(), list.size());
    return S_OK;
  }
  HRESULT WINAPI IsSupported(LPCWSTR language_tag, BOOL* value) override {
    if (!language_tag || !value) return E_POINTER;
    *value = dictionary_for(language_tag).empty() ? FALSE : TRUE;
    return S_OK;
  }
  HRESULT WINAPI CreateSpellChecker(LPCWSTR language_tag, ISpellChecker** value) override {
    if (!language_tag || !value) return E_POINTER;
    *value = nullptr;
    std::string aff = dictionary_for(language_tag);
    // A language with no dictionary gives E_INVALIDARG, while one whose dictionary is found but
    // cannot be used gives E_FAIL.
    if (aff.empty()) return E_INVALIDARG;
    *value = make_spell_checker(aff, language_tag);
    return *value ? S_OK : E_FAIL;
  }
};

}  // namespace

void set_dictionary_folders(const std::vector<std::string>& list) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Affects later lookups only; checkers already made keep their dictionary.
  g_folders = list;
}

// Folder order wins over exactness: for "en", an en_GB pair in the first folder is chosen before
// an en pair in the second. Within one folder the exact name comes first.
std::string dictionary_for(const char16_t* language_tag) {
  std::string name = file_name_of(language_tag);
  if (name.empty()) return std::string();
  bool bare = name.find('_') == std::string::npos;
  for (const std::string& folder : folders()) {
    if (is_file(folder + "/" + name + ".aff") && is_file(folder + "/" + name + ".dic"))
      return folder + "/" + name + ".aff";
    // The underscore is part of the compared prefix, so "en" matches "en_AU" but not "eng_XX".
    if (bare)
      for (const std::string& n : names_in(folder))
        if (n.compare(0, name.size() + 1, name + "_") == 0) return folder + "/" + n + ".aff";
  }
  return std::string();
}

HRESULT create_spell_checker_factory(REFIID iid, void** object) { return hand_out(new factory, iid, object); }

}  // namespace sys::spell
