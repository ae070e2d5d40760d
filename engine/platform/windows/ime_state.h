// What an engine window knows about the input method's composition: the keyboard layout's
// language, whether a composition is open, the rectangle of the text being composed, and the
// system caret it made for Chinese and Japanese input methods. It places the candidate windows
// next to that rectangle and reads the clause the input method is converting.
#pragma once

#include "graphics/geom.h"
#include "sys/ime/imm.h"

namespace mswin {

class ime_state {
 public:
  // Primary languages with their own rules.
  enum : int { LANG_CHINESE = 4, LANG_JAPANESE = 17, LANG_KOREAN = 18 };

  // A composition starts (or the window's context is set): Chinese and Japanese input methods
  // get a caret to follow; the candidate windows are placed.
  void on_start(HWND window);
  void place_candidates(HWND window);
  void set_candidate_forms(HIMC context);
  // Commits a composition in progress.
  void complete(HWND window);
  // The focus element's caret moved: the default context back, an open composition committed, and
  // the candidate windows placed at the rectangle (client coordinates) when it is not empty.
  void set_rect(HWND window, const gool::rect& r);
  // The clause being converted, [start, end); -1, -1 when the input method marks none.
  void target_range(HIMC context, LPARAM lparam, int& start, int& end) const;
  // WM_INPUTLANGCHANGE: the new layout and its language.
  void set_layout(HKL layout);
  int primary_language() const { return language & 0x3FF; }

  bool composing = false;
  bool layout_is_ime = false;
  HKL layout = nullptr;
  uint16_t language = 0x0409;
  bool caret_created = false;
  gool::rect rect{0, 0, 0, 0};
};

}  // namespace mswin
