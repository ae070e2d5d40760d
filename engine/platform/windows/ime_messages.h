// The input-method and input-language messages of an engine window: compositions become the view's
// input-method text, the caret of the focus element places the candidate window, and a new input
// language sets the code page of non-Unicode characters and the view's input language.
#pragma once

#include "sys/user/user_types.h"

namespace mswin {

class window;

// WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION, WM_IME_COMPOSITION and WM_IME_SETCONTEXT.
LRESULT ime_message(window& w, UINT message, WPARAM wparam, LPARAM lparam, int* handled);
// Commits a composition in progress (a click elsewhere ends it).
void complete_composition(window& w);
// WM_INPUTLANGCHANGE.
void on_input_language_change(window& w, LPARAM lparam);
// The ANSI code page of the last input language (0 before any: the system's).
UINT input_code_page();

}  // namespace mswin
