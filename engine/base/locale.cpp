#include "base/locale.h"
#include "sys/nls/compare.h"

namespace tool::locale {

int compare(wchars a, wchars b, unsigned flags, wchars locale_name) {
  LCID lcid = locale_name.empty() ? LOCALE_INVARIANT : LOCALE_USER_DEFAULT;
  int r = CompareStringW(lcid, flags & 0xFF, a.start, int(a.length), b.start, int(b.length));
  return r == 0 ? -2 : r - CSTR_EQUAL;
}

}  // namespace tool::locale
