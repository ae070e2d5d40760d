// The shell's system image lists: SHGetFileInfoW gives the icon index of a file, a folder or a
// file name, SHGetImageList the list of one icon size, and the image-list calls read the list's
// icon size and draw one of its icons into a device context's 32-bit DIB section. Icons are the
// freedesktop icon theme's pictures of the kind of file (see shell_item.h); a kind the themes do
// not draw (or a machine without themes) gets a plain page or folder picture of the layer's own.
#pragma once

#include "sys/gdi/gdi.h"
#include "sys/kernel/file.h"
#include "sys/ole/unknown.h"

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[260];
  WCHAR szTypeName[80];
};

inline constexpr UINT SHGFI_SMALLICON = 0x000001;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000010;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x004000;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;

inline constexpr int SHIL_LARGE = 0;       // 32 x 32
inline constexpr int SHIL_SMALL = 1;       // 16 x 16
inline constexpr int SHIL_EXTRALARGE = 2;  // 48 x 48
inline constexpr int SHIL_SYSSMALL = 3;    // 16 x 16
inline constexpr int SHIL_JUMBO = 4;       // 256 x 256

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

struct IImageList : IUnknown {
  virtual HRESULT WINAPI GetIconSize(int* cx, int* cy) = 0;
  virtual HRESULT WINAPI GetImageCount(int* count) = 0;
};
inline constexpr IID IID_IImageList = {0x46EB5926, 0x582E, 0x4017, {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};

// An image list handle is its IImageList, as on Windows.
typedef struct image_list_handle* HIMAGELIST;

// With SHGFI_SYSICONINDEX: fills iIcon with the icon's index in the system lists and answers the
// small system list, or 0 when the file cannot be read. SHGFI_USEFILEATTRIBUTES takes the
// attributes given instead of reading the file (FILE_ATTRIBUTE_DIRECTORY: a folder). Other flags
// answer 0.
DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
// The system list of one size (SHIL_*); E_INVALIDARG for another index, E_NOINTERFACE for an
// interface other than IImageList.
HRESULT WINAPI SHGetImageList(int size_index, REFIID iid, void** out);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Draws icon `index` at (x, y) into the DIB selected into the device context: ILD_NORMAL blends
// it over what is there, ILD_MASK draws its mask (black where the icon covers, the rest left).
BOOL WINAPI ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                             COLORREF foreground, UINT style);
// Gives back the reference SHGetImageList handed out.
BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
