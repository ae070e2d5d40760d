// DirectWrite as the engine uses it: the factory, the system and custom font collections, font
// families, fonts and faces, in-memory font loaders, and the text analyzer (scripts, bidi levels,
// line breaks, shaping and placement). Backed by fontconfig, FreeType, HarfBuzz, FriBidi and ICU;
// only the calls the engine makes are declared. Enumerator values and the bit layouts of the
// records handed back to the engine are the documented ones.
#pragma once

#include "sys/d2d/d2d1_base.h"

// Glyph outlines go to the same sink type that Direct2D geometry uses, so GetGlyphRunOutline can
// write straight into a path being built.
typedef ID2D1SimplifiedGeometrySink IDWriteGeometrySink;

enum DWRITE_FACTORY_TYPE : UINT32 { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };
// Only some points of the weight scale have names. The fixed underlying type makes any other
// value, such as 600, valid after a cast, so code that switches on a weight needs a default case.
enum DWRITE_FONT_WEIGHT : UINT32 {
  DWRITE_FONT_WEIGHT_THIN = 100,
  DWRITE_FONT_WEIGHT_LIGHT = 300,
  DWRITE_FONT_WEIGHT_NORMAL = 400,
  DWRITE_FONT_WEIGHT_BOLD = 700,
  DWRITE_FONT_WEIGHT_BLACK = 900
};
// Widths run from 1 to 9, with 0 for undefined; the unnamed steps between can also arrive through
// a cast.
enum DWRITE_FONT_STRETCH : UINT32 {
  DWRITE_FONT_STRETCH_UNDEFINED = 0,
  DWRITE_FONT_STRETCH_CONDENSED = 3,
  DWRITE_FONT_STRETCH_NORMAL = 5,
  DWRITE_FONT_STRETCH_EXPANDED = 7,
  DWRITE_FONT_STRETCH_ULTRA_EXPANDED = 9
};
enum DWRITE_FONT_STYLE : UINT32 {
  DWRITE_FONT_STYLE_NORMAL = 0,
  DWRITE_FONT_STYLE_OBLIQUE = 1,
  DWRITE_FONT_STYLE_ITALIC = 2
};

// What a face made for a request its file does not serve draws on top: a slant for an italic or
// oblique request that matched an upright face.
enum DWRITE_FONT_SIMULATIONS : UINT32 {
  DWRITE_FONT_SIMULATIONS_NONE = 0,
  // The values are bits and can be combined: bold with oblique is 3. Since | on this enum yields
  // an integer, the result needs a cast back.
  DWRITE_FONT_SIMULATIONS_BOLD = 1,
  DWRITE_FONT_SIMULATIONS_OBLIQUE = 2
};
// The values equal the lowest bit of a bidi level: even levels read left to right, odd ones right
// to left.
enum DWRITE_READING_DIRECTION : UINT32 {
  DWRITE_READING_DIRECTION_LEFT_TO_RIGHT = 0,
  DWRITE_READING_DIRECTION_RIGHT_TO_LEFT = 1
};
enum DWRITE_SCRIPT_SHAPES : UINT32 { DWRITE_SCRIPT_SHAPES_DEFAULT = 0, DWRITE_SCRIPT_SHAPES_NO_VISUAL = 1 };
// The four values must stay within 0 to 3, because DWRITE_LINE_BREAKPOINT stores each in two bits.
enum DWRITE_BREAK_CONDITION : UINT32 {
  DWRITE_BREAK_CONDITION_NEUTRAL = 0,
  DWRITE_BREAK_CONDITION_CAN_BREAK = 1,
  DWRITE_BREAK_CONDITION_MAY_NOT_BREAK = 2,
  DWRITE_BREAK_CONDITION_MUST_BREAK = 3
};
enum DWRITE_MEASURING_MODE : UINT32 {
  DWRITE_MEASURING_MODE_NATURAL = 0,
  DWRITE_MEASURING_MODE_GDI_CLASSIC = 1,
  DWRITE_MEASURING_MODE_GDI_NATURAL = 2
};
typedef UINT32 DWRITE_FONT_FEATURE_TAG;
// Puts the first character in the lowest byte: 'k', 'e', 'r', 'n' gives 0x6E72656B. HarfBuzz's
// HB_TAG puts it in the highest (0x6B65726E), so a tag must be byte-swapped between the two. The
// uint8_t casts stop a negative char from spreading its sign over the other bytes.
constexpr DWRITE_FONT_FEATURE_TAG DWRITE_MAKE_OPENTYPE_TAG(char a, char b, char c, char d) {
  return UINT32(uint8_t(a)) | UINT32(uint8_t(b)) << 8 | UINT32(uint8_t(c)) << 16 | UINT32(uint8_t(d)) << 24;
}

#define DWRITE_E_FILEFORMAT (static_cast<HRESULT>(0x88985000))
// A failure code by its high bit, yet an ordinary answer: the run has no colour form and should be
// drawn as plain text.
#define DWRITE_E_NOCOLOR (static_cast<HRESULT>(0x8898500C))
// The HRESULT form of Win32 error 122: the caller's buffer is too small, and the call can be
// repeated with a larger one.
#define E_NOT_SUFFICIENT_BUFFER (static_cast<HRESULT>(0x8007007A))

// Values are in font design units; multiply by emSize / designUnitsPerEm to scale them. An ascent
// of 1854 in a 2048-unit font at size 16 is about 14.48. The descent is unsigned, a positive
// distance below the baseline, so line height adds it and does not subtract it.
struct DWRITE_FONT_METRICS {
  UINT16 designUnitsPerEm;
  UINT16 ascent;
  UINT16 descent;
  int16_t lineGap;
  UINT16 capHeight;
  UINT16 xHeight;
  int16_t underlinePosition;
  UINT16 underlineThickness;
  int16_t strikethroughPosition;
  UINT16 strikethroughThickness;
};
// Bearings are signed, and a negative one means the ink reaches past the advance box. An advance
// of 1000 with bearings 50 and -20 leaves 970 units of ink. Mixing INT32 with UINT32 computes in
// unsigned arithmetic, so cast the advance first where a result may be negative.
struct DWRITE_GLYPH_METRICS {
  INT32 leftSideBearing;
  UINT32 advanceWidth;
  INT32 rightSideBearing;
  INT32 topSideBearing;
  UINT32 advanceHeight;
  INT32 bottomSideBearing;
  INT32 verticalOriginY;
};
// advanceOffset moves a glyph along the reading direction, so a positive value shifts left in a
// right-to-left run. ascenderOffset is positive upwards, the opposite of Direct2D's downward y
// axis, and is subtracted from y when drawing.
struct DWRITE_GLYPH_OFFSET {
  FLOAT advanceOffset;
  FLOAT ascenderOffset;
};
// Applies to row vectors: x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy. Swapping
// m12 and m21 reverses a rotation.
struct DWRITE_MATRIX {
  FLOAT m11, m12, m21, m22, dx, dy;
};
// Both ends are included: 0x20 to 0x7E holds 95 characters, last - first + 1.
struct DWRITE_UNICODE_RANGE {
  UINT32 first;
  UINT32 last;
};
// The script number is an identifier of the analyzer that made it. Carry it unchanged from
// SetScriptAnalysis to GetGlyphs and the placement calls; it is not meant to be read as a script
// code elsewhere.
struct DWRITE_SCRIPT_ANALYSIS {
  UINT16 script;
  DWRITE_SCRIPT_SHAPES shapes;
};
// One record per UTF-16 code unit. The condition after unit i and the one before unit i + 1
// describe the same boundary, so a writer must keep the two in agreement.
struct DWRITE_LINE_BREAKPOINT {
  uint8_t breakConditionBefore : 2;
  uint8_t breakConditionAfter : 2;
  uint8_t isWhitespace : 1;
  uint8_t isSoftHyphen : 1;
  uint8_t padding : 2;
};
// Arrays of these cross the interface by pointer, so a compiler that padded the bit-fields to a
// larger unit would put every record after the first at the wrong place.
static_assert(sizeof(DWRITE_LINE_BREAKPOINT) == 1);
// For an on/off feature, parameter 1 enables it and 0 disables it, so listing a feature with 0 is
// how a default one is turned off.
struct DWRITE_FONT_FEATURE {
  DWRITE_FONT_FEATURE_TAG nameTag;
  UINT32 parameter;
};
// A view of the caller's array: it carries no ownership, and the features must stay alive through
// the shaping call that reads them.
struct DWRITE_TYPOGRAPHIC_FEATURES {
  DWRITE_FONT_FEATURE* features;
  UINT32 featureCount;
};
// Indexed by code unit, whereas DWRITE_SHAPING_GLYPH_PROPERTIES is indexed by glyph. The two
// arrays can differ in length, as ligatures and decompositions change the count. The fields add up
// to 16 bits.
struct DWRITE_SHAPING_TEXT_PROPERTIES {
  UINT16 isShapedAlone : 1;
  UINT16 reserved1 : 1;
  UINT16 canBreakShapingAfter : 1;
  UINT16 reserved : 13;
};
// One record per glyph. The fields add up to 16 bits (4 + 1 + 1 + 1 + 9), so a new flag has to be
// taken out of reserved.
struct DWRITE_SHAPING_GLYPH_PROPERTIES {
  UINT16 justification : 4;
  UINT16 isClusterStart : 1;
  UINT16 isDiacritic : 1;
  UINT16 isZeroWidthSpace : 1;
  UINT16 reserved : 9;
};

struct IDWriteFontFace;
struct IDWriteFontFamily;
struct IDWriteFontCollection;
struct IDWriteFontFile;
struct IDWriteFontFileLoader;

// Plain pointers that own nothing: the face and arrays must outlive the use of the run. Each array
// given holds glyphCount entries; the colour translation reads null advances or offsets as zeros.
// An odd bidiLevel makes the pen move left from the origin.
struct DWRITE_GLYPH_RUN {
  IDWriteFontFace* fontFace;
  FLOAT fontEmSize;
  UINT32 glyphCount;
  const UINT16* glyphIndices;
  const FLOAT* glyphAdvances;
  const DWRITE_GLYPH_OFFSET* glyphOffsets;
  BOOL isSideways;
  UINT32 bidiLevel;
};

// Colour glyphs: the image formats a glyph can have, and one run of a colour translation.
enum DWRITE_GLYPH_IMAGE_FORMATS : UINT32 {
  // Each format is a bit of its own, so a request can name several: COLR with PNG is 20. The
  // colour translation tests just those two bits of the request, and marks its plain runs TRUETYPE
  // or CFF after the font's outlines.
  DWRITE_GLYPH_IMAGE_FORMATS_NONE = 0,
  DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE = 1,
  DWRITE_GLYPH_IMAGE_FORMATS_CFF = 2,
  DWRITE_GLYPH_IMAGE_FORMATS_COLR = 4,
  DWRITE_GLYPH_IMAGE_FORMATS_SVG = 8,
  DWRITE_GLYPH_IMAGE_FORMATS_PNG = 16,
  DWRITE_GLYPH_IMAGE_FORMATS_JPEG = 32,
  DWRITE_GLYPH_IMAGE_FORMATS_TIFF = 64,
  DWRITE_GLYPH_IMAGE_FORMATS_PREMULTIPLIED_B8G8R8A8 = 128
};
typedef D2D1_COLOR_F DWRITE_COLOR_F;
struct DWRITE_GLYPH_RUN_DESCRIPTION {
  const WCHAR* localeName;
  const WCHAR* string;
  UINT32 stringLength;
  const UINT16* clusterMap;
  UINT32 textPosition;
};
// The arrays in glyphRun belong to the enumerator that returned the run. The baseline origin is
// already moved along to the run's first glyph, so do not add earlier advances again. The colour
// translation leaves glyphRunDescription null.
struct DWRITE_COLOR_GLYPH_RUN {
  DWRITE_GLYPH_RUN glyphRun;
  DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription;
  FLOAT baselineOriginX;
  FLOAT baselineOriginY;
  DWRITE_COLOR_F runColor;
  UINT16 paletteIndex;  // 0xFFFF: no palette colour, the text's own brush
};
// Derives from the older record so that one object serves both GetCurrentRun overloads; the older
// one simply returns the base part.
struct DWRITE_COLOR_GLYPH_RUN1 : DWRITE_COLOR_GLYPH_RUN {
  DWRITE_GLYPH_IMAGE_FORMATS glyphImageFormat;
  DWRITE_MEASURING_MODE measuringMode;
};

// Starts before the first run, so MoveNext comes first and GetCurrentRun is valid only after it
// has answered TRUE.
struct IDWriteColorGlyphRunEnumerator : IUnknown {
  virtual HRESULT WINAPI MoveNext(BOOL* hasRun) = 0;
  virtual HRESULT WINAPI GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN** run) = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile and Release is the way to
  // let go. Non-virtual, so that it takes no vtable slot; COM callers depend on the slots holding
  // just the declared methods in order. The other interfaces here follow the same pattern.
  ~IDWriteColorGlyphRunEnumerator() = default;
};
struct IDWriteColorGlyphRunEnumerator1 : IDWriteColorGlyphRunEnumerator {
  using IDWriteColorGlyphRunEnumerator::GetCurrentRun;
  // Declaring this overload would hide the inherited one from callers, hence the using declaration
  // above it.
  virtual HRESULT WINAPI GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN1** run) = 0;

 protected:
  ~IDWriteColorGlyphRunEnumerator1() = default;
};

struct IDWriteLocalizedStrings : IUnknown {
  virtual UINT32 WINAPI GetCount() = 0;
  virtual HRESULT WINAPI FindLocaleName(const WCHAR* localeName, UINT32* index, BOOL* exists) = 0;
  // The length leaves out the terminating null, while the size given to GetString must include it:
  // "Arial" reports 5 and needs a buffer of 6.
  virtual HRESULT WINAPI GetStringLength(UINT32 index, UINT32* length) = 0;
  virtual HRESULT WINAPI GetString(UINT32 index, WCHAR* buffer, UINT32 size) = 0;

 protected:
  ~IDWriteLocalizedStrings() = default;
};

// A face gives access to the glyphs themselves, addressed by glyph index. An index means something
// only in the face it came from, so never carry one over to a fallback face.
struct IDWriteFontFace : IUnknown {
  virtual void WINAPI GetMetrics(DWRITE_FONT_METRICS* metrics) = 0;
  virtual UINT16 WINAPI GetGlyphCount() = 0;
  virtual HRESULT WINAPI GetDesignGlyphMetrics(const UINT16* indices, UINT32 count,
                                               DWRITE_GLYPH_METRICS* metrics, BOOL isSideways) = 0;
  // Takes whole code points, not UTF-16 units: a surrogate pair must be joined first. A character
  // the face lacks gives index 0, the missing-glyph shape, which is how callers find out that they
  // need a fallback.
  virtual HRESULT WINAPI GetGlyphIndices(const UINT32* codePoints, UINT32 count, UINT16* indices) = 0;
  virtual HRESULT WINAPI GetGlyphRunOutline(FLOAT emSize, const UINT16* indices, const FLOAT* advances,
                                            const DWRITE_GLYPH_OFFSET* offsets, UINT32 count, BOOL isSideways,
                                            BOOL isRightToLeft, IDWriteGeometrySink* sink) = 0;
  // The pixel size the metrics are fitted to is emSize times pixelsPerDip: 12 at 1.5 means 18
  // pixels per em.
  virtual HRESULT WINAPI GetGdiCompatibleGlyphMetrics(FLOAT emSize, FLOAT pixelsPerDip,
                                                      const DWRITE_MATRIX* transform, BOOL useGdiNatural,
                                                      const UINT16* indices, UINT32 count,
                                                      DWRITE_GLYPH_METRICS* metrics, BOOL isSideways) = 0;
  virtual DWRITE_FONT_SIMULATIONS WINAPI GetSimulations() = 0;

 protected:
  ~IDWriteFontFace() = default;
};

// Describes one member of a family, so weight, style and coverage can be compared before
// CreateFontFace is asked for the object that yields glyphs.
struct IDWriteFont : IUnknown {
  virtual HRESULT WINAPI GetFontFamily(IDWriteFontFamily** family) = 0;
  virtual DWRITE_FONT_WEIGHT WINAPI GetWeight() = 0;
  virtual DWRITE_FONT_STRETCH WINAPI GetStretch() = 0;
  virtual DWRITE_FONT_STYLE WINAPI GetStyle() = 0;
  virtual void WINAPI GetMetrics(DWRITE_FONT_METRICS* metrics) = 0;
  virtual HRESULT WINAPI HasCharacter(UINT32 codePoint, BOOL* exists) = 0;
  virtual HRESULT WINAPI CreateFontFace(IDWriteFontFace** face) = 0;
  virtual DWRITE_FONT_SIMULATIONS WINAPI GetSimulations() = 0;

 protected:
  ~IDWriteFont() = default;
};

struct IDWriteFont1 : IDWriteFont {
  // A caller can learn the size first: actualCount reports how many ranges exist, even when
  // maxCount is too small to receive them.
  virtual HRESULT WINAPI GetUnicodeRanges(UINT32 maxCount, DWRITE_UNICODE_RANGE* ranges,
                                          UINT32* actualCount) = 0;

 protected:
  ~IDWriteFont1() = default;
};

struct IDWriteFontFamily : IUnknown {
  virtual HRESULT WINAPI GetFontCollection(IDWriteFontCollection** collection) = 0;
  virtual UINT32 WINAPI GetFontCount() = 0;
  virtual HRESULT WINAPI GetFont(UINT32 index, IDWriteFont** font) = 0;
  virtual HRESULT WINAPI GetFamilyNames(IDWriteLocalizedStrings** names) = 0;
  // Returns the nearest member, not necessarily an exact one. Compare the font's own weight and
  // style, and its simulations, with the request before assuming they were met.
  virtual HRESULT WINAPI GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                              DWRITE_FONT_STYLE style, IDWriteFont** font) = 0;

 protected:
  ~IDWriteFontFamily() = default;
};

struct IDWriteFontCollection : IUnknown {
  virtual UINT32 WINAPI GetFontFamilyCount() = 0;
  virtual HRESULT WINAPI GetFontFamily(UINT32 index, IDWriteFontFamily** family) = 0;
  // An unknown name is not an error: test exists, not just the HRESULT, before using index.
  virtual HRESULT WINAPI FindFamilyName(const WCHAR* familyName, UINT32* index, BOOL* exists) = 0;

 protected:
  ~IDWriteFontCollection() = default;
};

// In-memory fonts: the engine's loaders hand DirectWrite the bytes of a font file by key.
struct IDWriteFontFileStream : IUnknown {
  // The bytes at start stay readable until ReleaseFileFragment is called with the context returned
  // here, so each successful read needs its matching release.
  virtual HRESULT WINAPI ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) = 0;
  virtual void WINAPI ReleaseFileFragment(void* context) = 0;
  virtual HRESULT WINAPI GetFileSize(UINT64* size) = 0;
  virtual HRESULT WINAPI GetLastWriteTime(UINT64* time) = 0;

 protected:
  ~IDWriteFontFileStream() = default;
};

struct IDWriteFontFileLoader : IUnknown {
  // The key is a block of keySize bytes that only the loader understands. It may contain zeros, so
  // handle it by its size and not as a string.
  virtual HRESULT WINAPI CreateStreamFromKey(const void* key, UINT32 keySize,
                                             IDWriteFontFileStream** stream) = 0;

 protected:
  ~IDWriteFontFileLoader() = default;
};

struct IDWriteFontFile : IUnknown {
  virtual HRESULT WINAPI GetReferenceKey(const void** key, UINT32* keySize) = 0;
  virtual HRESULT WINAPI GetLoader(IDWriteFontFileLoader** loader) = 0;

 protected:
  ~IDWriteFontFile() = default;
};

// Used like the colour run enumerator: MoveNext before the first GetCurrentFontFile, and again for
// each file until it answers FALSE.
struct IDWriteFontFileEnumerator : IUnknown {
  virtual HRESULT WINAPI MoveNext(BOOL* hasCurrentFile) = 0;
  virtual HRESULT WINAPI GetCurrentFontFile(IDWriteFontFile** file) = 0;

 protected:
  ~IDWriteFontFileEnumerator() = default;
};

// Declared ahead because the collection loader takes a factory, while the factory's own methods
// take that loader.
struct IDWriteFactory;
struct IDWriteFontCollectionLoader : IUnknown {
  virtual HRESULT WINAPI CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 keySize,
                                                 IDWriteFontFileEnumerator** enumerator) = 0;

 protected:
  ~IDWriteFontCollectionLoader() = default;
};

// Has no methods of its own: an opaque object that is passed from the analysis source to the sink
// and on to GetGlyphs.
struct IDWriteNumberSubstitution : IUnknown {
 protected:
  ~IDWriteNumberSubstitution() = default;
};

// Implemented by the engine: the text under analysis.
struct IDWriteTextAnalysisSource : IUnknown {
  // May return less than the rest of the text, so the analyzer has to ask again at position +
  // length. A null text with length 0 marks the end.
  virtual HRESULT WINAPI GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) = 0;
  // The returned block ends just before position, so its last unit is the neighbour of the one at
  // position.
  virtual HRESULT WINAPI GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) = 0;
  virtual DWRITE_READING_DIRECTION WINAPI GetParagraphReadingDirection() = 0;
  // length is an output here: how many units from position on share the returned locale.
  virtual HRESULT WINAPI GetLocaleName(UINT32 position, UINT32* length, const WCHAR** localeName) = 0;
  virtual HRESULT WINAPI GetNumberSubstitution(UINT32 position, UINT32* length,
                                               IDWriteNumberSubstitution** substitution) = 0;

 protected:
  ~IDWriteTextAnalysisSource() = default;
};

// Implemented by the engine: receives the analysis, range by range.
struct IDWriteTextAnalysisSink : IUnknown {
  virtual HRESULT WINAPI SetScriptAnalysis(UINT32 position, UINT32 length,
                                           const DWRITE_SCRIPT_ANALYSIS* analysis) = 0;
  virtual HRESULT WINAPI SetLineBreakpoints(UINT32 position, UINT32 length,
                                            const DWRITE_LINE_BREAKPOINT* breakpoints) = 0;
  // Shaping and drawing go by the resolved level; its lowest bit gives the direction of the range.
  virtual HRESULT WINAPI SetBidiLevel(UINT32 position, UINT32 length, uint8_t explicitLevel,
                                      uint8_t resolvedLevel) = 0;
  virtual HRESULT WINAPI SetNumberSubstitution(UINT32 position, UINT32 length,
                                               IDWriteNumberSubstitution* substitution) = 0;

 protected:
  ~IDWriteTextAnalysisSink() = default;
};

// The Analyze calls come first and report ranges to the sink. The text is then split where script
// or direction changes, and each piece goes through GetGlyphs and one of the placement calls with
// the same face, script analysis and direction.
struct IDWriteTextAnalyzer : IUnknown {
  virtual HRESULT WINAPI AnalyzeScript(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                       IDWriteTextAnalysisSink* sink) = 0;
  virtual HRESULT WINAPI AnalyzeBidi(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                     IDWriteTextAnalysisSink* sink) = 0;
  virtual HRESULT WINAPI AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, UINT32 position,
                                                UINT32 length, IDWriteTextAnalysisSink* sink) = 0;
  // Glyphs come back in logical order, right-to-left runs included; the cluster map holds, per
  // code unit, the index of the first glyph of its cluster. A run whose glyphs the 16-bit map
  // cannot index (more than 65,535) fails with E_INVALIDARG instead of wrapping.
  virtual HRESULT WINAPI GetGlyphs(const WCHAR* text, UINT32 textLength, IDWriteFontFace* face, BOOL isSideways,
                                   BOOL isRightToLeft, const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis,
                                   const WCHAR* localeName, IDWriteNumberSubstitution* numberSubstitution,
                                   const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                   const UINT32* featureRangeLengths, UINT32 featureRanges,
                                   UINT32 maxGlyphCount, UINT16* clusterMap,
                                   DWRITE_SHAPING_TEXT_PROPERTIES* textProps, UINT16* glyphIndices,
                                   DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, UINT32* actualGlyphCount) = 0;
  // Takes the cluster map, glyphs and properties as GetGlyphs produced them. glyphCount is the
  // actualGlyphCount returned there, not the larger capacity, and both output arrays need that
  // many entries.
  virtual HRESULT WINAPI GetGlyphPlacements(
      const WCHAR* text, const UINT16* clusterMap, DWRITE_SHAPING_TEXT_PROPERTIES* textProps,
      UINT32 textLength, const UINT16* glyphIndices, const DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps,
      UINT32 glyphCount, IDWriteFontFace* face, FLOAT emSize, BOOL isSideways, BOOL isRightToLeft,
      const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis, const WCHAR* localeName,
      const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* featureRangeLengths, UINT32 featureRanges,
      FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) = 0;
  // Pixel-snapped placements: advances are whole device pixels at emSize x pixelsPerDip.
  virtual HRESULT WINAPI GetGdiCompatibleGlyphPlacements(
      const WCHAR* text, const UINT16* clusterMap, DWRITE_SHAPING_TEXT_PROPERTIES* textProps, UINT32 textLength,
      const UINT16* glyphIndices, const DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, UINT32 glyphCount,
      IDWriteFontFace* face, FLOAT emSize, FLOAT pixelsPerDip, const DWRITE_MATRIX* transform,
      BOOL useGdiNatural, BOOL isSideways, BOOL isRightToLeft, const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis,
      const WCHAR* localeName, const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* featureRangeLengths,
      UINT32 featureRanges, FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) = 0;

 protected:
  ~IDWriteTextAnalyzer() = default;
};

struct IDWriteFactory : IUnknown {
  virtual HRESULT WINAPI GetSystemFontCollection(IDWriteFontCollection** collection, BOOL checkForUpdates) = 0;
  // The loader has to be registered with this factory first; the key is passed on to its
  // CreateEnumeratorFromKey.
  virtual HRESULT WINAPI CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key,
                                                    UINT32 keySize, IDWriteFontCollection** collection) = 0;
  virtual HRESULT WINAPI RegisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) = 0;
  virtual HRESULT WINAPI UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) = 0;
  virtual HRESULT WINAPI CreateCustomFontFileReference(const void* key, UINT32 keySize,
                                                       IDWriteFontFileLoader* loader,
                                                       IDWriteFontFile** file) = 0;
  // Registration comes before CreateCustomFontFileReference with the same loader. Unregister it
  // only once no font file that reads through it is still needed.
  virtual HRESULT WINAPI RegisterFontFileLoader(IDWriteFontFileLoader* loader) = 0;
  virtual HRESULT WINAPI UnregisterFontFileLoader(IDWriteFontFileLoader* loader) = 0;
  virtual HRESULT WINAPI CreateTextAnalyzer(IDWriteTextAnalyzer** analyzer) = 0;

 protected:
  ~IDWriteFactory() = default;
};

// The factory with colour-glyph translation. A run whose glyphs have none of the desired colour
// formats answers DWRITE_E_NOCOLOR.
struct IDWriteFactory4 : IDWriteFactory {
  // The result is a list of runs to draw in order, later ones over earlier ones.
  // translate_color_glyph_run, which does the translation, has no parameter for the description or
  // the transform, so the origins it returns are untransformed.
  virtual HRESULT WINAPI TranslateColorGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                                const DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription,
                                                DWRITE_GLYPH_IMAGE_FORMATS desiredGlyphImageFormats,
                                                DWRITE_MEASURING_MODE measuringMode,
                                                const DWRITE_MATRIX* worldAndDpiTransform,
                                                UINT32 colorPaletteIndex,
                                                IDWriteColorGlyphRunEnumerator1** colorLayers) = 0;

 protected:
  ~IDWriteFactory4() = default;
};

// These values identify the interfaces in QueryInterface and must not be altered. inline gives
// each constant one definition however many files include this header.
inline constexpr IID IID_IDWriteFactory4 = {
    0x4b0b5bd3, 0x0797, 0x4549, {0x8a, 0xc5, 0xfe, 0x91, 0x5c, 0xc5, 0x38, 0x56}};
inline constexpr IID IID_IDWriteColorGlyphRunEnumerator = {
    0xd31fbe17, 0xf157, 0x41a2, {0x8d, 0x24, 0xcb, 0x77, 0x9e, 0x05, 0x60, 0xe8}};
inline constexpr IID IID_IDWriteColorGlyphRunEnumerator1 = {
    0x7c5f86da, 0xc7a1, 0x4f05, {0xb8, 0xe1, 0x55, 0xa1, 0x79, 0xfe, 0x5a, 0x35}};
inline constexpr IID IID_IDWriteFactory = {
    0xb859ee5a, 0xd838, 0x4b5b, {0xa2, 0xe8, 0x1a, 0xdc, 0x7d, 0x93, 0xdb, 0x48}};
inline constexpr IID IID_IDWriteFont1 = {
    0xacd16696, 0x8c14, 0x4f5d, {0x87, 0x7e, 0xfe, 0x3f, 0xc1, 0xd3, 0x27, 0x38}};
inline constexpr IID IID_IDWriteTextAnalysisSource = {
    0x688e1a58, 0x5094, 0x47c8, {0xad, 0xc8, 0xfb, 0xce, 0xa6, 0x0a, 0xe9, 0x2b}};
inline constexpr IID IID_IDWriteTextAnalysisSink = {
    0x5810cd44, 0x0ca0, 0x4701, {0xb3, 0xfa, 0xbe, 0xc5, 0x18, 0x2a, 0xe4, 0xf6}};
inline constexpr IID IID_IDWriteFontCollectionLoader = {
    0xcca920e4, 0x52f0, 0x492b, {0xbf, 0xa8, 0x29, 0xc7, 0x2e, 0xe0, 0xa4, 0x68}};
inline constexpr IID IID_IDWriteFontFileLoader = {
    0x727cad4e, 0xd6af, 0x4c9e, {0x8a, 0x08, 0xd6, 0x95, 0xb1, 0x1c, 0xaa, 0x49}};
inline constexpr IID IID_IDWriteFontFileEnumerator = {
    0x72755049, 0x5ff7, 0x435d, {0x83, 0x48, 0x4b, 0xe9, 0x7c, 0xfa, 0x6c, 0x7c}};
inline constexpr IID IID_IDWriteFontFileStream = {
    0x6d4865fe, 0x0ab8, 0x4d91, {0x8f, 0x62, 0x5d, 0xd6, 0xbe, 0x34, 0xa3, 0xe0}};

// iid chooses the interface, and the pointer returned through IUnknown** is to be cast to that
// same type. Ask for IID_IDWriteFactory4 where colour glyphs are needed, since IDWriteFactory does
// not declare the translation.
HRESULT WINAPI DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);

namespace sys {
// The fontconfig configuration the system collection is built from. By default the one shipped
// in the engine (engine/sys/dwrite/fonts.conf, compiled in); a host sets a file of its own before
// the first factory is made, or through the environment variable HALVIR_FONTCONFIG_FILE.
// An empty path restores the shipped one.
void set_font_configuration_file(const char* path);
}  // namespace sys
