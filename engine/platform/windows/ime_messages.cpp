/*
 * Translates input-method messages into calls on the window's view, with the composition state
 * kept in the window's ime member. Committed text reaches the view as on_ime_text kind 1 and text
 * still being composed as kind 0; an empty kind 0 text closes a composition that ended without a
 * commit. A language change refreshes the layout in that same state and stores a code page shared
 * by all windows, which the character messages read back.
 */
#include "platform/windows/ime_messages.h"

#include <atomic>
#include <string>

#include "platform/windows/window.h"
#include "sys/ime/imm.h"
#include "sys/nls/locale_info.h"
#include "sys/user/caret.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// The lowest int, a value no real caret offset can take.
constexpr int NO_CARET = int(0x80000000);

std::atomic<UINT> code_page{0};

// Asks for the length in bytes first, then fetches the text: 6 bytes make 3 UTF-16 units. The
// final resize follows the second answer, and an error there (a negative count) gives an empty
// string.
std::u16string read_string(HIMC context, DWORD index) {
  LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
  if (bytes <= 0) return {};
  std::u16string s(size_t(bytes) / sizeof(char16_t), u'\0');
  LONG got = ImmGetCompositionStringW(context, index, s.data(), DWORD(s.size() * sizeof(char16_t)));
  s.resize(got > 0 ? size_t(got) / sizeof(char16_t) : 0);
  return s;
}

void on_composition(window& w, LPARAM lparam) {
  html::window_view& view = *w.view();
  HWND hwnd = w.hwnd();
  w.ime.place_candidates(hwnd);
  if (HIMC context = ImmGetContext(hwnd)) {
    // One message can carry both a committed and a new composition string, so the commit is
    // delivered first. The context is released before the view is called.
    std::u16string result = read_string(context, GCS_RESULTSTR);
    ImmReleaseContext(hwnd, context);
    if (!result.empty()) {
      view.on_ime_text(1, result, -1, -1, NO_CARET);
      w.ime.composing = false;
    }
  }
  if (HIMC context = ImmGetContext(hwnd)) {
    std::u16string text = read_string(context, GCS_COMPSTR);
    LONG cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
    int start = -1, end = -1;
    w.ime.target_range(context, lparam, start, end);
    ImmReleaseContext(hwnd, context);
    // An empty composition string still marks the composition open, though the view is sent
    // nothing.
    w.ime.composing = true;
    if (!text.empty()) {
      bool range = start >= 0 && start < end;
      // The view takes an inclusive end: the clause [2, 5) goes out as 2 and 4. A cursor equal to
      // the text length is valid and stands after the last character.
      int caret = cursor < 0 || size_t(cursor) > text.size() ? NO_CARET : int(cursor);
      view.on_ime_text(0, text, range ? start : -1, range ? end - 1 : -1, caret);
    }
  }
  // The candidate windows follow the focus element's caret.
  gool::rect caret;
  if (view.caret_rect(caret)) {
    ImmAssociateContextEx(hwnd, nullptr, IACE_DEFAULT);
    if (!caret.empty())
      if (HIMC context = ImmGetContext(hwnd)) {
        w.ime.rect = caret;
        w.ime.set_candidate_forms(context);
        ImmReleaseContext(hwnd, context);
      }
  }
}

}  // namespace

UINT input_code_page() { return code_page.load(); }

void complete_composition(window& w) { w.ime.complete(w.hwnd()); }

LRESULT ime_message(window& w, UINT message, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (message) {
    case WM_IME_STARTCOMPOSITION:
      w.ime.on_start(w.hwnd());
      w.ime.composing = false;
      *handled = 1;
      return 0;
    case WM_IME_ENDCOMPOSITION:
      // Still composing here means no commit closed it, so the view's provisional text is replaced
      // by nothing. The message stays unhandled and the default procedure sees it as well.
      if (w.ime.composing) {
        w.ime.composing = false;
        w.view()->on_ime_text(0, std::u16string(), -1, -1, NO_CARET);
      }
      if (w.ime.caret_created) {
        DestroyCaret();
        w.ime.caret_created = false;
      }
      return 0;
    case WM_IME_COMPOSITION:
      on_composition(w, lparam);
      *handled = 1;
      return 0;
    case WM_IME_SETCONTEXT:
      w.ime_enabled = wparam == 1 ? 1 : 0;
      if (wparam == 1) w.ime.on_start(w.hwnd());
      // A composition left open is committed whether the window gains or loses the input context.
      w.ime.complete(w.hwnd());
      // Without the show-composition bit the system never draws a composition window of its own.
      DefWindowProcW(w.hwnd(), WM_IME_SETCONTEXT, wparam, lparam & 0x7FFFFFFF);
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

void on_input_language_change(window& w, LPARAM lparam) {
  LCID language = LOWORD(lparam);
  char16_t buffer[6] = {};
  UINT cp = 0;
  // The code page arrives as decimal text: "1252" builds up as 1, 12, 125, 1252. A failed query
  // leaves 0.
  if (GetLocaleInfoW(language, LOCALE_IDEFAULTANSICODEPAGE, buffer, 6) > 0)
    for (const char16_t* p = buffer; *p >= u'0' && *p <= u'9'; ++p) cp = cp * 10 + UINT(*p - u'0');
  code_page.store(cp);
  w.ime.set_layout(GetKeyboardLayout(0));
  w.ime_enabled = w.ime.layout_is_ime ? 1 : 0;
  char16_t name[51] = {};
  if (GetLocaleInfoW(language, LOCALE_SNAME, name, 51) <= 0) name[0] = 0;
  w.view()->set_input_language(name);
}

}  // namespace mswin
