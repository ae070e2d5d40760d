/*
 * Obtains the system's spell-checking factory through COM and makes checkers by language tag from
 * it. COM must be initialised on the calling thread first, or CoCreateInstance fails and the
 * caller gets a null handle.
 */
#include "base/spell/spell_checker_factory.h"
#include "sys/spell/spellcheck.h"

namespace tool {

spell_checker_factory_impl::~spell_checker_factory_impl() {
  checkers_.clear();
  if (factory_) factory_->Release();
}

handle<spell_checker> spell_checker_factory_impl::create_checker(const ustring& language_tag) {
  ISpellChecker* checker = nullptr;
  if (!factory_ || FAILED(factory_->CreateSpellChecker(language_tag.c_str(), &checker)) || !checker) {
    if (checker) checker->Release();
    return handle<spell_checker>();
  }
  handle<spell_checker> h(new spell_checker_impl(checker));
  // Asking again for the same tag makes a second checker, which takes the first one's place in the
  // table.
  checkers_.get_or_add(language_tag) = h;
  return h;
}

handle<spell_checker_factory> make_spell_checker_factory() {
  ISpellCheckerFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SpellCheckerFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ISpellCheckerFactory, reinterpret_cast<void**>(&factory))) ||
      !factory)
    return handle<spell_checker_factory>();
  return handle<spell_checker_factory>(new spell_checker_factory_impl(factory));
}

}  // namespace tool
