/*
 * Turns a path into a shell item and the item into a bitmap, either the file's own PNG picture or
 * a theme icon for its kind. SHCreateItemFromParsingName settles whether the path is a folder, and
 * the item keeps that answer, so GetImage does not check again. For an icon, the extension selects
 * a name, the name is looked up as a PNG in the theme folders, and that file is painted into a DIB
 * section. The theme folder list is shared by the process and guarded by a mutex.
 */
#include "sys/shell/shell_item.h"

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

#include "sys/kernel/error.h"
#include "sys/kernel/path.h"
#include "sys/ole/com_object.h"

namespace {

std::mutex& theme_lock() {
  static auto* m = new std::mutex();
  return *m;
}

std::vector<std::string>& theme_folders() {
  static auto* f = new std::vector<std::string>{"/usr/share/icons/Adwaita", "/usr/share/icons/hicolor"};
  return *f;
}

bool is_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The part after the last dot, in lower case: "a.tar.GZ" gives "gz". A dot before the last slash
// belongs to a folder, so "conf.d/readme" gives nothing, as does a name ending in a dot. A name
// such as ".profile" counts as all extension.
std::string lower_extension(const std::string& path) {
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  // The cast matters because tolower is undefined for negative values, which bytes of UTF-8 names
  // can be where char is signed.
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Paints a PNG into a new DIB section: `square` centres it in size x size, otherwise the DIB takes
// the picture's shape scaled to fit (never enlarged beyond the size).
HBITMAP png_to_dib(const std::string& file, int size, bool square) {
  cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
  // A failed load still returns a surface object, which has to be destroyed like any other.
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return nullptr;
  }
  int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  HBITMAP dib = nullptr;
  if (pw > 0 && ph > 0 && size > 0) {
    // Fits the whole picture and also enlarges small ones. A 400 x 100 picture at size 64 has
    // scale 0.16: a DIB of 64 x 16, or with `square` one of 64 x 64 with the picture 24 rows down.
    double scale = std::min(double(size) / pw, double(size) / ph);
    // A very thin picture could round to zero, which is no valid DIB size: 1000 x 2 at 64 gives a
    // height of 0.128, raised to 1.
    int w = square ? size : std::max(1, int(std::lround(pw * scale)));
    int h = square ? size : std::max(1, int(std::lround(ph * scale)));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // Negative height makes the DIB top-down, matching Cairo's row order; otherwise the picture
    // would be upside down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
      // Cairo's ARGB32 is premultiplied BGRA in memory, the DIB's layout.
      std::memset(bits, 0, size_t(w) * size_t(h) * 4);
      // Cairo draws straight into the DIB's memory without owning it. Rows of 32-bit pixels need
      // no padding, so w * 4 is the stride on both sides. The surface is flushed and destroyed
      // before the DIB is handed out.
      cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits),
                                                                    CAIRO_FORMAT_ARGB32, w, h, w * 4);
      cairo_t* cr = cairo_create(target);
      cairo_translate(cr, (w - pw * scale) / 2, (h - ph * scale) / 2);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(target);
      cairo_surface_destroy(target);
    } else if (dib) {
      DeleteObject(dib);
      dib = nullptr;
    }
  }
  cairo_surface_destroy(picture);
  return dib;
}

class shell_item : public sys::com_single<IShellItemImageFactory, IID_IShellItemImageFactory> {
 public:
  shell_item(std::string path, bool directory) : path_(std::move(path)), directory_(directory) {}

  HRESULT WINAPI GetImage(SIZE size, SIIGBF flags, HBITMAP* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    int side = std::max(size.cx, size.cy);
    if (side <= 0) return E_INVALIDARG;
    // A picture is its own thumbnail; everything else (and icon requests) shows its kind's icon.
    if (!(flags & SIIGBF_ICONONLY) && !directory_ && lower_extension(path_) == "png")
      if ((*out = png_to_dib(path_, side, false))) return S_OK;
    // Reached for folders, for files that are not PNG, for icon requests, and for a PNG that could
    // not be painted, which otherwise falls back to its icon.
    if (flags & SIIGBF_THUMBNAILONLY) return E_FAIL;
    std::string icon = sys::find_theme_icon(sys::icon_name_for(path_, directory_), side);
    if (icon.empty()) icon = sys::find_theme_icon("application-x-generic", side);
    if (icon.empty()) return E_FAIL;
    *out = png_to_dib(icon, side, true);
    return *out ? S_OK : E_FAIL;
  }

 private:
  std::string path_;
  bool directory_;
};

}  // namespace

HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR path, void* bind_context, REFIID iid, void** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  std::string native = sys::native_path(path);
  // The context is recognised by its address alone. Without a look at the disk a folder cannot be
  // told apart, so the item is taken as a file.
  if (bind_context && bind_context == sys::name_only_binding()) return sys::hand_out(new shell_item(native, false), iid, item);
  struct stat st {};
  // Any failure of stat, not just a missing file, is reported as file not found.
  if (stat(native.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return sys::hand_out(new shell_item(native, S_ISDIR(st.st_mode)), iid, item);
}

namespace sys {

// The icon file of a name nearest above the size (else the largest below), across the themes.
std::string find_theme_icon(const std::string& name, int size) {
  // Must stay ascending: within a folder the first file at or above the wanted size is then the
  // nearest. For size 20 with 16, 24 and 48 present, 16 is remembered in `below` and 24 is
  // returned.
  static const int sizes[] = {8, 16, 22, 24, 32, 48, 64, 96, 128, 192, 256, 512};
  static const char* contexts[] = {"mimetypes", "places", "legacy", "apps", "devices"};
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> g(theme_lock());
    // Works on a copy, so the many file checks run without the lock and a change of themes does
    // not disturb a search under way.
    folders = theme_folders();
  }
  std::string below;
  for (const std::string& folder : folders)
    for (int s : sizes)
      for (const char* context : contexts) {
        std::string path =
            folder + "/" + std::to_string(s) + "x" + std::to_string(s) + "/" + context + "/" + name + ".png";
        if (!is_file(path)) continue;
        if (s >= size) return path;
        below = path;
      }
  return below;
}

// Only the address of this static serves as the token; its value is never read.
void* name_only_binding() {
  static int binding;
  return &binding;
}

void set_icon_theme_folders(const std::vector<std::string>& folders) {
  std::lock_guard<std::mutex> g(theme_lock());
  // An empty list restores the default folders instead of leaving no themes.
  theme_folders() = folders.empty()
                        ? std::vector<std::string>{"/usr/share/icons/Adwaita", "/usr/share/icons/hicolor"}
                        : folders;
}

std::string icon_name_for(const std::string& native_path, bool is_directory) {
  // Comes before the extension is looked at, so a folder called "photos.png" still gets the folder
  // icon.
  if (is_directory) return "inode-directory";
  static const struct {
    const char* extensions;  // space separated, with spaces around
    const char* icon;
  } kinds[] = {
      {" png jpg jpeg gif bmp webp tif tiff ico svg ", "image-x-generic"},
      {" htm html xhtml ", "text-html"},
      {" txt md log csv ini json xml css ", "text-x-generic"},
      {" js sh py ", "text-x-script"},
      {" mp3 wav ogg flac m4a ", "audio-x-generic"},
      {" mp4 mkv avi webm mov ", "video-x-generic"},
      {" ttf otf woff woff2 ", "font-x-generic"},
      {" zip gz tgz bz2 xz 7z rar tar ", "package-x-generic"},
      {" exe com bat msi ", "application-x-executable"},
      {" dll so ", "application-x-sharedlib"},
  };
  // The extension is searched for with a space on each side, so only whole words match: "s" is not
  // found inside " js ". New entries need those spaces too, also at both ends of the string.
  std::string e = lower_extension(native_path);
  if (!e.empty())
    for (const auto& k : kinds)
      if (std::strstr(k.extensions, (" " + e + " ").c_str())) return k.icon;
  return "application-x-generic";
}

}  // namespace sys
