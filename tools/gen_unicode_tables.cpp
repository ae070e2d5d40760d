// Writes engine/base/unicode_tables.inc: the character-class range lists and the case triples of
// tool::char_table, taken from the Unicode Character Database that ICU carries. The engine itself
// never links ICU; run tools/gen_unicode_tables.sh after an ICU upgrade and commit the result.
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

constexpr int class_count = 51;
constexpr UChar32 last_code_point = 0x10FFFF;

int general_category_class(int8_t gc) {
  switch (gc) {
    case U_NON_SPACING_MARK:
      return 0;
    case U_COMBINING_SPACING_MARK:
      return 1;
    case U_ENCLOSING_MARK:
      return 2;
    case U_DECIMAL_DIGIT_NUMBER:
      return 3;
    case U_LETTER_NUMBER:
      return 4;
    case U_OTHER_NUMBER:
      return 5;
    case U_SPACE_SEPARATOR:
      return 6;
    case U_LINE_SEPARATOR:
      return 7;
    case U_PARAGRAPH_SEPARATOR:
      return 8;
    case U_CONTROL_CHAR:
      return 9;
    case U_FORMAT_CHAR:
      return 10;
    case U_PRIVATE_USE_CHAR:
      return 12;
    case U_UPPERCASE_LETTER:
      return 14;
    case U_LOWERCASE_LETTER:
      return 15;
    case U_TITLECASE_LETTER:
      return 16;
    case U_MODIFIER_LETTER:
      return 17;
    case U_OTHER_LETTER:
      return 18;
    case U_CONNECTOR_PUNCTUATION:
      return 19;
    case U_DASH_PUNCTUATION:
      return 20;
    case U_START_PUNCTUATION:
      return 21;
    case U_END_PUNCTUATION:
      return 22;
    case U_OTHER_PUNCTUATION:
      return 23;
    case U_MATH_SYMBOL:
      return 24;
    case U_CURRENCY_SYMBOL:
      return 25;
    case U_MODIFIER_SYMBOL:
      return 26;
    case U_OTHER_SYMBOL:
      return 27;
    case U_INITIAL_PUNCTUATION:
      return 47;
    case U_FINAL_PUNCTUATION:
      return 48;
    default:
      return -1;  // unassigned (class 13 stays empty) and surrogates
  }
}

int bidi_class(UCharDirection d) {
  switch (d) {
    case U_LEFT_TO_RIGHT:
      return 28;
    case U_RIGHT_TO_LEFT:
      return 29;
    case U_EUROPEAN_NUMBER:
      return 30;
    case U_EUROPEAN_NUMBER_SEPARATOR:
      return 31;
    case U_EUROPEAN_NUMBER_TERMINATOR:
      return 32;
    case U_ARABIC_NUMBER:
      return 33;
    case U_COMMON_NUMBER_SEPARATOR:
      return 34;
    case U_BLOCK_SEPARATOR:
      return 35;
    case U_SEGMENT_SEPARATOR:
      return 36;
    case U_WHITE_SPACE_NEUTRAL:
      return 37;
    case U_OTHER_NEUTRAL:
      return 38;
    case U_RIGHT_TO_LEFT_ARABIC:
      return 49;
    default:
      return -1;
  }
}

bool is_letter(int8_t gc) {
  return gc == U_UPPERCASE_LETTER || gc == U_LOWERCASE_LETTER || gc == U_TITLECASE_LETTER ||
         gc == U_MODIFIER_LETTER || gc == U_OTHER_LETTER;
}

uint64_t classes_of(UChar32 c) {
  uint64_t bits = 0;
  auto set = [&](int n) {
    if (n >= 0) bits |= uint64_t(1) << n;
  };
  int8_t gc = u_charType(c);
  set(general_category_class(gc));
  if (c > 0xFFFF) set(11);
  set(bidi_class(u_charDirection(c)));
  if (u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) == U_DT_CANONICAL) set(39);
  // Supplementary private use is left out of the assigned set, which so ends at U+E01EF.
  if (gc != U_UNASSIGNED && !(gc == U_PRIVATE_USE_CHAR && c >= 0xF0000)) set(46);
  if (is_letter(gc) && (u_tolower(c) != c || u_toupper(c) != c || u_totitle(c) != c)) set(50);
  return bits;
}

struct range {
  UChar32 first, last;
};

void write_ranges(FILE* out, int n, const std::vector<range>& list) {
  std::fprintf(out, "static const code_range class_%d[] = {", n);
  for (size_t i = 0; i < list.size(); ++i)
    std::fprintf(out, "%s{0x%X,0x%X},", i % 8 == 0 ? "\n" : "", unsigned(list[i].first),
                 unsigned(list[i].last));
  std::fprintf(out, "\n};\n");
}

void write_triples(FILE* out, const char* name, int8_t category, UChar32 (*second)(UChar32),
                   UChar32 (*third)(UChar32)) {
  std::fprintf(out, "static const case_triple %s[] = {", name);
  int n = 0;
  for (UChar32 c = 0; c <= last_code_point; ++c) {
    if (u_charType(c) != category) continue;
    UChar32 b = second(c), t = third(c);
    if (b == c && t == c) continue;  // no mapping: not found means unchanged
    std::fprintf(out, "%s{0x%X,0x%X,0x%X},", n++ % 6 == 0 ? "\n" : "", unsigned(c), unsigned(b), unsigned(t));
  }
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::vector<range>> lists(class_count);
  for (UChar32 c = 0; c <= last_code_point; ++c) {
    uint64_t bits = classes_of(c);
    for (int n = 0; n < class_count; ++n) {
      if (!(bits >> n & 1)) continue;
      auto& l = lists[size_t(n)];
      if (!l.empty() && l.back().last == c - 1)
        l.back().last = c;
      else
        l.push_back({c, c});
    }
  }
  std::fprintf(out, "// Generated by tools/gen_unicode_tables.cpp from ICU %s (Unicode %s). Do not edit.\n",
               U_ICU_VERSION, U_UNICODE_VERSION);
  for (int n = 0; n < class_count; ++n)
    if (!lists[size_t(n)].empty()) write_ranges(out, n, lists[size_t(n)]);
  std::fprintf(out, "static const range_list class_ranges[%d] = {\n", class_count);
  for (int n = 0; n < class_count; ++n) {
    if (lists[size_t(n)].empty())
      std::fprintf(out, "{nullptr, 0},\n");
    else
      std::fprintf(out, "{class_%d, %zu},\n", n, lists[size_t(n)].size());
  }
  std::fprintf(out, "};\n");
  // {upper, lower, title}, {lower, upper, title}, {title, upper, lower}
  write_triples(out, "upper_letters", U_UPPERCASE_LETTER, u_tolower, u_totitle);
  write_triples(out, "lower_letters", U_LOWERCASE_LETTER, u_toupper, u_totitle);
  write_triples(out, "title_letters", U_TITLECASE_LETTER, u_toupper, u_tolower);
  return std::fclose(out) == 0 ? 0 : 1;
}
