// IMM32, the input method manager: every window has an input context that holds the composition
// being typed and where the engine wants the composition and candidate windows. No input method
// runs on this system: the drivers (and tests, through sys::ime) feed compositions into a window's
// context, and the window gets the messages an input method would send it.
#pragma once

#include <string>

#include "sys/user/user_types.h"

struct HIMC__;
typedef HIMC__* HIMC;
struct HKL__;
typedef HKL__* HKL;

// What WM_IME_COMPOSITION's lParam says changed, and what ImmGetCompositionStringW reads.
inline constexpr DWORD GCS_COMPSTR = 0x0008;
inline constexpr DWORD GCS_COMPATTR = 0x0010;
inline constexpr DWORD GCS_CURSORPOS = 0x0080;
inline constexpr DWORD GCS_RESULTSTR = 0x0800;
// Also in WM_IME_COMPOSITION's lParam: the caret does not move with the composition (Korean).
inline constexpr DWORD CS_NOMOVECARET = 0x4000;
// Attribute bytes of GCS_COMPATTR, one per character.
inline constexpr BYTE ATTR_INPUT = 0x00;
inline constexpr BYTE ATTR_TARGET_CONVERTED = 0x01;
inline constexpr BYTE ATTR_CONVERTED = 0x02;
inline constexpr BYTE ATTR_TARGET_NOTCONVERTED = 0x03;
inline constexpr LONG IMM_ERROR_NODATA = -1;

inline constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
inline constexpr DWORD CPS_COMPLETE = 0x0001;
inline constexpr DWORD CPS_CANCEL = 0x0004;

inline constexpr DWORD IACE_CHILDREN = 0x0001;
inline constexpr DWORD IACE_DEFAULT = 0x0010;
inline constexpr DWORD IACE_IGNORENOCONTEXT = 0x0020;

inline constexpr DWORD CFS_DEFAULT = 0x0000;
inline constexpr DWORD CFS_RECT = 0x0001;
inline constexpr DWORD CFS_POINT = 0x0002;
inline constexpr DWORD CFS_FORCE_POSITION = 0x0020;
inline constexpr DWORD CFS_CANDIDATEPOS = 0x0040;
inline constexpr DWORD CFS_EXCLUDE = 0x0080;

struct COMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};

struct CANDIDATEFORM {
  DWORD dwIndex;
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};

// The window's input context; null when none is associated with it (or no window).
HIMC WINAPI ImmGetContext(HWND hwnd);
BOOL WINAPI ImmReleaseContext(HWND hwnd, HIMC context);
// IACE_DEFAULT gives the window its own context back; otherwise the window takes `context` (null:
// none).
BOOL WINAPI ImmAssociateContextEx(HWND hwnd, HIMC context, DWORD flags);
// Bytes written (or needed when `size` is 0); GCS_CURSORPOS answers the cursor position itself.
// IMM_ERROR_NODATA for an unknown index or context.
LONG WINAPI ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits the composition (the window gets the result string
// and the end of the composition); with CPS_CANCEL drops it.
BOOL WINAPI ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
BOOL WINAPI ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
BOOL WINAPI ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form);
// Whether the keyboard layout has an input method.
BOOL WINAPI ImmIsIME(HKL layout);
// The thread's keyboard layout: language in the low word (0x0409 by default).
HKL WINAPI GetKeyboardLayout(DWORD thread_id);

namespace sys::ime {

// Switches the keyboard layout (with or without an input method) and tells the window with
// WM_INPUTLANGCHANGE (lParam the layout, whose low word is the language identifier).
void switch_layout(HWND hwnd, HKL layout, bool has_ime);

// An input method's composition in the window's context: WM_IME_STARTCOMPOSITION when none was in
// progress, then WM_IME_COMPOSITION. `target_start` < `target_end` marks the target clause.
void compose(HWND hwnd, const std::u16string& text, int cursor, int target_start = -1, int target_end = -1);
// Commits text: WM_IME_COMPOSITION with the result string, then WM_IME_ENDCOMPOSITION.
void commit(HWND hwnd, const std::u16string& text);

// What the window last asked of its context.
COMPOSITIONFORM composition_window(HWND hwnd);
CANDIDATEFORM candidate_window(HWND hwnd);
// The composition in the window's own context ("" when none).
std::u16string composition(HWND hwnd);

// Forgets every context and restores the default layout (between tests).
void reset();

}  // namespace sys::ime
