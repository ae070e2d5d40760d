/*
 * Runs a text or a single word through a system COM spell checker and turns the enumerators it
 * hands back into callbacks or an array of strings. Both methods take one item per pass until Next
 * answers anything but S_OK. A null checker or a failed call ends early, with the result for a
 * text without errors or a word without suggestions.
 */
#include "base/spell/spell_checker.h"
#include "sys/ole/task_memory.h"
#include "sys/spell/spellcheck.h"

namespace tool {

namespace {

// Releases a COM reference when the scope ends, on every path.
template <typename I>
struct com_ref {
  I* p = nullptr;
  ~com_ref() {
    if (p) p->Release();
  }
};

// Copies a system-allocated text and frees it.
ustring take_text(LPWSTR text) {
  ustring out(text);
  // Freed only after the copy is made, and with the COM allocator the text came from.
  CoTaskMemFree(text);
  return out;
}

}  // namespace

spell_checker_impl::~spell_checker_impl() {
  if (checker_) checker_->Release();
}

bool spell_checker_impl::check(const ustring& text, const callback& on_error) {
  com_ref<IEnumSpellingError> errors;
  if (!checker_ || FAILED(checker_->Check(text.c_str(), &errors.p)) || !errors.p) return true;
  bool clean = true;
  for (;;) {
    // Declared inside the loop, so each error is released before the next one is fetched into a
    // null pointer.
    com_ref<ISpellingError> error;
    if (errors.p->Next(&error.p) != S_OK || !error.p) break;
    ULONG start = 0, length = 0;
    CORRECTIVE_ACTION action = CORRECTIVE_ACTION_NONE;
    error.p->get_StartIndex(&start);
    error.p->get_Length(&length);
    error.p->get_CorrectiveAction(&action);
    ustring replacement;
    if (action == CORRECTIVE_ACTION_REPLACE) {
      LPWSTR r = nullptr;
      if (SUCCEEDED(error.p->get_Replacement(&r)) && r) replacement = take_text(r);
    }
    clean = false;
    if (on_error) on_error(SPELL_CORRECTIVE_ACTION(action), int(start), int(length), replacement);
  }
  return clean;
}

array<ustring> spell_checker_impl::suggest(const ustring& word) {
  array<ustring> out;
  com_ref<IEnumString> list;
  if (!checker_ || FAILED(checker_->Suggest(word.c_str(), &list.p)) || !list.p) return out;
  for (;;) {
    LPOLESTR s = nullptr;
    ULONG fetched = 0;
    if (list.p->Next(1, &s, &fetched) != S_OK || !s) break;
    out.push(take_text(s));
  }
  return out;
}

}  // namespace tool
