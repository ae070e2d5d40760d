// Spell checking of the text controls: a checker per language over the system's spell-checking
// service. A misspelling is reported with its place in the text (UTF-16 units) and what the
// system proposes to do about it.
#pragma once
#include <functional>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"

struct ISpellChecker;

namespace tool {

// The values of the system's corrective actions.
enum SPELL_CORRECTIVE_ACTION {
  SPELL_ACTION_NONE = 0,
  SPELL_ACTION_GET_SUGGESTIONS = 1,
  SPELL_ACTION_REPLACE = 2,
  SPELL_ACTION_DELETE = 3,
};

class spell_checker : public resource {
 public:
  // (action, start, length, replacement); the replacement is empty unless the action is replace.
  using callback =
      std::function<void(SPELL_CORRECTIVE_ACTION, int start, int length, const ustring& replacement)>;

  // True when nothing was reported (also when the system fails to check).
  virtual bool check(const ustring& text, const callback& on_error) = 0;
  // The system's suggestions in its order; empty when it has none or fails.
  virtual array<ustring> suggest(const ustring& word) = 0;
};

class spell_checker_impl : public spell_checker {
 public:
  // Takes over one reference to the checker.
  explicit spell_checker_impl(ISpellChecker* checker) : checker_(checker) {}
  ~spell_checker_impl() override;
  spell_checker_impl(const spell_checker_impl&) = delete;
  spell_checker_impl& operator=(const spell_checker_impl&) = delete;

  bool check(const ustring& text, const callback& on_error) override;
  array<ustring> suggest(const ustring& word) override;

 private:
  ISpellChecker* checker_;
};

}  // namespace tool
