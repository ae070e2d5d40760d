/*
 * Drives the window manager without a display: it injects input, reads back what windows painted
 * and plays a change of monitor resolution. Key and mouse calls go to the input functions, which
 * queue the resulting key and button messages, so a window handles those only when its thread
 * takes them. Gestures are sent instead and have been handled on return. Buttons and the wheel
 * take no position and act at the stored cursor, so mouse_move comes first.
 */
#include "sys/user/headless.h"

#include <cstring>

#include "sys/user/dpi.h"
#include "sys/user/gesture.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/monitor.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

namespace sys::headless {
namespace {

using guard = std::lock_guard<std::recursive_mutex>;

// Set-1 scan codes of the keys key_press knows: {virtual key, scan code, extended}.
struct scan_row {
  UINT vk, scan;
  bool extended;
};
constexpr scan_row scan_rows[] = {
    {VK_ESCAPE, 0x01, false},  {VK_BACK, 0x0E, false},  {VK_TAB, 0x0F, false},   {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_SHIFT, 0x2A, false}, {VK_MENU, 0x38, false},  {VK_SPACE, 0x39, false},
    {VK_F1, 0x3B, false},      {VK_F10, 0x44, false},   {VK_HOME, 0x47, true},   {VK_UP, 0x48, true},
    {VK_PRIOR, 0x49, true},    {VK_LEFT, 0x4B, true},   {VK_RIGHT, 0x4D, true},  {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true},     {VK_NEXT, 0x51, true},   {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true},
    {VK_F4, 0x3E, false},
};
// Letters and digits in keyboard order.
constexpr const char* letter_rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// The scan code of each row's first key; the others follow one by one, so S, second in its row,
// gets 0x1E + 1 = 0x1F.
constexpr UINT letter_starts[] = {0x10, 0x1E, 0x2C};

// Looks through the named keys, then letters, then digits, whose virtual keys equal their
// (uppercase) ASCII codes. When nothing matches, scan keeps the caller's value.
bool scan_of(UINT vk, UINT& scan, bool& extended) {
  extended = false;
  for (const scan_row& r : scan_rows)
    if (r.vk == vk) {
      scan = r.scan;
      extended = r.extended;
      return true;
    }
  for (int row = 0; row < 3; ++row)
    for (int i = 0; letter_rows[row][i]; ++i)
      if (UINT(letter_rows[row][i]) == vk) {
        scan = letter_starts[row] + UINT(i);
        return true;
      }
  if (vk >= '1' && vk <= '9') {
    // Digits run on from 1, so 9 gives 0x02 + 8 = 0x0A; 0 sits after 9 on the keyboard and needs
    // its own case.
    scan = 0x02 + (vk - '1');
    return true;
  }
  if (vk == '0') {
    scan = 0x0B;
    return true;
  }
  return false;
}

}  // namespace

void key_down(UINT vk, UINT scan, bool extended) { user::input_key(vk, scan, extended, true); }
void key_up(UINT vk, UINT scan, bool extended) { user::input_key(vk, scan, extended, false); }

void key_press(UINT vk) {
  UINT scan = 0;
  bool extended = false;
  // The result is not checked: a key outside the tables is still pressed, with scan code 0.
  scan_of(vk, scan, extended);
  key_down(vk, scan, extended);
  key_up(vk, scan, extended);
}

void type_text(const std::u16string& text) {
  for (char16_t c : text) user::input_char(c);
}

void mouse_move(int x, int y) { user::input_mouse_move(POINT{x, y}); }
void mouse_down(int button) { user::input_mouse_button(button, true); }
void mouse_up(int button) { user::input_mouse_button(button, false); }
void click(int x, int y, int button) {
  mouse_move(x, y);
  mouse_down(button);
  mouse_up(button);
}
void wheel(int delta, bool horizontal) { user::input_wheel(delta, horizontal); }

LRESULT gesture_notify(HWND hwnd, int x, int y) {
  GESTURENOTIFYSTRUCT n{sizeof n, 0, hwnd, POINTS{short(x), short(y)}, 0};
  return SendMessageW(hwnd, WM_GESTURENOTIFY, 0, LPARAM(&n));
}

LRESULT gesture(HWND hwnd, DWORD id, DWORD flags, int x, int y, ULONGLONG argument) {
  static DWORD sequence = 0;
  GESTUREINFO info{sizeof info, flags, id, hwnd, POINTS{short(x), short(y)}, 0, ++sequence, argument, 0};
  // The handle is live only around this send, so a handler must read the record before it returns.
  HGESTUREINFO h = user::make_gesture_info(info);
  LRESULT r = SendMessageW(hwnd, WM_GESTURE, WPARAM(id), LPARAM(h));
  // A window that did not take the record leaves it to the default handling, which closes it.
  CloseGestureInfoHandle(h);
  return r;
}

std::vector<uint32_t> window_pixels(HWND hwnd, int* width, int* height) {
  std::vector<uint32_t> out;
  if (width) *width = 0;
  if (height) *height = 0;
  auto w = user::find(hwnd);
  if (!w) return out;
  guard g(user::lock());
  BITMAP bm{};
  if (!w->surface || !GetObjectW(w->surface, sizeof bm, &bm) || !bm.bmBits) return out;
  out.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  for (LONG y = 0; y < bm.bmHeight; ++y) {
    // Steps by the bitmap's own row length but copies only width * 4 bytes, so the result has no
    // gaps between rows.
    auto* row = static_cast<const uint8_t*>(bm.bmBits) + size_t(y) * size_t(bm.bmWidthBytes);
    std::memcpy(out.data() + size_t(y) * size_t(bm.bmWidth), row, size_t(bm.bmWidth) * 4);
  }
  for (uint32_t& px : out) px &= 0x00FFFFFF;
  if (width) *width = bm.bmWidth;
  if (height) *height = bm.bmHeight;
  return out;
}

uint32_t window_pixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = window_pixels(hwnd, &w, &h);
  // window_pixels clears the top byte, so this value cannot be a painted colour. Without a surface
  // w and h are 0 and every point ends here.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  return px[size_t(y) * size_t(w) + size_t(x)];
}

void set_monitor_dpi(int index, UINT dpi) {
  RECT area{};
  std::vector<monitor> list;
  {
    guard g(user::lock());
    list = monitors();
  }
  if (index < 0 || size_t(index) >= list.size()) return;
  list[size_t(index)].dpi = dpi;
  area = list[size_t(index)].area;
  set_monitors(list);
  if (index == 0) sys::set_system_dpi(dpi);
  std::vector<HWND> tops;
  {
    guard g(user::lock());
    tops = user::top_level();
  }
  for (HWND h : tops) {
    auto w = user::find(h);
    // The changed monitor is recognised by its rectangle; only windows whose nearest monitor is
    // that one go on.
    if (!w ||
        MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST) != MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST))
      continue;
    UINT old = w->dpi;
    if (old == dpi) continue;
    RECT r;
    GetWindowRect(h, &r);
    // Widened to 64 bits before the multiplication. Going from 96 to 144, a width of 800 becomes
    // 800 * 144 / 96 = 1200.
    RECT suggested{r.left, r.top, r.left + LONG(int64_t(r.right - r.left) * dpi / old),
                   r.top + LONG(int64_t(r.bottom - r.top) * dpi / old)};
    {
      guard g(user::lock());
      // The window and its descendants get the new value before WM_DPICHANGED goes out, so the
      // handler already finds it in place. The lock ends with this block, so it is not held here
      // while the handler runs.
      w->dpi = dpi;
      std::vector<HWND> stack = w->children;
      while (!stack.empty()) {
        auto c = user::find(stack.back());
        stack.pop_back();
        if (!c) continue;
        c->dpi = dpi;
        stack.insert(stack.end(), c->children.begin(), c->children.end());
      }
    }
    SendMessageW(h, WM_DPICHANGED, MAKELONG(WORD(dpi), WORD(dpi)), LPARAM(&suggested));
  }
}

void reset_input() { user::reset_input(); }

}  // namespace sys::headless
