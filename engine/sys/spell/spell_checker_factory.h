// The spell-checker factory over hunspell: a language tag ("en-US") selects the dictionary pair
// (en_US.aff, en_US.dic) in the dictionary folders (Debian's /usr/share/hunspell unless a test
// sets others); a bare language ("en") takes the first dictionary of that language.
#pragma once

#include <string>
#include <vector>

#include "sys/spell/spellcheck.h"

namespace sys::spell {

HRESULT create_spell_checker_factory(REFIID iid, void** object);

// Test hook: the folders searched for dictionaries; empty restores the default.
void set_dictionary_folders(const std::vector<std::string>& folders);

// The .aff path of the dictionary for a tag, or empty (used by the checker).
std::string dictionary_for(const char16_t* language_tag);

// A checker over the dictionary pair whose .aff path is given; null when it cannot be read.
ISpellChecker* make_spell_checker(const std::string& aff_path, const char16_t* language_tag);

}  // namespace sys::spell
