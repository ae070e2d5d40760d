/*
 * Converts text between code pages and UTF-16 and describes code pages, using sys/nls/utf.h for
 * UTF-8 and iconv for the rest. A conversion checks its arguments, resolves the pseudo code pages,
 * checks the flags for the resolved one, then takes the direct UTF-8 path or builds the whole
 * result in a string that copy_out hands over if it fits. Converters come from a per-thread cache
 * that resets a reused one before handing it out, so no locking is needed, but a converter must
 * not be closed by its user or kept across later lookups.
 */
#include "sys/nls/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

// iconv's side of every conversion is UTF-16 in host order, so char16_t buffers are used as is.
constexpr const char* k_utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Maps a Windows code page number to the names iconv_open may know it by. CP_UTF8 has no entry,
// because its conversions never reach iconv.
struct code_page_name {
  UINT code_page;
  const char* name;
  const char* alternative;  // tried when iconv lacks `name`
};

// Sorted by code page.
constexpr code_page_name k_names[] = {
    {37, "IBM037", nullptr},          {437, "IBM437", "CP437"},
    {500, "IBM500", nullptr},         {708, "ASMO-708", "ISO-8859-6"},
    {737, "CP737", nullptr},          {775, "CP775", nullptr},
    {850, "CP850", nullptr},          {852, "CP852", nullptr},
    {855, "CP855", nullptr},          {857, "CP857", nullptr},
    {858, "CP858", nullptr},          {860, "CP860", nullptr},
    {861, "CP861", nullptr},          {862, "CP862", nullptr},
    {863, "CP863", nullptr},          {864, "CP864", nullptr},
    {865, "CP865", nullptr},          {866, "CP866", nullptr},
    {869, "CP869", nullptr},          {870, "IBM870", nullptr},
    {874, "CP874", "TIS-620"},        {875, "IBM875", nullptr},
    {932, "CP932", "SHIFT_JIS"},      {936, "CP936", "GBK"},
    {949, "CP949", "EUC-KR"},         {950, "CP950", "BIG5"},
    {1026, "IBM1026", nullptr},       {1047, "IBM1047", nullptr},
    {1140, "IBM1140", nullptr},       {1200, "UTF-16LE", nullptr},
    {1201, "UTF-16BE", nullptr},      {1250, "CP1250", nullptr},
    {1251, "CP1251", nullptr},        {1252, "CP1252", nullptr},
    {1253, "CP1253", nullptr},        {1254, "CP1254", nullptr},
    {1255, "CP1255", nullptr},        {1256, "CP1256", nullptr},
    {1257, "CP1257", nullptr},        {1258, "CP1258", nullptr},
    {1361, "JOHAB", nullptr},         {10000, "MACINTOSH", nullptr},
    {10007, "MAC-CYRILLIC", nullptr}, {10029, "MAC-CENTRALEUROPE", nullptr},
    {10079, "MAC-IS", nullptr},       {12000, "UTF-32LE", nullptr},
    {12001, "UTF-32BE", nullptr},     {20127, "US-ASCII", nullptr},
    {20273, "IBM273", nullptr},       {20277, "IBM277", nullptr},
    {20278, "IBM278", nullptr},       {20280, "IBM280", nullptr},
    {20284, "IBM284", nullptr},       {20285, "IBM285", nullptr},
    {20290, "IBM290", nullptr},       {20297, "IBM297", nullptr},
    {20420, "IBM420", nullptr},       {20423, "IBM423", nullptr},
    {20424, "IBM424", nullptr},       {20866, "KOI8-R", nullptr},
    {20871, "IBM871", nullptr},       {20880, "IBM880", nullptr},
    {20905, "IBM905", nullptr},       {20932, "EUC-JP", nullptr},
    {20936, "GB2312", nullptr},       {21025, "IBM1025", nullptr},
    {21866, "KOI8-U", nullptr},       {28591, "ISO-8859-1", nullptr},
    {28592, "ISO-8859-2", nullptr},   {28593, "ISO-8859-3", nullptr},
    {28594, "ISO-8859-4", nullptr},   {28595, "ISO-8859-5", nullptr},
    {28596, "ISO-8859-6", nullptr},   {28597, "ISO-8859-7", nullptr},
    {28598, "ISO-8859-8", nullptr},   {28599, "ISO-8859-9", nullptr},
    {28600, "ISO-8859-10", nullptr},  {28601, "ISO-8859-11", nullptr},
    {28603, "ISO-8859-13", nullptr},  {28604, "ISO-8859-14", nullptr},
    {28605, "ISO-8859-15", nullptr},  {28606, "ISO-8859-16", nullptr},
    {38598, "ISO-8859-8", nullptr},   {50220, "ISO-2022-JP", nullptr},
    {50225, "ISO-2022-KR", nullptr},  {50227, "ISO-2022-CN", nullptr},
    {51932, "EUC-JP", nullptr},       {51936, "EUC-CN", nullptr},
    {51949, "EUC-KR", nullptr},       {54936, "GB18030", nullptr},
    {65000, "UTF-7", nullptr},
};

// The binary search depends on the order of k_names; an entry out of place could make existing
// code pages come back as null.
const code_page_name* find_name(UINT code_page) {
  auto it = std::lower_bound(std::begin(k_names), std::end(k_names), code_page,
                             [](const code_page_name& e, UINT cp) { return e.code_page < cp; });
  return it != std::end(k_names) && it->code_page == code_page ? it : nullptr;
}

// GetACP and GetOEMCP return the same UTF-8 choice, so the three must change together. Flags are
// checked on the resolved value, which means CP_ACP follows the UTF-8 flag rules.
UINT resolve(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
      return CP_UTF8;
    case CP_MACCP:
      return 10000;
    default:
      return code_page;
  }
}

// For these pages iconv_encode writes U+FFFD in place of bad input, instead of the caller's
// default character.
bool is_unicode(UINT cp) { return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == CP_UTF7; }

// Stateful encodings, UTF-7 and Symbol take no flags at all.
bool takes_no_flags(UINT cp) {
  switch (cp) {
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case CP_UTF7:
    case CP_SYMBOL:
      return true;
    default:
      return cp >= 57002 && cp <= 57011;
  }
}

bool mb_flags_valid(UINT cp, DWORD flags) {
  if (cp == CP_UTF8 || cp == 54936) return (flags & ~MB_ERR_INVALID_CHARS) == 0;
  if (takes_no_flags(cp)) return flags == 0;
  if (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) return false;
  return (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
}

// WC_ERR_INVALID_CHARS passes for UTF-8 and 54936 alone, so those are the code pages for which
// WideCharToMultiByte can run in strict mode.
bool wc_flags_valid(UINT cp, DWORD flags) {
  if (cp == CP_UTF8 || cp == 54936) return (flags & ~WC_ERR_INVALID_CHARS) == 0;
  if (takes_no_flags(cp)) return flags == 0;
  return (flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) ==
         0;
}

// Windows maps the five bytes 1252 leaves undefined to the C1 controls of the same value, both
// ways; iconv rejects them.
bool cp1252_hole(unsigned v) { return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D; }

// iconv_open reports failure with this value, so it also marks an empty cache slot.
const iconv_t k_no_iconv = reinterpret_cast<iconv_t>(-1);

// Opening a converter costs far more than a short conversion, so each thread keeps a few.
class iconv_cache {
 public:
  ~iconv_cache() {
    for (entry& e : entries_)
      if (e.cd != k_no_iconv) iconv_close(e.cd);
  }

  // A converter in its initial state, or k_no_iconv when iconv does not know the code page.
  iconv_t get(UINT cp, bool encode) {
    for (entry& e : entries_) {
      if (e.cd != k_no_iconv && e.code_page == cp && e.encode == encode) {
        // The last conversion may have stopped midway and left shift state behind; a null input
        // resets it before reuse.
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    const code_page_name* name = find_name(cp);
    if (!name) return k_no_iconv;
    // Opened before a slot is chosen, so an unknown name evicts nothing. Failures are not
    // remembered and are tried again on the next call.
    iconv_t cd = open(name->name, encode);
    if (cd == k_no_iconv && name->alternative) cd = open(name->alternative, encode);
    if (cd == k_no_iconv) return k_no_iconv;
    // Slots are replaced in the order they were filled, whether or not they were used since: the
    // ninth converter opened closes the first.
    entry& slot = entries_[next_++ % std::size(entries_)];
    if (slot.cd != k_no_iconv) iconv_close(slot.cd);
    slot = {cp, encode, cd};
    return cd;
  }

 private:
  static iconv_t open(const char* name, bool encode) {
    return encode ? iconv_open(name, k_utf16) : iconv_open(k_utf16, name);
  }

  struct entry {
    UINT code_page = 0;
    bool encode = false;
    iconv_t cd = k_no_iconv;
  };
  entry entries_[8];
  unsigned next_ = 0;
};

thread_local iconv_cache t_iconv;

enum class outcome { ok, invalid, unknown_code_page };

// Runs iconv over the input, growing `out` as needed; returns 0 or the errno that stopped it.
// A null `in` flushes the converter back to its initial state.
template <typename Out>
int run_iconv(iconv_t cd, char** in, size_t* in_left, Out& out, size_t& used) {
  using unit = typename Out::value_type;
  // iconv advances the input pointer and the output position even when it stops, so after E2BIG
  // the loop goes on from there with a larger buffer. The output pointer is taken anew each round
  // because resize may move the storage.
  for (;;) {
    char* o = reinterpret_cast<char*>(out.data() + used);
    size_t o_left = (out.size() - used) * sizeof(unit);
    size_t r = iconv(cd, in, in_left, &o, &o_left);
    int err = r == static_cast<size_t>(-1) ? errno : 0;
    used = (o - reinterpret_cast<char*>(out.data())) / sizeof(unit);
    if (err != E2BIG) return err;
    out.resize(out.size() * 2 + 16);
  }
}

template <typename Out>
void append(Out& out, size_t& used, const typename Out::value_type* units, size_t count) {
  if (out.size() - used < count) out.resize(out.size() * 2 + count);
  std::copy(units, units + count, out.data() + used);
  used += count;
}

outcome iconv_decode(UINT cp, const char* src, size_t size, bool strict, std::u16string& out) {
  iconv_t cd = t_iconv.get(cp, false);
  if (cd == k_no_iconv) return outcome::unknown_code_page;
  out.assign(size + 16, u'\0');
  size_t used = 0;
  char* in = const_cast<char*>(src);
  size_t in_left = size;
  while (in_left > 0) {
    int err = run_iconv(cd, &in, &in_left, out, used);
    if (err == 0) break;
    // EILSEQ is an invalid sequence and EINVAL one cut off at the end of the input; both are
    // handled as a bad byte here, while other errors end the conversion.
    if (err != EILSEQ && err != EINVAL) return outcome::unknown_code_page;
    // One byte at a time is skipped: the decoder resynchronises on the next.
    auto b = static_cast<unsigned char>(*in);
    // Take bytes 41 81 42 in code page 1252: iconv writes A and stops at 81, U+0081 is appended,
    // and the next round converts B. A hole is not an error even in strict mode, while other bad
    // bytes become U+FFFD or end the conversion.
    char16_t c = cp == 1252 && cp1252_hole(b) ? b : 0xFFFD;
    if (c == 0xFFFD && strict) return outcome::invalid;
    append(out, used, &c, 1);
    ++in;
    --in_left;
  }
  // A decoder may hold back a character to see whether it combines with the next one; the flush
  // writes it out before out is trimmed.
  run_iconv(cd, nullptr, nullptr, out, used);
  out.resize(used);
  return outcome::ok;
}

outcome iconv_encode(UINT cp, const char16_t* src, size_t size, bool strict, const char* default_char,
                     bool& used_default, std::string& out) {
  iconv_t cd = t_iconv.get(cp, true);
  if (cd == k_no_iconv) return outcome::unknown_code_page;
  // A default character is one byte, or two when it starts with a lead byte of a DBCS code page.
  const char* fallback = default_char ? default_char : "?";
  // Just the bytes that make up one character are used: "?" gives 1, and the bytes 81 48 give 2.
  // strnlen keeps a lone lead byte from pulling in the terminator.
  size_t fallback_size = static_cast<unsigned char>(fallback[0]) < 0x80 ? 1 : strnlen(fallback, 2);

  out.assign(size * 2 + 16, '\0');
  size_t used = 0;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
  size_t in_left = size * sizeof(char16_t);
  while (in_left > 0) {
    int err = run_iconv(cd, &in, &in_left, out, used);
    if (err == 0) break;
    if (err != EILSEQ && err != EINVAL) return outcome::unknown_code_page;
    if (strict) return outcome::invalid;
    char16_t u, next;
    std::memcpy(&u, in, sizeof u);
    size_t units = 1;
    // A surrogate pair is one character, so D83D DE00 encoded to 1252 gives one default character,
    // not two. The length test keeps the look-ahead inside the input; an unpaired surrogate counts
    // as one unit.
    if (u >= 0xD800 && u <= 0xDBFF && in_left >= 2 * sizeof(char16_t)) {
      std::memcpy(&next, in + sizeof u, sizeof next);
      if (next >= 0xDC00 && next <= 0xDFFF) units = 2;
    }
    if (cp == 1252 && cp1252_hole(u)) {
      char b = static_cast<char>(u);
      append(out, used, &b, 1);
    } else if (is_unicode(cp)) {
      // The replacement goes through the converter, so it comes out in the target's own encoding
      // and byte order. used_default stays as it was, since no default character was written.
      char16_t replacement = 0xFFFD;
      char* r = reinterpret_cast<char*>(&replacement);
      size_t r_left = sizeof replacement;
      run_iconv(cd, &r, &r_left, out, used);
    } else {
      // Back to the initial shift state first, or a stateful encoder would give the default
      // character's bytes another meaning.
      run_iconv(cd, nullptr, nullptr, out, used);
      append(out, used, fallback, fallback_size);
      used_default = true;
    }
    in += units * sizeof(char16_t);
    in_left -= units * sizeof(char16_t);
  }
  // A stateful encoder still owes the sequence back to its initial state; it is part of the output
  // and counts in the returned length.
  run_iconv(cd, nullptr, nullptr, out, used);
  out.resize(used);
  return outcome::ok;
}

// The result of a conversion whose full length is `length`, after it wrote what fit.
int finish(size_t length, size_t capacity) {
  // Checked first, because a larger length would not survive the cast to int. A capacity of 0 asks
  // for the length: length 5 returns 5 with capacity 0 or 5, and fails with capacity 4.
  if (length > static_cast<size_t>(INT_MAX)) return fail_with_error(ERROR_ARITHMETIC_OVERFLOW);
  if (capacity != 0 && length > capacity) return fail_with_error(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<int>(length);
}

template <typename Unit>
int copy_out(const std::basic_string<Unit>& out, Unit* dst, size_t capacity) {
  int n = finish(out.size(), capacity);
  // A result too long for dst leaves it untouched. No terminator is added here; there is one only
  // if the source range included it.
  if (n > 0 && capacity != 0) std::copy(out.begin(), out.end(), dst);
  return n;
}

}  // namespace

UINT WINAPI GetACP() { return CP_UTF8; }

UINT WINAPI GetOEMCP() { return CP_UTF8; }

BOOL WINAPI IsValidCodePage(UINT code_page) {
  if (code_page == CP_UTF8) return TRUE;
  if (code_page <= CP_THREAD_ACP) return FALSE;
  return t_iconv.get(code_page, false) != k_no_iconv && t_iconv.get(code_page, true) != k_no_iconv;
}

BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info) {
  if (sys::injected_failure("GetCPInfo")) return FALSE;
  if (!info) return fail_with_error(ERROR_INVALID_PARAMETER);
  UINT cp = resolve(code_page);
  // Filled in a local, so a failure below leaves *info as it was.
  CPINFO r = {};
  r.DefaultChar[0] = '?';
  switch (cp) {
    case CP_UTF8:
    case 12000:
    case 12001:
      r.MaxCharSize = 4;
      break;
    case 1200:
    case 1201:
      r.MaxCharSize = 2;
      break;
    case CP_UTF7:
      r.MaxCharSize = 5;
      break;
    default: {
      // The default character is what '?' encodes to (0x6F in EBCDIC pages).
      iconv_t enc = t_iconv.get(cp, true);
      if (enc == k_no_iconv) return fail_with_error(ERROR_INVALID_PARAMETER);
      char16_t question = u'?';
      char* in = reinterpret_cast<char*>(&question);
      size_t in_left = sizeof question;
      char out[4];
      char* o = out;
      size_t o_left = sizeof out;
      if (iconv(enc, &in, &in_left, &o, &o_left) != static_cast<size_t>(-1) && o - out == 1)
        r.DefaultChar[0] = static_cast<BYTE>(out[0]);
      // A lead byte is one that iconv finds incomplete on its own.
      iconv_t dec = t_iconv.get(cp, false);
      if (dec == k_no_iconv) return fail_with_error(ERROR_INVALID_PARAMETER);
      bool lead[256] = {};
      bool any_lead = false;
      for (unsigned b = 0x80; b < 0x100; ++b) {
        // The byte tried before may have left the decoder waiting for a second one, so it is reset
        // for each probe.
        iconv(dec, nullptr, nullptr, nullptr, nullptr);
        char byte = static_cast<char>(b);
        char16_t unit[4];
        char* bi = &byte;
        size_t bi_left = 1;
        char* uo = reinterpret_cast<char*>(unit);
        size_t uo_left = sizeof unit;
        if (iconv(dec, &bi, &bi_left, &uo, &uo_left) == static_cast<size_t>(-1) && errno == EINVAL)
          lead[b] = any_lead = true;
      }
      size_t n = 0;
      // Ranges are stored as first and last byte: lead bytes 81 to 9F and E0 to FC give 81 9F E0
      // FC 00 00. The bound keeps the closing zero pair, and b = last resumes the scan after the
      // range.
      for (unsigned b = 0x80; b < 0x100 && n + 2 < MAX_LEADBYTES; ++b) {
        if (!lead[b]) continue;
        unsigned last = b;
        while (last + 1 < 0x100 && lead[last + 1]) ++last;
        r.LeadByte[n++] = static_cast<BYTE>(b);
        r.LeadByte[n++] = static_cast<BYTE>(last);
        b = last;
      }
      // The order matters: stateful pages and 54936 are settled before the lead-byte test, which
      // can tell only one byte from two.
      r.MaxCharSize = takes_no_flags(cp) ? 5 : cp == 54936 ? 4 : any_lead ? 2 : 1;
    }
  }
  *info = r;
  return TRUE;
}

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_length, LPWSTR dst,
                               int dst_length) {
  if (sys::injected_failure("MultiByteToWideChar")) return 0;
  // A length of -1 means a terminated string; 0 and other negatives are refused. A null dst is
  // allowed with a dst_length of 0, which asks for the needed length.
  if (!src || src_length == 0 || src_length < -1 || dst_length < 0 || (dst_length > 0 && !dst) ||
      static_cast<const void*>(src) == static_cast<const void*>(dst))
    return fail_with_error(ERROR_INVALID_PARAMETER);
  UINT cp = resolve(code_page);
  if (!mb_flags_valid(cp, flags)) return fail_with_error(ERROR_INVALID_FLAGS);

  // With -1 the terminator is converted and counted too: "abc" has size 4.
  size_t size = src_length == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_length);
  size_t capacity = static_cast<size_t>(dst_length);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  if (cp == CP_UTF8) {
    sys::utf_result r = sys::utf8_to_utf16(src, size, dst, capacity, strict);
    // Tested before finish, so bad input is reported as such even when the buffer is also too
    // small.
    if (r.invalid && strict) return fail_with_error(ERROR_NO_UNICODE_TRANSLATION);
    return finish(r.length, capacity);
  }
  std::u16string out;
  switch (iconv_decode(cp, src, size, strict, out)) {
    case outcome::unknown_code_page:
      return fail_with_error(ERROR_INVALID_PARAMETER);
    case outcome::invalid:
      return fail_with_error(ERROR_NO_UNICODE_TRANSLATION);
    case outcome::ok:
      break;
  }
  return copy_out(out, dst, capacity);
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_length, LPSTR dst,
                               int dst_length, LPCSTR default_char, LPBOOL used_default_char) {
  if (sys::injected_failure("WideCharToMultiByte")) return 0;
  if (!src || src_length == 0 || src_length < -1 || dst_length < 0 || (dst_length > 0 && !dst) ||
      static_cast<const void*>(src) == static_cast<const void*>(dst))
    return fail_with_error(ERROR_INVALID_PARAMETER);
  UINT cp = resolve(code_page);
  if (!wc_flags_valid(cp, flags)) return fail_with_error(ERROR_INVALID_FLAGS);
  // UTF-8 and UTF-7 represent everything, so a default character makes no sense there.
  if ((cp == CP_UTF8 || cp == CP_UTF7) && (default_char || used_default_char))
    return fail_with_error(ERROR_INVALID_PARAMETER);

  size_t size =
      src_length == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(src_length);
  size_t capacity = static_cast<size_t>(dst_length);
  bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
  if (cp == CP_UTF8) {
    sys::utf_result r = sys::utf16_to_utf8(src, size, dst, capacity, strict);
    if (r.invalid && strict) return fail_with_error(ERROR_NO_UNICODE_TRANSLATION);
    return finish(r.length, capacity);
  }
  std::string out;
  bool used_default = false;
  switch (iconv_encode(cp, src, size, strict, default_char, used_default, out)) {
    case outcome::unknown_code_page:
      return fail_with_error(ERROR_INVALID_PARAMETER);
    case outcome::invalid:
      return fail_with_error(ERROR_NO_UNICODE_TRANSLATION);
    case outcome::ok:
      break;
  }
  // Set before the buffer check in copy_out, so a length query or a buffer that is too small
  // reports it too.
  if (used_default_char) *used_default_char = used_default ? TRUE : FALSE;
  return copy_out(out, dst, capacity);
}
