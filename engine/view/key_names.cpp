/*
 * Translates between numeric key codes and key names in both directions. Each lookup scans the
 * individually named keys first, then the runs of consecutive codes whose names are built from a
 * prefix and a letter or number. Both directions read the same tables, so one new entry serves
 * both, provided its code and name are not already in use.
 */
#include "view/key_names.h"

namespace html {

namespace {

struct named_key {
  uint16_t code;
  const char* name;
};

// The keys with names of their own; digits, letters, F-keys and the numpad digits are made below.
constexpr named_key named[] = {
    {32, "Space"},         {39, "Quote"},         {44, "Comma"},        {46, "Period"},
    {47, "Slash"},         {59, "Semicolon"},     {91, "BracketLeft"},  {92, "Backslash"},
    {93, "BracketRight"},  {96, "Backquote"},     {256, "Escape"},      {257, "Enter"},
    {258, "Tab"},          {259, "Backspace"},    {260, "Insert"},      {261, "Delete"},
    {262, "ArrowRight"},   {263, "ArrowLeft"},    {264, "ArrowDown"},   {265, "ArrowUp"},
    {266, "PageUp"},       {267, "PageDown"},     {268, "Home"},        {269, "End"},
    {280, "CapsLock"},     {281, "ScrollLock"},   {282, "NumLock"},     {283, "PrintScreen"},
    {284, "Pause"},        {330, "NumpadDecimal"}, {331, "NumpadDivide"}, {332, "NumpadMultiply"},
    {333, "NumpadSubtract"}, {334, "NumpadAdd"},  {335, "NumpadEnter"}, {340, "ShiftLeft"},
    {341, "ControlLeft"},  {342, "AltLeft"},      {343, "MetaLeft"},    {344, "ShiftRight"},
    {345, "ControlRight"}, {346, "AltRight"},     {347, "MetaRight"},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// The end of b is tested before its character is compared, so a longer a stops there. The last
// test rejects a shorter a: "Num" does not match "NumLock".
bool same(tool::chars a, const char* b) {
  size_t i = 0;
  for (; i < a.length; ++i)
    if (!b[i] || lower(a[i]) != lower(b[i])) return false;
  return b[i] == 0;
}

// A run of numbered names: prefix + the number from `first`, for codes from `code`.
struct numbered_run {
  const char* prefix;
  uint16_t code;
  uint16_t count;
  int first;
  // When set, the suffix counts from 'A' and `first` is not used.
  bool letters;
};
constexpr numbered_run numbered[] = {
    {"Digit", 48, 10, 0, false},
    {"Key", 65, 26, 0, true},
    {"F", 290, 25, 1, false},
    {"Numpad", 320, 10, 0, false},
};

tool::string numbered_name(const numbered_run& r, int i) {
  tool::string out(r.prefix);
  if (r.letters)
    out += char('A' + i);
  else
    out += tool::string::format("%d", r.first + i);
  return out;
}

}  // namespace

tool::string key_name_of(uint32_t code) {
  for (const named_key& k : named)
    if (k.code == code) return tool::string(k.name);
  // Code 294 lies in the F run (290 to 314) at offset 4, and that run counts from 1, so the name
  // is "F5".
  for (const numbered_run& r : numbered)
    if (code >= r.code && code < uint32_t(r.code + r.count)) return numbered_name(r, int(code - r.code));
  return tool::string();
}

int32_t key_code_of(tool::chars name) {
  for (const named_key& k : named)
    if (same(name, k.name)) return k.code;
  // Builds each numbered name and compares it whole, so "f5" gives 290 + 4 = 294 while "F05"
  // matches nothing.
  for (const numbered_run& r : numbered)
    for (int i = 0; i < r.count; ++i)
      if (same(name, numbered_name(r, i).c_str())) return r.code + i;
  return -1;
}

}  // namespace html
