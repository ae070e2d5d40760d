// Uniscribe as the GDI backend's text analysis calls it: itemising a paragraph into runs of one
// script and one bidi level, logical attributes for line breaking, shaping a run with the font
// selected into a device context, and placing its glyphs. Script ids are those the layer's
// DirectWrite analyzer reports, so both analyses describe a text alike; the break attributes come
// from the same line-break iterator.
#pragma once

#include "sys/gdi/gdi.h"
#include "sys/wintypes.h"

inline constexpr HRESULT USP_E_SCRIPT_NOT_IN_FONT = HRESULT(0x80040200);

struct SCRIPT_CONTROL {
  DWORD uDefaultLanguage : 16;
  DWORD fContextDigits : 1;
  DWORD fInvertPreBoundDir : 1;
  DWORD fInvertPostBoundDir : 1;
  DWORD fLinkStringBefore : 1;
  DWORD fLinkStringAfter : 1;
  DWORD fNeutralOverride : 1;
  DWORD fNumericOverride : 1;
  DWORD fLegacyBidiClass : 1;
  DWORD fMergeNeutralItems : 1;
  DWORD fUseStandardBidi : 1;
  DWORD fReserved : 6;
};
static_assert(sizeof(SCRIPT_CONTROL) == 4);

struct SCRIPT_STATE {
  WORD uBidiLevel : 5;
  WORD fOverrideDirection : 1;
  WORD fInhibitSymSwap : 1;
  WORD fCharShape : 1;
  WORD fDigitSubstitute : 1;
  WORD fInhibitLigate : 1;
  WORD fDisplayZWG : 1;
  WORD fArabicNumContext : 1;
  WORD fGcpClusters : 1;
  WORD fReserved : 1;
  WORD fEngineReserved : 2;
};
static_assert(sizeof(SCRIPT_STATE) == 2);

struct SCRIPT_ANALYSIS {
  WORD eScript : 10;
  WORD fRTL : 1;
  WORD fLayoutRTL : 1;
  WORD fLinkBefore : 1;
  WORD fLinkAfter : 1;
  WORD fLogicalOrder : 1;
  WORD fNoGlyphIndex : 1;
  SCRIPT_STATE s;
};
static_assert(sizeof(SCRIPT_ANALYSIS) == 4);

struct SCRIPT_ITEM {
  int iCharPos;
  SCRIPT_ANALYSIS a;
};
static_assert(sizeof(SCRIPT_ITEM) == 8);

struct SCRIPT_LOGATTR {
  BYTE fSoftBreak : 1;  // a line may break before this character
  BYTE fWhiteSpace : 1;
  BYTE fCharStop : 1;  // a caret may stop before this character
  BYTE fWordStop : 1;
  BYTE fInvalid : 1;
  BYTE fReserved : 3;
};
static_assert(sizeof(SCRIPT_LOGATTR) == 1);

struct SCRIPT_VISATTR {
  WORD uJustification : 4;
  WORD fClusterStart : 1;
  WORD fDiacritic : 1;
  WORD fZeroWidth : 1;
  WORD fReserved : 1;
  WORD fShapeReserved : 8;
};
static_assert(sizeof(SCRIPT_VISATTR) == 2);

struct GOFFSET {
  LONG du;  // along the line
  LONG dv;  // upwards
};

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

struct SCRIPT_DIGITSUBSTITUTE {
  DWORD NationalDigitLanguage : 16;
  DWORD TraditionalDigitLanguage : 16;
  DWORD DigitSubstitute : 8;
  DWORD dwReserved;
};
inline constexpr DWORD SCRIPT_DIGITSUBSTITUTE_CONTEXT = 0;
inline constexpr DWORD SCRIPT_DIGITSUBSTITUTE_NONE = 1;
inline constexpr DWORD SCRIPT_DIGITSUBSTITUTE_NATIONAL = 2;
inline constexpr DWORD SCRIPT_DIGITSUBSTITUTE_TRADITIONAL = 3;

typedef void* SCRIPT_CACHE;

// Without a substitution record the user's settings apply: no digit substitution.
HRESULT WINAPI ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* substitute, SCRIPT_CONTROL* control,
                                            SCRIPT_STATE* state);
// Items of one script and one resolved bidi level; `items` receives item count + 1 entries, the
// last giving the end position. E_INVALIDARG for no text or room for fewer than 2 items,
// E_OUTOFMEMORY when the items do not fit.
HRESULT WINAPI ScriptItemize(const WCHAR* text, int length, int max_items, const SCRIPT_CONTROL* control,
                             const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* item_count);
HRESULT WINAPI ScriptBreak(const WCHAR* text, int length, const SCRIPT_ANALYSIS* analysis, SCRIPT_LOGATTR* attrs);
// Glyphs of the run in visual order (right-to-left runs come out reversed) with the font of the
// cache, or of the device context when the cache is empty (the cache then holds it). E_OUTOFMEMORY
// when more than `max_glyphs` are needed; USP_E_SCRIPT_NOT_IN_FONT when the font has none of the
// run's visible characters; E_PENDING without a cache and a device context.
HRESULT WINAPI ScriptShape(HDC dc, SCRIPT_CACHE* cache, const WCHAR* text, int length, int max_glyphs,
                           SCRIPT_ANALYSIS* analysis, WORD* glyphs, WORD* clusters, SCRIPT_VISATTR* attrs,
                           int* glyph_count);
// Whole-pixel advances and offsets of the glyphs the last ScriptShape gave.
HRESULT WINAPI ScriptPlace(HDC dc, SCRIPT_CACHE* cache, const WORD* glyphs, int glyph_count,
                           const SCRIPT_VISATTR* attrs, SCRIPT_ANALYSIS* analysis, int* advances, GOFFSET* offsets,
                           ABC* abc);
HRESULT WINAPI ScriptFreeCache(SCRIPT_CACHE* cache);
