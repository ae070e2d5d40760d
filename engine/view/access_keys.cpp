/*
 * Translates between numeric key codes, their names and the compact access-key text, and turns
 * that text into a menu label. key_code_name is the centre: it tries the computed names first and
 * then the fixed table, and both the reverse lookup and access_key_text are built on it. The label
 * function works on text alone and never goes back to a code. Names are views of static storage,
 * so looking one up allocates nothing.
 */
#include "view/access_keys.h"

#include <cstring>

namespace html {
namespace {

// Pairs a code outside the computed ranges with its name; key_code_name searches these linearly.
struct named_key {
  uint32_t code;
  const char16_t* name;
};

// Letters and digits are computed; these are the others.
constexpr named_key named_keys[] = {
    {32, u"Space"},          {39, u"Quote"},          {44, u"Comma"},          {46, u"Period"},
    {47, u"Slash"},          {59, u"Semicolon"},      {91, u"BracketLeft"},    {92, u"Backslash"},
    {93, u"BracketRight"},   {96, u"Backquote"},      {256, u"Escape"},        {257, u"Enter"},
    {258, u"Tab"},           {259, u"Backspace"},     {260, u"Insert"},        {261, u"Delete"},
    {262, u"ArrowRight"},    {263, u"ArrowLeft"},     {264, u"ArrowDown"},     {265, u"ArrowUp"},
    {266, u"PageUp"},        {267, u"PageDown"},      {268, u"Home"},          {269, u"End"},
    {280, u"CapsLock"},      {281, u"ScrollLock"},    {282, u"NumLock"},       {283, u"PrintScreen"},
    {284, u"Pause"},         {330, u"NumpadDecimal"}, {331, u"NumpadDivide"},  {332, u"NumpadMultiply"},
    {333, u"NumpadSubtract"}, {334, u"NumpadAdd"},    {335, u"NumpadEnter"},   {340, u"ShiftLeft"},
    {341, u"ControlLeft"},   {342, u"AltLeft"},       {343, u"MetaLeft"},      {344, u"ShiftRight"},
    {345, u"ControlRight"},  {346, u"AltRight"},      {347, u"MetaRight"},
};

// The computed names: "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F25", "Numpad0".."Numpad9".
const char16_t* computed_name(uint32_t code) {
  // One row per computed key: letters start at row 0, digits at 26, function keys at 36 and numpad
  // digits at 61. Ten units hold the longest name, "Numpad0", and its terminator.
  static char16_t names[26 + 10 + 25 + 10][10];
  static bool made = [] {
    auto put = [](char16_t* out, const char* prefix, int number, char16_t letter) {
      int n = 0;
      for (const char* p = prefix; *p; ++p) out[n++] = char16_t(*p);
      // A nonzero letter wins over the number, so the "Key" rows can pass 0 as their number.
      if (letter) {
        out[n++] = letter;
      } else {
        // Two digits are the most this writes, enough for F25; a leading zero is left out.
        if (number >= 10) out[n++] = char16_t(u'0' + number / 10);
        out[n++] = char16_t(u'0' + number % 10);
      }
      out[n] = 0;
    };
    for (int i = 0; i < 26; ++i) put(names[i], "Key", 0, char16_t(u'A' + i));
    for (int i = 0; i < 10; ++i) put(names[26 + i], "Digit", i, 0);
    for (int i = 0; i < 25; ++i) put(names[36 + i], "F", i + 1, 0);
    for (int i = 0; i < 10; ++i) put(names[61 + i], "Numpad", i, 0);
    return true;
  }();
  (void)made;
  if (code >= 65 && code <= 90) return names[code - 65];
  if (code >= 48 && code <= 57) return names[26 + code - 48];
  // Code 291 lands on row 37, which was filled with i = 1 and so reads "F2".
  if (code >= 290 && code <= 314) return names[36 + code - 290];
  if (code >= 320 && code <= 329) return names[61 + code - 320];
  return nullptr;
}

bool starts_with(tool::wchars text, const char16_t* prefix) {
  size_t n = std::char_traits<char16_t>::length(prefix);
  return text.length >= n && std::char_traits<char16_t>::compare(text.start, prefix, n) == 0;
}

}  // namespace

tool::wchars key_code_name(uint32_t code) {
  if (const char16_t* n = computed_name(code)) return tool::wchars(n);
  for (const named_key& k : named_keys)
    if (k.code == code) return tool::wchars(k.name);
  return tool::wchars();
}

uint32_t key_code_of_name(tool::wchars name) {
  if (!name.length) return 0;
  // Tries every code from 32 to 347 until a name matches in full, case included. Zero can mean "no
  // such key" because the scan starts above it.
  for (uint32_t code = 32; code < 348; ++code)
    if (key_code_name(code) == name) return code;
  return 0;
}

tool::ustring access_key_text(uint32_t key_code, uint32_t key_state) {
  // The state is a bit mask: 0x1 Control, 0x2 Shift, 0x4 Alt. Only Shift by itself is refused;
  // together with another modifier it becomes the "_" below.
  if (key_state == 0x2 || key_code == 348) return tool::ustring();
  tool::wchars name = key_code_name(key_code);
  if (!name.length) return tool::ustring();
  // Code 83 with state 0x3 gives "^_KeyS", code 70 with 0x4 gives "KeyF", and code 291 with 0
  // gives "!F2".
  tool::ustring r;
  if (key_state & 0x1)
    r += u"^";
  else if (!(key_state & 0x4))
    r += u"!";
  if (key_state & 0x2) r += u"_";
  r += name;
  return r;
}

tool::ustring access_key_display_text(tool::wchars text) {
  tool::ustring r;
  tool::wchars rest = text;
  if (starts_with(text, u"^")) {
    r += u"Ctrl+";
    rest = rest.prune(1);
  } else if (starts_with(text, u"_")) {
    r += u"Shift+";
    rest = rest.prune(1);
  } else if (starts_with(text, u"!")) {
    rest = rest.prune(1);
  } else {
    // No prefix means Alt, mirroring access_key_text, which writes nothing for it.
    r += u"Alt+";
  }
  // The length test keeps a bare "Key" whole, so a label never loses its entire key part. "Digit5"
  // is shortened to "5" in the same way; other names are shown as they are.
  if (starts_with(rest, u"Key") && rest.length > 3)
    rest = rest.prune(3);
  else if (starts_with(rest, u"Digit") && rest.length > 5)
    rest = rest.prune(5);
  r += rest;
  return r;
}

}  // namespace html
