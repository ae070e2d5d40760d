// Number and currency text in a locale's conventions (or a caller's), from a plain number text:
// an optional '-', decimal digits and an optional fraction after '.'.
//
// Patterns that separate the number from the currency symbol or the sign use one ordinary space,
// as Windows writes them.
#pragma once

#include "sys/nls/locale_info.h"
#include "sys/wintypes.h"

struct NUMBERFMTW {
  UINT NumDigits;    // 0 to 9
  UINT LeadingZero;  // 0 or 1
  UINT Grouping;     // 3: 123,456,789; 32: 12,34,56,789; 30: 123456,789; 0: none
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;  // 0 (1.1), 1 -1.1, 2 - 1.1, 3 1.1-, 4 1.1 -
};

struct CURRENCYFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;  // 0 to 15, the LOCALE_INEGCURR patterns
  UINT PositiveOrder;  // 0 $1.1, 1 1.1$, 2 $ 1.1, 3 1.1 $
  LPWSTR lpCurrencySymbol;
};

// Return the characters written with the terminator, or the size needed when `size` is 0.
// ERROR_INVALID_PARAMETER for a number text of another form, an unknown locale or a format field
// out of range; ERROR_INVALID_FLAGS for flags other than LOCALE_NOUSEROVERRIDE, which goes only
// with a null format; ERROR_INSUFFICIENT_BUFFER when the text does not fit.
int WINAPI GetNumberFormatEx(LPCWSTR locale_name, DWORD flags, LPCWSTR value, const NUMBERFMTW* format,
                             LPWSTR number, int size);
int WINAPI GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR number,
                            int size);
int WINAPI GetCurrencyFormatEx(LPCWSTR locale_name, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format,
                               LPWSTR currency, int size);
int WINAPI GetCurrencyFormatW(LCID locale, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format,
                              LPWSTR currency, int size);
