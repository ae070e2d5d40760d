// Menus the user works: the menu bar in a window's frame, popup menu windows ("#32768") for its
// submenus, and the mouse and keys that move through them and choose an item.
#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "sys/dwrite/font_store.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/muldiv.h"
#include "sys/nls/utf.h"
#include "sys/user/input.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/paint.h"
#include "sys/user/syscolor.h"
#include "sys/user/window.h"

namespace {

constexpr const char16_t* MENU_WINDOW_CLASS = u"#32768";

// One item as drawn: its flags, text (the part after a tab is the shortcut) and box.
struct menu_cell {
  UINT flags = 0;
  std::u16string text;
  HMENU submenu = nullptr;
  UINT id = 0;
  RECT box{};
};

// An open popup: its window, the menu it shows and the highlighted item, -1 for none. The layout
// is not kept here; painting, hit tests and activation rebuild the cells from `menu`.
struct open_menu {
  HWND hwnd = nullptr;
  HMENU menu = nullptr;
  int hot = -1;
};

// The menus now open: at most one window's, on that window's thread.
struct menu_tracking {
  // Null while no menu is tracked, which menu_key and menu_press test first. It can be set with no
  // popup open, when the keyboard is on a plain bar item.
  HWND owner = nullptr;
  int bar_hot = -1;  // the bar item whose submenu is open (or that the keyboard is on)
  // The index is the nesting level: 0 is the bar item's submenu, and level + 1 is the submenu
  // opened from an item of `level`.
  std::vector<open_menu> popups;
};

// Guards tracking(). Callers copy what they need and let go before creating or destroying windows,
// since those calls run window procedures that take this lock and may edit the popup list.
std::recursive_mutex& tracking_lock() {
  static std::recursive_mutex m;
  return m;
}

menu_tracking& tracking() {
  static menu_tracking t;
  return t;
}

// Converts a length meant for 96 dpi: at 144 dpi, 8 becomes 8 * 144 / 96 = 12. A dpi of 0 counts
// as 96.
int scaled(int v, UINT dpi) { return MulDiv(v, int(dpi ? dpi : 96), 96); }

// Text is measured and drawn with one face through cairo, at the menu font's size.
std::string utf8_of(const std::u16string& s) {
  // Mnemonic markers go: "&&" is an ampersand, "&x" is x.
  std::u16string shown;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      shown += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == u'&') {
      shown += u'&';
      // The second "&" is used up here; otherwise a run of four would give three ampersands
      // instead of two. "&Save && exit" gives "Save & exit", and a lone "&" at the end is dropped.
      ++i;
    }
  }
  return sys::to_utf8(shown);
}

// The menu font: the layer's match for the UI face at 12 px to 96 dpi, kept per resolution.
struct menu_font_face {
  sys::com_ptr<IDWriteFontFace> face;
  sys::dwrite::face_data* data = nullptr;
  float em = 12;
};

menu_font_face& menu_font(UINT dpi) {
  static std::mutex m;
  static std::map<UINT, menu_font_face> fonts;
  std::lock_guard<std::mutex> g(m);
  auto it = fonts.find(dpi);
  if (it != fonts.end()) return it->second;
  // The entry is made before the match, so a failed match is remembered too: `data` stays null and
  // later calls for this dpi do not ask again. The returned reference outlives the lock because
  // map nodes do not move and no entry is erased.
  menu_font_face& f = fonts[dpi];
  float em = 0;
  IDWriteFontFace* face = sys::match_logical_font(u"Segoe UI", -scaled(12, dpi), 400, false, &em);
  if (face) {
    f.face = sys::com_ptr<IDWriteFontFace>(face);
    face->Release();  // the pointer holds its own reference
    f.data = sys::dwrite::face_of(face);
    if (em > 0) f.em = em;
  }
  return f;
}

// Selects the menu font; false when the machine has no fonts (nothing is written then).
bool set_menu_font(cairo_t* cr, UINT dpi) {
  menu_font_face& f = menu_font(dpi);
  if (!f.data || !f.data->cairo) return false;
  cairo_set_font_face(cr, f.data->cairo);
  cairo_set_font_size(cr, double(f.em));
  return true;
}

// Measures on a 1 by 1 surface that is kept between calls, as nothing is drawn; the mutex keeps
// two threads from using it at once. The advance is rounded up: 40.2 gives 41, while 40.0 stays
// 40. Empty text, or a machine without the font, gives 0.
int menu_text_width(const std::u16string& text, UINT dpi) {
  if (text.empty()) return 0;
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_text_extents_t e{};
  if (set_menu_font(cr, dpi)) {
    std::string u8 = utf8_of(text);
    std::lock_guard<std::mutex> face_held(menu_font(dpi).data->lock);
    cairo_text_extents(cr, u8.c_str(), &e);
  }
  cairo_set_font_face(cr, nullptr);
  cairo_destroy(cr);
  return int(e.x_advance + 0.999);
}

// Splits at the first tab, so a label "Open" and a shortcut "Ctrl+O" come apart. Without a tab,
// npos makes substr take the whole text as the label.
void split_shortcut(const std::u16string& text, std::u16string& label, std::u16string& shortcut) {
  size_t tab = text.find(u'\t');
  label = text.substr(0, tab);
  shortcut = tab == std::u16string::npos ? std::u16string() : text.substr(tab + 1);
}

// A cell's index equals its item's position in the menu; hit tests and `hot` rely on that. The
// boxes stay empty until bar_cells or popup_cells lays them out.
std::vector<menu_cell> menu_cells(HMENU menu) {
  std::vector<menu_cell> cells;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    menu_cell c;
    c.flags = GetMenuState(menu, UINT(i), MF_BYPOSITION) & 0xFFFF;
    c.submenu = GetSubMenu(menu, i);
    // For a submenu, GetMenuState puts the item count above the low byte, where it could pass for
    // flags: 8 items give 0x0810, which contains MF_SEPARATOR. Keeping the low byte drops the
    // count and preserves the check, gray and column break flags.
    if (c.submenu) c.flags = (c.flags & 0xFF) | MF_POPUP;
    c.id = GetMenuItemID(menu, i);
    c.text = sys::menu_item_text(menu, i);
    cells.push_back(std::move(c));
  }
  return cells;
}

// The bar's items laid out in a row from the bar's top left corner (window-independent: the caller
// offsets them). Column breaks have no meaning in a one-row bar.
std::vector<menu_cell> bar_cells(HMENU bar, UINT dpi) {
  std::vector<menu_cell> cells = menu_cells(bar);
  int x = 0, h = GetSystemMetricsForDpi(SM_CYMENU, dpi), pad = scaled(8, dpi);
  for (menu_cell& c : cells) {
    std::u16string label, shortcut;
    split_shortcut(c.text, label, shortcut);
    // Only the label is measured, because draw_cells leaves the shortcut out of a bar. At 96 dpi a
    // 30 px label gets 30 + 2 * 8 = 46 px.
    int w = (c.flags & MF_SEPARATOR) ? scaled(6, dpi) : menu_text_width(label, dpi) + 2 * pad;
    c.box = RECT{x, 0, x + w, h};
    x += w;
  }
  return cells;
}

// A popup menu's items in columns (a break starts the next one), and the window's client size.
std::vector<menu_cell> popup_cells(HMENU menu, UINT dpi, SIZE* size) {
  std::vector<menu_cell> cells = menu_cells(menu);
  int row = GetSystemMetricsForDpi(SM_CYMENU, dpi), separator = scaled(8, dpi), border = 1;
  int gutter = scaled(24, dpi), pad = scaled(8, dpi), gap = scaled(24, dpi);
  // `first` is the item that starts the current column and `x` its left edge. Tops and bottoms are
  // set as items are placed; left and right wait for end_column, which knows the widest item.
  size_t first = 0;
  int x = border, bottom = border;
  auto end_column = [&](size_t end) {
    int width = 0;
    for (size_t k = first; k < end; ++k) {
      std::u16string label, shortcut;
      split_shortcut(cells[k].text, label, shortcut);
      // The left gutter is for the check mark and the right one for the submenu arrow, reserved in
      // every item so that texts line up. At 96 dpi a 50 px label with a 40 px shortcut needs 24 +
      // 50 + 8 + 24 + 24 + 40 = 170 px.
      int w = gutter + menu_text_width(label, dpi) + pad + gutter;
      if (!shortcut.empty()) w += gap + menu_text_width(shortcut, dpi);
      width = std::max(width, w);
    }
    width = std::max(width, scaled(80, dpi));
    for (size_t k = first; k < end; ++k) {
      cells[k].box.left = x;
      cells[k].box.right = x + width;
    }
    x += width;
    first = end;
  };
  // A column that would run off the screen goes on in the next one.
  int tallest = std::max(GetSystemMetrics(SM_CYSCREEN), 2 * row + 2 * border);
  int y = border;
  for (size_t i = 0; i < cells.size(); ++i) {
    int next = y + ((cells[i].flags & MF_SEPARATOR) ? separator : row);
    // `i > first` keeps at least one item in a column, so a break flag on the first item does not
    // close an empty one. With 20 px rows and a limit of 100, the fifth row would end at 101 and
    // starts a new column.
    if (i > first && ((cells[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || next + border > tallest)) {
      end_column(i);
      y = border;
    }
    int h = (cells[i].flags & MF_SEPARATOR) ? separator : row;
    cells[i].box.top = y;
    cells[i].box.bottom = y + h;
    y += h;
    bottom = std::max(bottom, y);
  }
  // Closes the last column, which no break ended. With no items it still adds the minimum width,
  // so at 96 dpi and a 20 px row an empty menu measures 82 by 12.
  end_column(cells.size());
  if (size) *size = SIZE{std::max(x + border, scaled(80, dpi)), std::max(bottom + border, 2 * border + row / 2)};
  return cells;
}

// The point must be in the same coordinates as the boxes. PtInRect leaves out the right and bottom
// edges, so neighbouring cells do not both match. Separators are returned as well; callers filter
// them.
int cell_at(const std::vector<menu_cell>& cells, POINT p) {
  for (size_t i = 0; i < cells.size(); ++i)
    if (PtInRect(&cells[i].box, p)) return int(i);
  return -1;
}

// Decides whether activating an item does anything. Arrow keys skip separators only, so a grayed
// item can be highlighted, yet Enter or a click on it has no effect and leaves the menu open.
bool choosable(const menu_cell& c) { return !(c.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The bar's top left corner on the screen (the client area's, one bar height up).
POINT bar_origin(HWND hwnd) {
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  p.y -= sys::menu_bar_height(hwnd);
  return p;
}

// A COLORREF (0x00BBGGRR) as cairo's source.
void set_menu_ink(cairo_t* cr, COLORREF c) {
  // Red is the low byte: 0x00FF8000 gives red 0, green 128 / 255 and blue 1.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void fill_box(cairo_t* cr, const RECT& r, COLORREF c) {
  set_menu_ink(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

void draw_text(cairo_t* cr, const std::u16string& text, double x, const RECT& box, COLORREF c, UINT dpi) {
  if (text.empty() || !set_menu_font(cr, dpi)) return;
  std::lock_guard<std::mutex> face_held(menu_font(dpi).data->lock);
  std::string u8 = utf8_of(text);
  cairo_font_extents_t fe{};
  cairo_font_extents(cr, &fe);
  // Centres ascent plus descent in the box: for a box from 0 to 20, ascent 11 and descent 3, the
  // baseline is (20 + 11 - 3) / 2 = 14, with 3 px free above and below.
  double baseline = box.top + (box.bottom - box.top + fe.ascent - fe.descent) / 2.0;
  set_menu_ink(cr, c);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, u8.c_str());
  cairo_set_font_face(cr, nullptr);
}

// Draws the cells into 32-bit pixels; the hot cell highlighted.
void draw_cells(uint8_t* bits, int width, int height, int stride, const std::vector<menu_cell>& cells, int hot,
                bool bar, UINT dpi) {
  // The surface draws straight into the caller's memory and does not own it, so `bits` must
  // outlive this call and `stride` must be the buffer's real row length in bytes.
  cairo_surface_t* s = cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(s);
  fill_box(cr, RECT{0, 0, width, height}, GetSysColor(bar ? COLOR_MENUBAR : COLOR_MENU));
  if (!bar) {
    set_menu_ink(cr, GetSysColor(COLOR_GRAYTEXT));
    cairo_set_line_width(cr, 1);
    // The half pixel offset puts the 1 px line on pixel centres; on whole coordinates it would be
    // smeared over two pixels.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
  }
  int pad = scaled(8, dpi), gutter = scaled(24, dpi);
  for (size_t i = 0; i < cells.size(); ++i) {
    const menu_cell& c = cells[i];
    if (c.flags & MF_SEPARATOR) {
      // In a bar a separator is just a gap; in a popup it is a 1 px line.
      if (bar) continue;
      int y = (c.box.top + c.box.bottom) / 2;
      fill_box(cr, RECT{c.box.left + pad, y, c.box.right - pad, y + 1}, GetSysColor(COLOR_GRAYTEXT));
      continue;
    }
    bool lit = int(i) == hot;
    if (lit) fill_box(cr, c.box, GetSysColor(COLOR_MENUHILIGHT));
    // Gray wins over the highlight colour, so a disabled item still looks disabled while it is
    // hot.
    COLORREF ink = (c.flags & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                   : lit                                 ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                         : GetSysColor(COLOR_MENUTEXT);
    std::u16string label, shortcut;
    split_shortcut(c.text, label, shortcut);
    double text_x = c.box.left + (bar ? pad : gutter);
    draw_text(cr, label, text_x, c.box, ink, dpi);
    if (bar) continue;
    // Shortcuts are right-aligned and end one gutter before the edge, which keeps them clear of
    // the submenu arrow.
    if (!shortcut.empty())
      draw_text(cr, shortcut, c.box.right - gutter - menu_text_width(shortcut, dpi), c.box, ink, dpi);
    set_menu_ink(cr, ink);
    double mid = (c.box.top + c.box.bottom) / 2.0, unit = scaled(4, dpi);
    if (c.flags & MF_CHECKED) {  // a check mark in the gutter
      double x0 = c.box.left + gutter / 2.0 - unit;
      cairo_set_line_width(cr, scaled(2, dpi));
      cairo_move_to(cr, x0, mid);
      cairo_line_to(cr, x0 + unit * 0.8, mid + unit);
      cairo_line_to(cr, x0 + unit * 2, mid - unit);
      cairo_stroke(cr);
    }
    if (c.flags & MF_POPUP) {  // an arrow toward the submenu
      double x0 = c.box.right - gutter / 2.0 - unit / 2;
      cairo_move_to(cr, x0, mid - unit);
      cairo_line_to(cr, x0 + unit, mid);
      cairo_line_to(cr, x0, mid + unit);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  // Flushing finishes cairo's writes before the loop below reads and changes the same memory
  // directly.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  // Opaque pixels: the menu's own colours everywhere.
  for (int y = 0; y < height; ++y) {
    // Rows are found through `stride`, which may be larger than width * 4. The OR sets only the
    // alpha byte and leaves the colours as drawn.
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
}

// ---- tracking --------------------------------------------------------------------------------------

LRESULT CALLBACK menu_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

void register_menu_window_class() {
  static std::once_flag once;
  // The class must exist before open_popup creates its first window, and call_once keeps two
  // threads from registering the name twice.
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = menu_window_proc;
    wc.lpszClassName = MENU_WINDOW_CLASS;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
  });
}

// Closes the popups from `level` on (their windows are destroyed on this thread).
void close_popups_from(size_t level) {
  // Takes entries from the back, so the innermost window is destroyed first. They leave the list
  // before DestroyWindow, so the WM_DESTROY handler finds nothing left to erase. Level 0 closes
  // all popups; a level at or past the count closes none.
  std::vector<HWND> closing;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    menu_tracking& t = tracking();
    while (t.popups.size() > level) {
      closing.push_back(t.popups.back().hwnd);
      t.popups.pop_back();
    }
  }
  for (HWND h : closing) DestroyWindow(h);
}

// The owner is read first because the reset clears it. The redraw comes last: by then
// paint_menu_bar finds no owner and draws the bar without a highlight.
void end_tracking() {
  HWND owner;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    owner = tracking().owner;
  }
  close_popups_from(0);
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    tracking() = menu_tracking();
  }
  if (owner && IsWindow(owner)) DrawMenuBar(owner);
}

// Closing comes first, so no menu is tracked when the command is handled. IsWindow is asked
// afterwards, because destroying the popups runs window code. The command is posted, not sent, so
// its handler runs from the message loop and not inside the menu code.
void choose(HWND owner, UINT id) {
  end_tracking();
  if (owner && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, WPARAM(id & 0xFFFF), 0);
}

// Opens the submenu as popup number `level` with its top left corner at the screen point.
void open_popup(HWND owner, HMENU menu, size_t level, POINT at, int hot) {
  // Opening at level 1 keeps popup 0 and closes a sibling submenu together with anything deeper.
  close_popups_from(level);
  register_menu_window_class();
  UINT dpi = GetDpiForWindow(owner);
  SIZE size{};
  popup_cells(menu, dpi, &size);
  // Kept on the screen: moved left and up where it would run off.
  at.x = std::max(0, std::min<int>(at.x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  // On a 768 px high screen, a 200 px popup asked for at y 700 moves up to 568. The outer max wins
  // for a popup larger than the screen, keeping its top left corner visible.
  at.y = std::max(0, std::min<int>(at.y, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  HWND h = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, MENU_WINDOW_CLASS, nullptr, WS_POPUP,
                           at.x, at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
  if (!h) return;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    menu_tracking& t = tracking();
    t.owner = owner;
    // The window was created outside the lock, so the list is set to exactly `level` entries
    // again; the new popup's index must equal its level.
    t.popups.resize(level);
    t.popups.push_back(open_menu{h, menu, hot});
  }
  // Shown only once its entry exists, because the window procedure finds the menu to paint through
  // that entry. It is shown without activation.
  ShowWindow(h, SW_SHOWNOACTIVATE);
  InvalidateRect(h, nullptr, FALSE);
}

// Opens the bar item's submenu under it (or only marks the item when it has none).
void open_bar_item(HWND owner, int index, bool keyboard) {
  HMENU bar = GetMenu(owner);
  if (!bar) return;
  std::vector<menu_cell> cells = bar_cells(bar, GetDpiForWindow(owner));
  if (index < 0 || size_t(index) >= cells.size()) return;
  {
    // Recorded for a plain item as well, which is how the keyboard can rest on the bar with no
    // popup open.
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    tracking().owner = owner;
    tracking().bar_hot = index;
  }
  const menu_cell& c = cells[size_t(index)];
  if (c.submenu) {
    POINT o = bar_origin(owner);
    // Opened by key, the popup starts with item 0 hot, so Enter and the arrows have a starting
    // point; opened by mouse, nothing is hot until the pointer moves over it. With the bar at
    // (100, 50), an item at left 46 and a 20 px bar, the popup goes to (146, 70).
    open_popup(owner, c.submenu, 0, POINT{o.x + c.box.left, o.y + c.box.bottom}, keyboard ? 0 : -1);
  } else {
    close_popups_from(0);
  }
  DrawMenuBar(owner);
}

size_t level_of(HWND popup) {
  std::lock_guard<std::recursive_mutex> g(tracking_lock());
  const auto& p = tracking().popups;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].hwnd == popup) return i;
  // The window is not, or no longer, an open popup. Callers compare with this value before they
  // index the list; set_hot's range test also rejects it.
  return size_t(-1);
}

void set_hot(size_t level, int hot) {
  HWND h = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    auto& p = tracking().popups;
    // An unchanged item returns before the repaint, so moving the pointer within one item does not
    // redraw the popup.
    if (level >= p.size() || p[level].hot == hot) return;
    p[level].hot = hot;
    h = p[level].hwnd;
  }
  InvalidateRect(h, nullptr, FALSE);
}

// The hot item of a popup was activated (clicked, Enter, or Right on a submenu item).
void activate_item(size_t level, int index, bool keyboard) {
  HWND owner, popup;
  HMENU menu;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    auto& p = tracking().popups;
    if (level >= p.size()) return;
    owner = tracking().owner;
    popup = p[level].hwnd;
    menu = p[level].menu;
  }
  // The cells are rebuilt from the menu as it is now, so an index that has gone out of range since
  // it was read is rejected on the next line, as is -1 from a click beside the items.
  std::vector<menu_cell> cells = popup_cells(menu, GetDpiForWindow(owner), nullptr);
  if (index < 0 || size_t(index) >= cells.size() || !choosable(cells[size_t(index)])) return;
  const menu_cell& c = cells[size_t(index)];
  if (c.submenu) {
    // Boxes are in client coordinates, so the item's top right corner is turned into a screen
    // point: the submenu opens beside its item.
    POINT at{c.box.right, c.box.top};
    ClientToScreen(popup, &at);
    open_popup(owner, c.submenu, level + 1, at, keyboard ? 0 : -1);
    return;
  }
  choose(owner, c.id);
}

void bar_step(int step) {
  HWND owner;
  int from;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    owner = tracking().owner;
    from = tracking().bar_hot;
  }
  HMENU bar = owner ? GetMenu(owner) : nullptr;
  int n = bar ? GetMenuItemCount(bar) : 0;
  if (n <= 0) return;
  // Adding n keeps the left side of % from going negative, so the bar wraps: with 4 items, left
  // from 0 gives (0 - 1 + 4) % 4 = 3 and right from 3 gives 0. A bar with no hot item counts as
  // being on 0.
  int i = ((from < 0 ? 0 : from) + step + n) % n;
  open_bar_item(owner, i, true);
}

// Keys while menus are open: the innermost popup takes them (the bar when none is open).
void popup_key(UINT vk) {
  // Takes one snapshot of the tracking state under the lock; size_t(-1) as the level stands for no
  // popup.
  size_t level;
  int hot;
  HMENU menu;
  HWND owner;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    menu_tracking& t = tracking();
    owner = t.owner;
    if (t.popups.empty()) {
      level = size_t(-1);
      hot = -1;
      menu = nullptr;
    } else {
      level = t.popups.size() - 1;
      hot = t.popups.back().hot;
      menu = t.popups.back().menu;
    }
  }
  if (level == size_t(-1)) {  // the bar alone
    switch (vk) {
      case VK_LEFT: bar_step(-1); break;
      case VK_RIGHT: bar_step(1); break;
      case VK_DOWN:
      case VK_RETURN: {
        int bar_hot;
        {
          std::lock_guard<std::recursive_mutex> g(tracking_lock());
          bar_hot = tracking().bar_hot;
        }
        HMENU bar = GetMenu(owner);
        // Enter on a plain item chooses it unless it is disabled. Other cases go to open_bar_item,
        // which opens the item's submenu or, when it has none, just marks it again.
        if (bar && bar_hot >= 0 && !GetSubMenu(bar, bar_hot) && vk == VK_RETURN) {
          UINT id = GetMenuItemID(bar, bar_hot);
          if (!(GetMenuState(bar, UINT(bar_hot), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) choose(owner, id);
        } else {
          open_bar_item(owner, bar_hot, true);
        }
        break;
      }
      case VK_ESCAPE: end_tracking(); break;
      default: break;
    }
    return;
  }
  std::vector<menu_cell> cells = popup_cells(menu, GetDpiForWindow(owner), nullptr);
  int n = int(cells.size());
  auto next_choosable = [&](int from, int step) {
    // With nothing hot, the start is chosen so that the first step lands on an end: down gives 0
    // and up gives (0 - 1 + n) % n = n - 1. The loop tries each item once, so a menu of nothing
    // but separators gives -1.
    int i = from < 0 ? (step > 0 ? -1 : 0) : from;
    for (int k = 0; k < n; ++k) {
      i = (i + step + n) % n;
      if (!(cells[size_t(i)].flags & MF_SEPARATOR)) return i;
    }
    return -1;
  };
  switch (vk) {
    case VK_DOWN: set_hot(level, next_choosable(hot, 1)); break;
    case VK_UP: set_hot(level, next_choosable(hot, -1)); break;
    case VK_RETURN: activate_item(level, hot, true); break;
    case VK_RIGHT:
      // Right goes deeper only from a submenu item; elsewhere it moves on to the next bar item.
      // Left mirrors this: it closes one nested popup, or steps along the bar from the outermost.
      if (hot >= 0 && hot < n && cells[size_t(hot)].submenu)
        activate_item(level, hot, true);
      else
        bar_step(1);
      break;
    case VK_LEFT:
      if (level > 0)
        close_popups_from(level);
      else
        bar_step(-1);
      break;
    case VK_ESCAPE:
      // Escape backs out one level at a time; only at the outermost popup does it end tracking.
      if (level > 0)
        close_popups_from(level);
      else
        end_tracking();
      break;
    default: break;
  }
}

LRESULT CALLBACK menu_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      uint8_t* bits = nullptr;
      LONG w = 0, h = 0, stride = 0;
      size_t level = level_of(hwnd);
      open_menu m;
      {
        std::lock_guard<std::recursive_mutex> g(tracking_lock());
        // A popup already taken off the list leaves `m` empty and nothing is drawn, but BeginPaint
        // and EndPaint still run as a pair, so the window does not keep asking to be painted.
        if (level != size_t(-1)) m = tracking().popups[level];
      }
      if (m.menu && sys::dc_dib_bits(dc, &bits, &w, &h, &stride) && w > 0 && h > 0)
        draw_cells(bits, int(w), int(h), int(stride), popup_cells(m.menu, GetDpiForWindow(hwnd), nullptr), m.hot,
                   false, GetDpiForWindow(hwnd));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      size_t level = level_of(hwnd);
      HMENU menu = nullptr;
      {
        std::lock_guard<std::recursive_mutex> g(tracking_lock());
        if (level != size_t(-1)) menu = tracking().popups[level].menu;
      }
      if (!menu) return 0;
      std::vector<menu_cell> cells = popup_cells(menu, GetDpiForWindow(hwnd), nullptr);
      int i = cell_at(cells, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      if (message == WM_MOUSEMOVE) {
        // Over a separator or outside the items, the last hot item and any submenu it opened stay
        // as they are.
        if (i < 0 || (cells[size_t(i)].flags & MF_SEPARATOR)) return 0;
        set_hot(level, i);
        // A submenu opens as the pointer rests on its item; another item closes deeper menus.
        if (cells[size_t(i)].submenu) {
          bool open;
          {
            std::lock_guard<std::recursive_mutex> g(tracking_lock());
            auto& p = tracking().popups;
            // Tells whether this item's submenu is already the next popup. Without the test, every
            // pointer move over the item would destroy and recreate that window.
            open = level + 1 < p.size() && p[level + 1].menu == cells[size_t(i)].submenu;
          }
          if (!open) activate_item(level, i, false);
        } else {
          close_popups_from(level + 1);
        }
        return 0;
      }
      activate_item(level, i, false);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return 3;  // MA_NOACTIVATE
    case WM_DESTROY: {
      // Covers a popup destroyed by some other route than close_popups_from, so that no entry
      // keeps a dead window handle.
      std::lock_guard<std::recursive_mutex> g(tracking_lock());
      auto& p = tracking().popups;
      p.erase(std::remove_if(p.begin(), p.end(), [hwnd](const open_menu& m) { return m.hwnd == hwnd; }), p.end());
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// Keys for the open menus reach the owner's thread as this message.
UINT menu_key_message() {
  // menu_key posts this message and menu_default_message turns it into popup_key. Registered ids
  // lie above the WM_USER and WM_APP ranges, so it cannot be taken for a private message of the
  // owner's class.
  static UINT id = RegisterWindowMessageW(u"HalvirMenuKey");
  return id;
}

bool is_menu_window(HWND h) {
  // The buffer is longer than the class name needs; a longer name is cut to 15 characters and
  // still compares unequal.
  WCHAR name[16] = {};
  return h && GetClassNameW(h, name, 16) > 0 && std::u16string(name) == MENU_WINDOW_CLASS;
}

}  // namespace

namespace {

// The items of the window's bar or of an open popup menu, their boxes on the screen; false when
// the menu is neither.
bool screen_cells(HWND hwnd, HMENU menu, std::vector<menu_cell>& cells) {
  if (!menu) return false;
  POINT o{0, 0};
  if (hwnd && GetMenu(hwnd) == menu && sys::menu_bar_height(hwnd)) {
    cells = bar_cells(menu, GetDpiForWindow(hwnd));
    o = bar_origin(hwnd);
  } else {
    HWND popup = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(tracking_lock());
      // There is no early exit, so if one menu is open at two levels the innermost window is used.
      for (const open_menu& m : tracking().popups)
        if (m.menu == menu) popup = m.hwnd;
    }
    if (!popup) return false;
    cells = popup_cells(menu, GetDpiForWindow(popup), nullptr);
    ClientToScreen(popup, &o);
  }
  for (menu_cell& c : cells) OffsetRect(&c.box, o.x, o.y);
  return true;
}

}  // namespace

BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
  std::vector<menu_cell> cells;
  // The rectangle is written only on success; on FALSE the caller's value is unchanged.
  if (!rect || !screen_cells(hwnd, menu, cells) || item >= cells.size()) return FALSE;
  *rect = cells[item].box;
  return TRUE;
}

int WINAPI MenuItemFromPoint(HWND hwnd, HMENU menu, POINT point) {
  std::vector<menu_cell> cells;
  return screen_cells(hwnd, menu, cells) ? cell_at(cells, point) : -1;
}

namespace sys {

int menu_bar_height(HWND hwnd) {
  if (!hwnd || !GetMenu(hwnd)) return 0;
  if (GetWindowLongW(hwnd, GWL_STYLE) & LONG(WS_CHILD)) return 0;
  return GetSystemMetricsForDpi(SM_CYMENU, GetDpiForWindow(hwnd));
}

bool paint_menu_bar(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height) {
  height = menu_bar_height(hwnd);
  RECT c{};
  if (!height || !GetClientRect(hwnd, &c) || c.right <= 0) return false;
  width = c.right;
  UINT dpi = GetDpiForWindow(hwnd);
  int hot = -1;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    // Tracking belongs to one window at a time, so another window's bar is painted with no item
    // highlighted.
    if (tracking().owner == hwnd) hot = tracking().bar_hot;
  }
  pixels.assign(size_t(width) * size_t(height), 0);
  draw_cells(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, bar_cells(GetMenu(hwnd), dpi), hot,
             true, dpi);
  return true;
}

std::vector<HWND> open_menu_windows() {
  std::lock_guard<std::recursive_mutex> g(tracking_lock());
  std::vector<HWND> out;
  for (const open_menu& m : tracking().popups) out.push_back(m.hwnd);
  return out;
}

namespace user {

void menu_press(HWND target, LRESULT hit) {
  HWND owner;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    owner = tracking().owner;
  }
  // Presses on a popup are left to its own window procedure. Those on the owner's bar are left to
  // menu_default_message, which needs the menus still open to recognise a second press on the same
  // item.
  if (!owner || is_menu_window(target) || (target == owner && hit == HTMENU)) return;
  // The menus belong to the owner's thread: it closes them.
  PostMessageW(owner, WM_CANCELMODE, 0, 0);
}

bool menu_key(UINT vk, bool down) {
  HWND owner;
  {
    std::lock_guard<std::recursive_mutex> g(tracking_lock());
    owner = tracking().owner;
  }
  if (!owner) return false;
  // Key releases are taken too but not passed on, so the key acts once, on the press.
  if (down) PostMessageW(owner, menu_key_message(), WPARAM(vk), 0);
  return true;
}

bool menu_default_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_NCHITTEST: {
      int h = menu_bar_height(hwnd);
      if (!h) return false;
      POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, o = bar_origin(hwnd);
      RECT c{};
      GetClientRect(hwnd, &c);
      // The bar strip is as wide as the client area and ends where the client area begins.
      RECT bar{o.x, o.y, o.x + c.right, o.y + h};
      if (!PtInRect(&bar, pt)) return false;
      *result = HTMENU;
      return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCMOUSEMOVE: {
      // These messages carry the hit-test code in wparam, so only those that the WM_NCHITTEST
      // answer above marked as HTMENU are handled here.
      if (wparam != WPARAM(HTMENU)) return false;
      HMENU bar = GetMenu(hwnd);
      int i = bar ? MenuItemFromPoint(hwnd, bar, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) : -1;
      *result = 0;
      int bar_hot;
      bool tracking_here;
      {
        std::lock_guard<std::recursive_mutex> g(tracking_lock());
        tracking_here = tracking().owner == hwnd;
        bar_hot = tracking_here ? tracking().bar_hot : -1;
      }
      // The strip beside the last item is still part of the bar: the message counts as handled but
      // does nothing.
      if (i < 0) return true;
      bool disabled = GetMenuState(bar, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
      if (message == WM_NCMOUSEMOVE) {
        // With a menu open, the pointer moving along the bar opens the one under it.
        bool any_open = !open_menu_windows().empty();
        // `i != bar_hot` stops movement within the open item from rebuilding its popup. Plain and
        // disabled items leave the current popup open.
        if (tracking_here && any_open && i != bar_hot && !disabled && GetSubMenu(bar, i)) open_bar_item(hwnd, i, false);
        return true;
      }
      if (disabled) return true;
      if (message == WM_NCLBUTTONDOWN) {
        if (!GetSubMenu(bar, i)) return true;  // a plain bar item is chosen on release
        if (tracking_here && bar_hot == i && !open_menu_windows().empty())
          end_tracking();  // a second press on the open item closes it
        else
          open_bar_item(hwnd, i, false);
        return true;
      }
      // A release on an item with a submenu does nothing, so the popup that the press opened
      // stays.
      if (!GetSubMenu(bar, i)) choose(hwnd, GetMenuItemID(bar, i));
      return true;
    }
    case WM_SYSKEYDOWN:
      // F10 alone opens the bar's first menu.
      if (wparam != WPARAM(VK_F10) || GetKeyState(VK_SHIFT) < 0 || !menu_bar_height(hwnd)) return false;
      open_bar_item(hwnd, 0, true);
      *result = 0;
      return true;
    case WM_CANCELMODE: {
      bool here;
      {
        std::lock_guard<std::recursive_mutex> g(tracking_lock());
        here = tracking().owner == hwnd;
      }
      *result = 0;
      if (here) end_tracking();
      return true;
    }
    case WM_DESTROY: {
      bool here;
      {
        std::lock_guard<std::recursive_mutex> g(tracking_lock());
        here = tracking().owner == hwnd;
      }
      if (here) end_tracking();
      // Returning false lets the default procedure go on with its own handling of the message.
      return false;
    }
    default:
      // The id is known only at run time, so it cannot be a case label and is compared here.
      if (message != menu_key_message()) return false;
      {
        bool here;
        {
          std::lock_guard<std::recursive_mutex> g(tracking_lock());
          here = tracking().owner == hwnd;
        }
        // Keys are posted, so one can arrive after the menus have closed or moved to another
        // window; it is then swallowed without effect.
        if (here) popup_key(UINT(wparam));
      }
      *result = 0;
      return true;
  }
}

}  // namespace user
}  // namespace sys
