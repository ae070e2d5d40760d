/*
 * Keeps the composition state of one window and tells the input method where its candidate windows
 * belong. The layout's language decides most of the special cases, so set_layout has to run before
 * the placement rules match the keyboard in use. The last non-empty rectangle is remembered and
 * reused when a composition starts or continues.
 */
#include "platform/windows/ime_state.h"

#include <string>

#include "sys/user/caret.h"

namespace mswin {

void ime_state::set_layout(HKL l) {
  layout = l;
  layout_is_ime = ImmIsIME(l) == TRUE;
  // The low word of a layout handle is its language identifier: 0x04110411 gives 0x0411, whose low
  // ten bits are 17, Japanese.
  language = uint16_t(reinterpret_cast<uintptr_t>(l) & 0xFFFF);
}

void ime_state::on_start(HWND window) {
  int lang = primary_language();
  // The flag keeps repeated starts from creating the caret again; whoever destroys the caret must
  // clear it.
  if ((lang == LANG_CHINESE || lang == LANG_JAPANESE) && !caret_created) {
    CreateCaret(window, nullptr, 1, 1);
    caret_created = true;
  }
  place_candidates(window);
}

void ime_state::place_candidates(HWND window) {
  if (rect.empty()) return;
  if (HIMC context = ImmGetContext(window)) {
    set_candidate_forms(context);
    ImmReleaseContext(window, context);
  }
}

void ime_state::set_candidate_forms(HIMC context) {
  // The caller owns the context and releases it. A position is set first, then an area the
  // candidate window must not cover.
  CANDIDATEFORM at{0, CFS_CANDIDATEPOS, POINT{rect.left, rect.top}, RECT{0, 0, 0, 0}};
  ImmSetCandidateWindow(context, &at);
  if (caret_created) SetCaretPos(rect.left, primary_language() == LANG_JAPANESE ? rect.bottom : rect.top);
  // Korean moves the excluded area down one pixel but keeps its height: top 20 and bottom 36
  // exclude 21 to 37.
  int y = primary_language() == LANG_KOREAN ? rect.top + 1 : rect.top;
  CANDIDATEFORM exclude{0, CFS_EXCLUDE, POINT{rect.left, y},
                        RECT{rect.left, y, rect.right, y + rect.bottom - rect.top}};
  ImmSetCandidateWindow(context, &exclude);
}

void ime_state::complete(HWND window) {
  if (!composing) return;
  if (HIMC context = ImmGetContext(window)) {
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ImmReleaseContext(window, context);
  }
  composing = false;
}

void ime_state::set_rect(HWND window, const gool::rect& r) {
  ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
  HIMC context = ImmGetContext(window);
  if (!context) return;
  if (composing) {
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    composing = false;
  }
  // An empty rectangle leaves the remembered one in place.
  if (!r.empty()) {
    rect = r;
    set_candidate_forms(context);
  }
  ImmReleaseContext(window, context);
}

void ime_state::target_range(HIMC context, LPARAM lparam, int& start, int& end) const {
  start = end = -1;
  int lang = primary_language();
  if (lang == LANG_JAPANESE && (lparam & GCS_COMPATTR)) {
    LONG bytes = ImmGetCompositionStringW(context, GCS_COMPATTR, nullptr, 0);
    if (bytes <= 0) return;
    std::string attributes(size_t(bytes), '\0');
    bytes = ImmGetCompositionStringW(context, GCS_COMPATTR, attributes.data(), DWORD(attributes.size()));
    auto is_target = [](char a) {
      return BYTE(a) == ATTR_TARGET_CONVERTED || BYTE(a) == ATTR_TARGET_NOTCONVERTED;
    };
    LONG i = 0;
    while (i < bytes && !is_target(attributes[size_t(i)])) ++i;
    // Without a target clause the whole composition counts. Otherwise the first run of target
    // attributes is taken: targets at 1 and 2 of four give [1, 3).
    if (i == bytes) {
      start = 0;
      end = int(bytes);
      return;
    }
    start = int(i);
    while (i < bytes && is_target(attributes[size_t(i)])) ++i;
    end = int(i);
  } else if (lang == LANG_KOREAN && (lparam & CS_NOMOVECARET)) {
    start = 0;
    end = 1;
  }
}

}  // namespace mswin
