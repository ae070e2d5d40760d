#include "base/charset.h"
#include <algorithm>
#include <string_view>
#include "base/string.h"
#include "base/utf.h"
#include "sys/windows.h"

namespace tool {
namespace {

struct charset_entry {
  const char* name;
  UINT code_page;
};

// Sorted by name.
constexpr charset_entry k_charsets[] = {
    {"asmo-708", 708},
    {"big5", 950},
    {"cp1026", 1026},
    {"cp866", 866},
    {"cp870", 870},
    {"csiso2022jp", 50221},
    {"dos-720", 720},
    {"dos-862", 862},
    {"ebcdic-cp-us", 37},
    {"euc-cn", 51936},
    {"euc-jp", 51932},
    {"euc-kr", 51949},
    {"gb2312", 936},
    {"gbk", 936},
    {"hz-gb-2312", 52936},
    {"ibm437", 437},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm857", 857},
    {"ibm861", 861},
    {"ibm869", 869},
    {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225},
    {"iso-8859-1", 1252},
    {"iso-8859-15", 28605},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"johab", 1361},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ks_c_5601-1987", 949},
    {"macintosh", 10000},
    {"oem", 1},
    {"shift_jis", 932},
    {"system", 0},
    {"us-ascii", 1252},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-874", 874},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-ebcdic-arabic", 20420},
    {"x-ebcdic-cp-us-euro", 1140},
    {"x-ebcdic-cyrillicrussian", 20880},
    {"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {"x-ebcdic-denmarknorway", 20277},
    {"x-ebcdic-denmarknorway-euro", 1142},
    {"x-ebcdic-finlandsweden", 20278},
    {"x-ebcdic-finlandsweden-euro", 1143},
    {"x-ebcdic-france-euro", 1147},
    {"x-ebcdic-germany", 20273},
    {"x-ebcdic-germany-euro", 1141},
    {"x-ebcdic-greek", 20423},
    {"x-ebcdic-greekmodern", 875},
    {"x-ebcdic-hebrew", 20424},
    {"x-ebcdic-icelandic", 20871},
    {"x-ebcdic-icelandic-euro", 1149},
    {"x-ebcdic-international-euro", 1148},
    {"x-ebcdic-italy", 20280},
    {"x-ebcdic-italy-euro", 1144},
    {"x-ebcdic-japaneseandjapaneselatin", 50939},
    {"x-ebcdic-japaneseandkana", 50930},
    {"x-ebcdic-japaneseanduscanada", 50931},
    {"x-ebcdic-japanesekatakana", 20290},
    {"x-ebcdic-koreanandkoreanextended", 50933},
    {"x-ebcdic-koreanextended", 20833},
    {"x-ebcdic-simplifiedchinese", 50935},
    {"x-ebcdic-spain", 20284},
    {"x-ebcdic-spain-euro", 1145},
    {"x-ebcdic-thai", 20838},
    {"x-ebcdic-traditionalchinese", 50937},
    {"x-ebcdic-turkish", 20905},
    {"x-ebcdic-uk", 20285},
    {"x-ebcdic-uk-euro", 1146},
    {"x-europa", 29001},
    {"x-ia5", 20105},
    {"x-ia5-german", 20106},
    {"x-ia5-norwegian", 20108},
    {"x-ia5-swedish", 20107},
    {"x-iscii-as", 57006},
    {"x-iscii-be", 57003},
    {"x-iscii-de", 57002},
    {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-or", 57007},
    {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-mac-arabic", 10004},
    {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006},
    {"x-mac-hebrew", 10005},
    {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001},
    {"x-mac-korean", 10003},
    {"x-mac-turkish", 10081},
};

constexpr size_t k_longest_name = 33;

}  // namespace

UINT charset_code_page(chars name) {
  if (name.length < 3 || name.length > k_longest_name) return 0;
  char lower[k_longest_name];
  for (size_t i = 0; i < name.length; ++i) {
    char c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  }
  std::string_view key(lower, name.length);
  auto it = std::lower_bound(std::begin(k_charsets), std::end(k_charsets), key,
                             [](const charset_entry& e, std::string_view k) { return std::string_view(e.name) < k; });
  return it != std::end(k_charsets) && it->name == key ? it->code_page : 0;
}

template <>
bool ustring::from_charset(tool::bytes data, tool::chars charset, ustring& out) {
  UINT code_page = charset_code_page(charset);
  if (code_page == 0) return false;
  out.clear();
  if (data.empty()) return true;
  if (code_page == CP_UTF8) {
    out = u8::to_ustring(tool::chars(reinterpret_cast<const char*>(data.start), data.length));
    return true;
  }
  if (code_page == 1200 || code_page == 1201) {
    // An odd last byte is dropped from little-endian text and taken as a high byte in big-endian.
    size_t units = code_page == 1200 ? data.length / 2 : (data.length + 1) / 2;
    if (!out.set_length(units, false)) return false;
    for (size_t i = 0; i < units; ++i) {
      uint8_t first = data[2 * i], second = 2 * i + 1 < data.length ? data[2 * i + 1] : 0;
      out.buffer()[i] = code_page == 1200 ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    return true;
  }
  if (data.length > 0x7FFFFFFF) return false;
  auto source = reinterpret_cast<LPCSTR>(data.start);
  int length = MultiByteToWideChar(code_page, 0, source, int(data.length), nullptr, 0);
  if (length <= 0 || !out.set_length(size_t(length), false)) return false;
  if (MultiByteToWideChar(code_page, 0, source, int(data.length), out.buffer(), length) != length) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tool
