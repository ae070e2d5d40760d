// Makes spell checkers by language tag. The application keeps one factory; where the system has
// no spell-checking service there is none, and no checking happens.
#pragma once
#include "base/hash_table.h"
#include "base/resource.h"
#include "base/spell/spell_checker.h"
#include "base/string.h"

struct ISpellCheckerFactory;

namespace tool {

class spell_checker_factory : public resource {
 public:
  spell_checker_factory() : checkers_(32) {}
  // A new checker for the language, or null when the system has none for it.
  virtual handle<spell_checker> create_checker(const ustring& language_tag) = 0;

 protected:
  // The checkers made, by language; they live as long as the factory.
  hash_table<ustring, handle<spell_checker>> checkers_;
};

class spell_checker_factory_impl : public spell_checker_factory {
 public:
  // Takes over one reference to the factory.
  explicit spell_checker_factory_impl(ISpellCheckerFactory* factory) : factory_(factory) {}
  ~spell_checker_factory_impl() override;
  spell_checker_factory_impl(const spell_checker_factory_impl&) = delete;
  spell_checker_factory_impl& operator=(const spell_checker_factory_impl&) = delete;

  handle<spell_checker> create_checker(const ustring& language_tag) override;

 private:
  ISpellCheckerFactory* factory_;
};

// Null when the system has no spell-checking service.
handle<spell_checker_factory> make_spell_checker_factory();

}  // namespace tool
