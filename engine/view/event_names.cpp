/*
 * Looks up event names and event codes in one static table, scanned from the top in both
 * directions. A subscription name resolves to a group, type and reason through find_event_name,
 * and a fired event's codes resolve back to a name through event_name_of. Several names can share
 * a code and several codes a name, so the order of the rows decides each answer: moving a row can
 * change results without any error. The table is constant and the lookups keep no state.
 */
#include "view/event_names.h"

namespace html {
namespace {

constexpr uint32_t M = 0x1, K = 0x2, F = 0x4, S = 0x8, B = 0x100, X = 0x1000;

// Order matters: name lookups take the first entry of a name, code lookups the first of a code.
const event_name_entry table[] = {
    {u"mousemove", M, 2, -1},
    {u"mouseenter", M, 0, -1},
    {u"mouseleave", M, 1, -1},
    {u"mouseidle", M, 8, -1},
    {u"mousetick", M, 7, -1},
    {u"mousedown", M, 4, -1},
    {u"mouseup", M, 3, -1},
    {u"wheel", M, 6, -1},
    {u"mousewheel", M, 6, -1},
    {u"mousedragrequest", M, 254, -1},
    {u"dblclick", M, 5, -1},
    {u"doubleclick", M, 5, -1},
    {u"tripleclick", M, 15, -1},
    {u"click", B, 22, -1},
    {u"click", B, 0, -1},
    {u"click", B, 128, -1},
    {u"click", B, 11, -1},
    {u"click", M, 255, -1},
    {u"input", B, 32, -1},
    {u"input", B, 2, -1},
    {u"input", B, 4, -1},
    {u"input", B, 6, -1},
    {u"input", B, 13, -1},
    {u"input", B, 5, -1},
    {u"change", B, 23, -1},
    {u"press", B, 1, -1},
    {u"changing", B, 3, -1},
    {u"submit", B, 150, -1},
    {u"reset", B, 151, -1},
    {u"expand", B, 145, -1},
    {u"collapse", B, 144, -1},
    {u"statechange", B, 149, -1},
    {u"sizechange", B, 33, -1},
    {u"visualstatechange", B, 17, -1},
    {u"disabledstatechange", B, 18, -1},
    {u"readonlystatechange", B, 27, -1},
    {u"contextmenu", B, 16, -1},
    {u"contextmenusetup", B, 15, -1},
    {u"animationend", B, 160, 0},
    {u"animationstart", B, 160, 1},
    {u"animationloop", B, 160, 2},
    {u"transitionend", B, 161, 0},
    {u"transitionstart", B, 161, 1},
    {u"mediachange", B, 24, -1},
    {u"contentchange", B, 21, -1},
    {u"inputlangchange", B, 25, -1},
    {u"pastehtml", B, 143, -1},
    {u"pastetext", B, 142, -1},
    {u"pasteimage", B, 141, -1},
    {u"popuprequest", B, 7, -1},
    {u"popupready", B, 8, -1},
    {u"popupdismissed", B, 9, -1},
    {u"popupdismissing", B, 19, -1},
    {u"tooltiprequest", B, 159, -1},
    {u"focusin", F, 1, -1},
    {u"focusout", F, 0, -1},
    {u"focus", F, 2, -1},
    {u"blur", F, 3, -1},
    {u"keydown", K, 0, -1},
    {u"keyup", K, 1, -1},
    {u"keypress", K, 2, -1},
    {u"compositionstart", K, 3, -1},
    {u"compositionend", K, 4, -1},
    {u"scroll", S, 6, -1},
    {u"scrollanimationstart", S, 11, -1},
    {u"scrollanimationend", S, 12, -1},
    {u"close", B, 194, -1},
    {u"unload", B, 194, -1},
    {u"beforeunload", B, 198, -1},
    {u"closerequest", B, 193, -1},
    {u"unloadequest", B, 193, -1},
    {u"ready", B, 195, -1},
    {u"DOMContentLoaded", B, 195, -1},
    {u"parsed", B, 196, -1},
    {u"complete", B, 152, -1},
    {u"load", B, 30, -1},
    {u"error", B, 31, -1},
    {u"paginationstart", B, 224, -1},
    {u"paginationpage", B, 225, -1},
    {u"paginationend", B, 226, -1},
    {u"newdocument", B, 192, -1},
    {u"contentmodification", B, 26, -1},
    {u"contentrequired", B, 254, -1},
    {u"drag", X, 2, -1},
    {u"dragenter", X, 0, -1},
    {u"dragleave", X, 1, -1},
    {u"drop", X, 3, -1},
    {u"dragcancel", X, 6, -1},
    {u"dragaccept", X, 7, -1},
    {u"willacceptdrop", X, 7, -1},
    {u"historystatechange", B, 157, -1},
    {u"start", B, 210, -1},
    {u"stop", B, 211, -1},
    {u"ready", B, 209, -1},
    {u"videocoordinate", B, 214, -1},
    {u"videoframeready", B, 215, -1},
};
// The same count is written out again in event_names(); this check stops the build when a row is
// added or removed without updating the number.
static_assert(sizeof(table) / sizeof(table[0]) == 96);

// Folds only A to Z, so names compare the same way under every locale; other characters must match
// exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Compares a counted string with a zero-terminated one. The test of b[i] ends the loop before b is
// read past its terminator.
bool same_name(tool::wchars a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.length; ++i)
    if (!b[i] || lower(a.start[i]) != lower(b[i])) return false;
  // Both must end together: "focus" against "focusin" passes the loop but fails here, because b[5]
  // is 'i'.
  return b[i] == 0;
}

// Reasons -1 and -2 both mean "none" and compare as 0.
int32_t normal_reason(int32_t r) { return r == -1 || r == -2 ? 0 : r; }

}  // namespace

tool::slice<event_name_entry> event_names() { return tool::slice<event_name_entry>(table, 96); }

// The first row wins: "ready" gives type 195, never the later row with 209, and "click" gives 22.
// An empty or unknown name gives null.
const event_name_entry* find_event_name(tool::wchars name) {
  for (const auto& e : table)
    if (same_name(name, e.name)) return &e;
  return nullptr;
}

tool::ustring event_name_of(uint32_t group, uint32_t type, int32_t reason) {
  for (const auto& e : table) {
    if (e.group != group || e.type != type) continue;
    // A reason of -1 on either side fits anything. For group B and type 160, reason 1 gives
    // "animationstart", while -1 and -2 both give "animationend", the first row; reason 3 fits no
    // row and gives an empty string.
    if (e.reason == -1 || reason == -1 || normal_reason(e.reason) == normal_reason(reason))
      return tool::ustring(e.name);
  }
  return tool::ustring();
}

}  // namespace html
