/*
 * Maps files to icon indices and paints those icons into device contexts. SHGetFileInfoW turns a
 * path into an icon name and the name into an index in one process-wide table, and
 * ImageList_DrawEx turns the index back into the name and renders the picture. The lists differ
 * only in icon size, so an index obtained once is good for all of them. An index exists only after
 * SHGetFileInfoW has handed it out; drawing any other fails. The table has its own mutex, and the
 * lists are made on first use.
 */
#include "sys/shell/image_list.h"

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "sys/kernel/error.h"
#include "sys/kernel/path.h"
#include "sys/ole/com_object.h"
#include "sys/shell/shell_item.h"

namespace {

// The icon names the system lists know, in the order their indices were given out.
std::mutex& names_lock() {
  // Allocated and never deleted, so the lock and the table stay usable while static objects are
  // destroyed at exit.
  static auto* m = new std::mutex();
  return *m;
}
std::vector<std::string>& icon_names() {
  static auto* n = new std::vector<std::string>();
  return *n;
}

// An icon's index is its position in the table, and a new name goes at the end. Nothing may be
// removed or reordered, or indices callers already hold would name other icons. Asking for three
// names A, B, A on an empty table gives 0, 1, 0. The search and the append share one lock, so two
// threads cannot add the same name twice.
int index_of_icon(const std::string& name) {
  std::lock_guard<std::mutex> g(names_lock());
  auto& names = icon_names();
  auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return int(found - names.begin());
  names.push_back(name);
  return int(names.size() - 1);
}

// Copies the name out while the lock is held, since a later append may move the table's strings.
// Negative and not yet given indices answer false and leave `out` alone.
bool icon_name_at(int index, std::string& out) {
  std::lock_guard<std::mutex> g(names_lock());
  if (index < 0 || size_t(index) >= icon_names().size()) return false;
  out = icon_names()[size_t(index)];
  return true;
}

// The layer's own pictures for a machine without icon themes: a folder, or a page with its corner
// folded.
void draw_plain_icon(cairo_t* cr, int side, bool folder) {
  // Outlines on a 16 x 16 grid.
  static const double folder_outline[][2] = {{1, 3}, {6, 3}, {7.5, 4.5}, {15, 4.5}, {15, 13.5}, {1, 13.5}};
  // The last corner is given twice so that both outlines have six points, which the shared array
  // type and the fixed loop below rely on. The repeated point adds a line of no length.
  static const double page_outline[][2] = {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}, {3, 15}};
  const auto& outline = folder ? folder_outline : page_outline;
  double s = side / 16.0;
  // The outline is one grid unit wide but at least one pixel, so it does not fade at sizes below
  // 16.
  cairo_set_line_width(cr, std::max(1.0, s));
  cairo_move_to(cr, outline[0][0] * s, outline[0][1] * s);
  for (size_t k = 1; k < 6; ++k) cairo_line_to(cr, outline[k][0] * s, outline[k][1] * s);
  cairo_close_path(cr);
  if (folder)
    cairo_set_source_rgb(cr, 0.93, 0.76, 0.33);
  else
    cairo_set_source_rgb(cr, 1, 1, 1);
  // Keeps the path after filling, as the stroke for the outline needs it again.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_stroke(cr);
}

// Icon `name` painted at side x side into a new premultiplied ARGB surface.
cairo_surface_t* render_icon(const std::string& name, int side) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(out);
  std::string file = sys::find_theme_icon(name, side);
  // An unknown kind falls back to the themes' generic file icon. A folder does not, because that
  // would show it as a page; it goes on to the drawn folder.
  if (file.empty() && name != "inode-directory") file = sys::find_theme_icon("application-x-generic", side);
  cairo_surface_t* picture = file.empty() ? nullptr : cairo_image_surface_create_from_png(file.c_str());
  // Cairo reports an unreadable PNG through the surface's status, not a null pointer, so the
  // status decides before the sizes are used as divisors.
  if (picture && cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(picture) > 0 &&
      cairo_image_surface_get_height(picture) > 0) {
    int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
    // The smaller ratio keeps the picture's shape and fits it whole. A 48 x 32 picture at side 16
    // gets min(1/3, 1/2) = 1/3, so it covers 16 x 10.67 and is moved down by 2.67 to sit in the
    // middle.
    double scale = std::min(double(side) / pw, double(side) / ph);
    cairo_translate(cr, (side - pw * scale) / 2, (side - ph * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  } else {
    draw_plain_icon(cr, side, name == "inode-directory");
  }
  if (picture) cairo_surface_destroy(picture);
  cairo_destroy(cr);
  // Callers read the pixels directly, so pending drawing has to reach memory first. The caller
  // destroys the surface.
  cairo_surface_flush(out);
  return out;
}

// One list holds nothing but its icon side. The image count comes from the shared table, so it is
// the same for every size and grows as new kinds of file are met.
class system_image_list final : public sys::com_single<IImageList, IID_IImageList> {
 public:
  explicit system_image_list(int side) : side_(side) {}
  HRESULT WINAPI GetIconSize(int* cx, int* cy) override {
    if (!cx || !cy) return E_POINTER;
    *cx = *cy = side_;
    return S_OK;
  }
  HRESULT WINAPI GetImageCount(int* count) override {
    if (!count) return E_POINTER;
    std::lock_guard<std::mutex> g(names_lock());
    *count = int(icon_names().size());
    return S_OK;
  }
  int side() const { return side_; }

 private:
  int side_;
};

// The five lists live as long as the process (one reference is never given back).
system_image_list* list_of(int size_index) {
  // Indexed by the SHIL_ constants, so the order must follow them. Indices 1 and 3 are both 16
  // pixels but are separate lists with separate handles.
  static const int sides[5] = {32, 16, 48, 16, 256};
  static system_image_list* lists[5] = {};
  static std::once_flag made;
  std::call_once(made, [] {
    for (int i = 0; i < 5; ++i) {
      lists[i] = new system_image_list(sides[i]);
      lists[i]->AddRef();  // a second count, so that no stray ImageList_Destroy frees a list
    }
  });
  return size_index >= 0 && size_index < 5 ? lists[size_index] : nullptr;
}

// Compares the handle with the known lists and never dereferences it, so null or a foreign handle
// gives null. The cast to IImageList comes first because the handle is the address of that
// interface.
system_image_list* from_handle(HIMAGELIST h) {
  for (int i = 0; i < 5; ++i)
    if (reinterpret_cast<HIMAGELIST>(static_cast<IImageList*>(list_of(i))) == h) return list_of(i);
  return nullptr;
}

}  // namespace

DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
  // The size check ensures the caller's structure is large enough before iIcon is written. No
  // other field is filled in.
  if (!path || !info || size < sizeof(SHFILEINFOW) || !(flags & SHGFI_SYSICONINDEX)) return 0;
  std::string native = sys::native_path(path);
  bool directory = false;
  if (flags & SHGFI_USEFILEATTRIBUTES) {
    directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0) return 0;
    directory = S_ISDIR(st.st_mode);
  }
  info->iIcon = index_of_icon(sys::icon_name_for(native, directory));
  // This is the 16-pixel list whatever other flags are set, and no reference is added for the
  // caller. SHGetImageList, in contrast, goes through QueryInterface.
  return reinterpret_cast<DWORD_PTR>(static_cast<IImageList*>(list_of(SHIL_SYSSMALL)));
}

HRESULT WINAPI SHGetImageList(int size_index, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  system_image_list* list = list_of(size_index);
  if (!list) return E_INVALIDARG;
  return list->QueryInterface(iid, out);
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  system_image_list* list = from_handle(handle);
  // Null cx or cy makes GetIconSize fail, which becomes FALSE here.
  return list && SUCCEEDED(list->GetIconSize(cx, cy)) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int dx, int dy, COLORREF,
                             COLORREF, UINT style) {
  system_image_list* list = from_handle(handle);
  std::string name;
  uint8_t* bits = nullptr;
  LONG width = 0, height = 0, stride = 0;
  // Everything that can fail is checked before the icon is rendered, so this early return has no
  // surface to free.
  if (!list || !icon_name_at(index, name) || !sys::dc_dib_bits(dc, &bits, &width, &height, &stride)) return FALSE;
  int side = list->side();
  // dx and dy crop the icon from its top left corner and do not scale it; zero or less means the
  // full side. For a 32-pixel list, dx = 20 draws the left 20 columns and dx = 100 draws 32.
  int w = dx > 0 ? std::min(dx, side) : side, h = dy > 0 ? std::min(dy, side) : side;
  cairo_surface_t* icon = render_icon(name, side);
  const uint8_t* src = cairo_image_surface_get_data(icon);
  int src_stride = cairo_image_surface_get_stride(icon);
  for (int row = 0; row < h; ++row) {
    int ty = y + row;
    // Pixels outside the DIB are skipped one by one, so an icon partly off an edge, even at
    // negative x or y, still shows its remaining part.
    if (ty < 0 || ty >= height) continue;
    for (int col = 0; col < w; ++col) {
      int tx = x + col;
      if (tx < 0 || tx >= width) continue;
      const uint8_t* s = src + size_t(row) * size_t(src_stride) + size_t(col) * 4;
      uint8_t* d = bits + size_t(ty) * size_t(stride) + size_t(tx) * 4;
      if (style & ILD_MASK) {
        // Monochrome mask: black where the icon covers.
        if (s[3] >= 128) d[0] = d[1] = d[2] = 0;
        continue;
      }
      // Premultiplied source over the destination.
      unsigned keep = 255u - s[3];
      // Adding 127 rounds the division to nearest. Source 128 with alpha 128 over 100 keeps 127
      // parts: 128 + (100 * 127 + 127) / 255 = 178. Premultiplied colours do not exceed their
      // alpha, so the sum stays within 255. Alpha 0 leaves the destination as it was.
      for (int k = 0; k < 4; ++k) d[k] = uint8_t(s[k] + (d[k] * keep + 127) / 255);
    }
  }
  cairo_surface_destroy(icon);
  return TRUE;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST handle) {
  system_image_list* list = from_handle(handle);
  if (!list) return FALSE;
  list->Release();
  return TRUE;
}
