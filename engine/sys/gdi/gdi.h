// GDI as far as the engine exchanges pixels with it: DIB sections, bitmaps, memory device contexts,
// icons and cursors built from a colour and a mask bitmap, and the screen's device capabilities.
// Everything lives in memory; the structures have the exact Windows byte layouts, since DIB headers
// leave the engine (clipboard, cursors).
#pragma once

#include <string>
#include <vector>

#include "sys/wintypes.h"

struct IDWriteFontFace;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
struct HDC__;
typedef HDC__* HDC;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
// Device capabilities of the screen's device context.
inline constexpr int HORZSIZE = 4;  // millimetres
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;  // pixels
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int RASTERCAPS = 38;
inline constexpr int COLORRES = 108;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// Printer capabilities: the whole sheet and the offset of its printable area, in device pixels.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int MM_TEXT = 1;

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows run top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct CIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

struct BITMAPV5HEADER {
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
};
static_assert(sizeof(BITMAPV5HEADER) == 124);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct ICONINFO {
  BOOL fIcon;  // FALSE: a cursor with the hot spot below
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// A DIB section over the header's format (1, 24 or 32 bits per pixel, uncompressed or bit fields;
// the header may be a BITMAPINFOHEADER or a BITMAPV5HEADER). *bits receives the zeroed pixels.
// Fails (null) for other formats, empty or unaddressable sizes. Consults sys::fail_next.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
// A device-dependent bitmap; 1 bit per pixel (monochrome masks) or 32. Rows are WORD aligned.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Fills a BITMAP record; answers the bytes written, 0 for an unknown object or a short buffer.
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
// Copies rows of a 32-bit bitmap into 32-bit bits described by the header (top-down when the
// height is negative). Answers the number of rows copied.
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);

HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// The screen's capabilities: a 32-bit display without a palette, the primary monitor's size in
// pixels and in millimetres at the system resolution. 0 for unknown indexes.
int WINAPI GetDeviceCaps(HDC dc, int index);

// The icon or cursor keeps copies of both bitmaps; the caller still owns the ones it passed.
HICON WINAPI CreateIconIndirect(ICONINFO* info);
// Gives new copies of the colour and mask bitmaps, which the caller deletes.
BOOL WINAPI GetIconInfo(HICON icon, ICONINFO* info);
BOOL WINAPI DestroyIcon(HICON icon);
BOOL WINAPI DestroyCursor(HCURSOR cursor);

// Device contexts map one device pixel to one unit; MM_TEXT is the only mode. Answers the previous
// mode, 0 for an unknown context or another mode.
int WINAPI SetMapMode(HDC dc, int mode);

// A brush of one colour (0x00BBGGRR).
HGDIOBJ WINAPI CreateSolidBrush(COLORREF color);

typedef struct _cairo_surface cairo_surface_t;

namespace sys {
// A device behind a device context other than the screen and memory (printers). The context owns
// it; DeleteDC destroys it.
class dc_device {
 public:
  virtual ~dc_device() = default;
  // GetDeviceCaps for the device; 0 for indexes it does not know.
  virtual int caps(int index) = 0;
  // Where drawing on the context goes now (origin at the printable area's top left corner, one
  // unit per device pixel); null when the device takes no drawing (outside a page).
  virtual cairo_surface_t* drawing_surface() = 0;
};
// A device context over the device; null for none.
HDC make_device_dc(dc_device* device);
// The device of a device context made by make_device_dc; null for others.
dc_device* device_of_dc(HDC dc);

// The colour of a solid brush; also the system-colour brushes (COLOR_* + 1). False for anything else.
bool brush_color(HGDIOBJ brush, COLORREF* color);
// Fills a rectangle of the 32-bit bitmap selected into `dc` (clipped to it); false without one.
bool fill_dc(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF color);
// The pixels of the 32-bit DIB section selected into a memory device context (rows top-down);
// false for other contexts and bitmaps. Drawing layers over device contexts write there.
bool dc_dib_bits(HDC dc, uint8_t** bits, LONG* width, LONG* height, LONG* stride);
// Live GDI objects (bitmaps, device contexts, icons): tests check that callers delete what they make.
int gdi_object_count();
}  // namespace sys

// --- Fonts -------------------------------------------------------------------------------------------
// Logical fonts are matched to the fonts of the layer's DirectWrite store (fontconfig with the
// project's aliases) when they are made: the face name by family, then the weight and italic flag.
// A face name no family has takes the default UI family, as the font mapper would.

inline constexpr int LF_FACESIZE = 32;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
inline constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct LOGFONTW {
  LONG lfHeight;  // negative: the em height in pixels; positive: the cell height
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICW {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth,
      tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  WCHAR tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};

struct WCRANGE {
  WCHAR wcLow;
  USHORT cGlyphs;
};
struct GLYPHSET {
  DWORD cbThis;
  DWORD flAccel;
  DWORD cGlyphsSupported;
  DWORD cRanges;
  WCRANGE ranges[1];
};

typedef HGDIOBJ HFONT;
typedef int(WINAPI* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LONG_PTR param);

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const WCHAR* face);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
// The LOGFONTA of a font, its face name in the ANSI code page (UTF-8 here).
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
// The BMP ranges of the selected font's characters; without `out` the size the set needs. 0 when
// the device context has no font.
DWORD WINAPI GetFontUnicodeRanges(HDC dc, GLYPHSET* out);
// The glyph of each character in the selected font; 0 (or 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS)
// for a character it lacks. GDI_ERROR without a font.
DWORD WINAPI GetGlyphIndicesW(HDC dc, const WCHAR* text, int count, WORD* out, DWORD flags);
// Calls back once per installed family (the face name in the LOGFONTW, TRUETYPE_FONTTYPE) until the
// callback answers 0; answers the callback's last answer.
int WINAPI EnumFontFamiliesExW(HDC dc, LOGFONTW* filter, FONTENUMPROCW callback, LONG_PTR param, DWORD flags);

// Installs the fonts of a font file for this process, private to it and not enumerated; logical
// fonts then find them by the family names the file declares. The bytes are copied. The handle,
// or null (and 0 installed) when the bytes hold no font; `reserved` must be null.
HANDLE WINAPI AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* installed);
// Takes the fonts of one AddFontMemResourceEx away from later matches.
BOOL WINAPI RemoveFontMemResourceEx(HANDLE resource);

namespace sys {
// The family names the fonts of one AddFontMemResourceEx declare, in file order; empty for an
// unknown handle. The GDI backend knows style-sheet fonts by these names.
std::vector<std::u16string> memory_font_families(HANDLE resource);
// The face of the font selected into the device context and its em size in pixels (borrowed);
// null without a font. Uniscribe and GDI+ shape and draw with it.
IDWriteFontFace* dc_font_face(HDC dc, float* em_pixels);
// The matched face of a logical font (the same match CreateFontIndirectW makes), a new reference;
// the em size in pixels from its height. Null when the store has no fonts at all.
IDWriteFontFace* match_logical_font(const WCHAR* face_name, LONG height, LONG weight, bool italic,
                                    float* em_pixels);
// The first installed family (in the store's order) with a glyph for the code point; empty when
// none has one. The GDI backend links fonts for characters with it.
std::u16string family_with_character(uint32_t code_point);
}  // namespace sys
