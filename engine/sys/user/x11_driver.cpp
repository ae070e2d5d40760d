#include "sys/nls/utf.h"
#include "sys/user/x11_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sys/gdi/gdi.h"
#include "sys/kernel/thread.h"
#include "sys/shell/virtual_desktops.h"
#include "sys/ime/imm.h"
#include "sys/user/clipboard.h"
#include "sys/user/driver.h"
#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

namespace sys::x11 {
namespace {

using user::window;

// X keycodes are evdev codes plus 8; evdev codes below 89 are the set-1 scan codes themselves.
// The rest that the engine's table knows: {evdev code, set-1 scan code} of extended (0xE0) keys.
struct extended_row {
  unsigned evdev, scan;
};
constexpr extended_row extended_keys[] = {
    {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47},
    {103, 0x48}, {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50},
    {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
};

// Virtual keys of the named key symbols (letters, digits and function keys are computed).
struct vk_row {
  KeySym sym;
  UINT vk;
};
constexpr vk_row named_keys[] = {
    {XK_Escape, 0x1B},       {XK_Tab, 0x09},        {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D},     {XK_BackSpace, 0x08},  {XK_space, 0x20},        {XK_Shift_L, 0x10},
    {XK_Shift_R, 0x10},      {XK_Control_L, 0x11},  {XK_Control_R, 0x11},    {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},        {XK_Super_L, 0x5B},    {XK_Super_R, 0x5C},      {XK_Menu, 0x5D},
    {XK_Caps_Lock, 0x14},    {XK_Pause, 0x13},      {XK_Print, 0x2C},        {XK_Prior, 0x21},
    {XK_Next, 0x22},         {XK_End, 0x23},        {XK_Home, 0x24},         {XK_Left, 0x25},
    {XK_Up, 0x26},           {XK_Right, 0x27},      {XK_Down, 0x28},         {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},       {XK_Num_Lock, 0x90},   {XK_Scroll_Lock, 0x91},  {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},        {XK_comma, 0xBC},      {XK_minus, 0xBD},        {XK_period, 0xBE},
    {XK_slash, 0xBF},        {XK_grave, 0xC0},      {XK_bracketleft, 0xDB},  {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE}, {XK_KP_Multiply, 0x6A},  {XK_KP_Add, 0x6B},
    {XK_KP_Subtract, 0x6D},  {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
};

// Standard cursors of the window manager and their cursor-theme names.
struct cursor_row {
  uintptr_t id;
  const char* name;
  unsigned font_shape;
};
constexpr cursor_row cursors[] = {
    {32512, "left_ptr", XC_left_ptr},
    {32513, "xterm", XC_xterm},
    {32514, "watch", XC_watch},
    {32515, "crosshair", XC_crosshair},
    {32516, "sb_up_arrow", XC_sb_up_arrow},
    {32642, "bottom_right_corner", XC_bottom_right_corner},
    {32643, "bottom_left_corner", XC_bottom_left_corner},
    {32644, "sb_h_double_arrow", XC_sb_h_double_arrow},
    {32645, "sb_v_double_arrow", XC_sb_v_double_arrow},
    {32646, "fleur", XC_fleur},
    {32648, "crossed_circle", XC_X_cursor},
    {32649, "hand2", XC_hand2},
    {32650, "left_ptr_watch", XC_watch},
    {32651, "question_arrow", XC_question_arrow},
};

// What the driver keeps of a top-level window it shows.
struct shown {
  Window xid = 0;
  Visual* visual = nullptr;
  int depth = 24;
  GC gc = nullptr;
  Colormap colormap = 0;
  bool layered = false;
  bool mapped = false;
  RECT placed{};                   // the client area last given to the X server (screen)
  int bar = 0;                     // the menu bar's height above it in the X window
  XIC ic = nullptr;                // the window's input context when an input method runs
  std::u16string preedit;          // the composition the input method shows in the window
  std::vector<const char*> state;  // _NET_WM_STATE atoms now set
  DWORD thread = 0;
  // What the frame properties last said, so that only changes reach the server.
  bool override_redirect = false;
  long decorations = -1;
  bool fixed_size = false;
  RECT hinted{};
  long wm_state = 0;  // WM_STATE last seen from a window manager (1 normal, 3 iconic)
  // The image in memory shared with the server that painted pixels are presented through, kept
  // from one frame to the next (null until the first, or when the server cannot share memory).
  XImage* shared_image = nullptr;
  XShmSegmentInfo shared_segment{};
  bool presented_shared = false;  // the last pixels went through it
};

// The Motif decoration bits a window manager draws for a style (0: none).
long decorations_of(DWORD style) {
  if ((style & WS_CAPTION) != WS_CAPTION) return (style & (WS_BORDER | WS_THICKFRAME)) ? 2 : 0;
  long d = 2 | 8;  // border, title
  if (style & WS_THICKFRAME) d |= 4;
  if (style & WS_SYSMENU) d |= 16;
  if (style & WS_MINIMIZEBOX) d |= 32;
  if (style & WS_MAXIMIZEBOX) d |= 64;
  return d;
}

// A capture outside the root window fails with BadMatch: that is an answer, not a fault.
int ignore_capture_errors(Display*, XErrorEvent*) { return 0; }

// Set by the error handler while a shared-memory segment is being attached: a server on another
// machine (or one that refuses) answers the attach with an error rather than a reply.
bool shared_attach_refused = false;
int note_shared_attach_error(Display*, XErrorEvent*) {
  shared_attach_refused = true;
  return 0;
}

// An event that must run on the window's own thread (it calls the window's procedure).
struct pending {
  HWND hwnd;
  int kind;  // 0 configure, 1 expose, 2 focus in, 3 close, 4 window-manager state, 5 destroyed by another client
  RECT rect;
};

class x11_driver : public user::driver {
 public:
  Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  std::recursive_mutex m;  // Xlib calls and the tables below
  std::map<HWND, shown> windows;
  std::map<Window, HWND> by_xid;
  std::vector<pending> queue;
  Atom wm_protocols = 0, wm_delete = 0, net_wm_state = 0, net_wm_name = 0, utf8 = 0, motif_hints = 0;
  Atom net_wm_icon = 0, wm_state = 0;
  Atom net_current_desktop = 0, net_number_of_desktops = 0, net_wm_desktop = 0;
  std::map<uintptr_t, Cursor> cursor_cache;
  Cursor current_cursor = 0;
  Cursor image_cursor_x = 0;  // the X cursor of the last image cursor, and its handle
  HCURSOR image_cursor_handle = nullptr;
  std::vector<Cursor> retired_cursors;
  // The input method (XIM) when one runs; keys then go through it and its compositions become
  // the window's input-method messages. Without one, keys are looked up plainly.
  XIM im = nullptr;
  bool im_callbacks = false;  // it draws its compositions through us
  // The desktop's clipboard: an unmapped window owns the CLIPBOARD selection for the engine.
  Window selection_window = 0;
  Atom clipboard = 0, targets = 0, text_html = 0, text_plain = 0, transfer = 0;
  bool selection_notified = false;
  // Painted pixels reach the server through shared memory when it offers the extension; plain
  // image requests carry them otherwise, and after the server refused an attach.
  bool share_memory = false;
  XSelectionEvent last_notify{};

  const char* name() const override { return "x11"; }

  bool capture_screen(const RECT& area, uint32_t* pixels) override {
    std::lock_guard<std::recursive_mutex> g(m);
    int w = area.right - area.left, h = area.bottom - area.top;
    XErrorHandler was = XSetErrorHandler(ignore_capture_errors);
    XImage* img = XGetImage(dpy, root, area.left, area.top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XSync(dpy, False);
    XSetErrorHandler(was);
    if (!img) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(img, x, y)) | 0xFF000000u;
    XDestroyImage(img);
    return true;
  }

  Atom atom(const char* n) { return XInternAtom(dpy, n, False); }

  void window_created(HWND h) override {
    auto w = user::find(h);
    if (!w || (w->style & WS_CHILD)) return;
    DWORD style, ex;
    HWND owner;
    RECT client;
    std::u16string text;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      style = w->style;
      ex = w->ex_style;
      owner = w->owner;
      client = user::screen_client(*w);
      text = w->text;
    }
    int bar = sys::menu_bar_height(h);
    std::lock_guard<std::recursive_mutex> g(m);
    shown s;
    s.bar = bar;
    s.thread = w->thread ? w->thread->id : 0;
    s.layered = ex & WS_EX_LAYERED;
    XSetWindowAttributes a{};
    unsigned long mask = CWEventMask | CWBorderPixel;
    a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                   ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask | PropertyChangeMask;
    a.border_pixel = 0;
    s.visual = DefaultVisual(dpy, screen);
    s.depth = DefaultDepth(dpy, screen);
    XVisualInfo vi{};
    if (s.layered && XMatchVisualInfo(dpy, screen, 32, TrueColor, &vi)) {
      s.visual = vi.visual;
      s.depth = 32;
      s.colormap = XCreateColormap(dpy, root, vi.visual, AllocNone);
      a.colormap = s.colormap;
      a.background_pixel = 0;
      mask |= CWColormap | CWBackPixel;
    } else {
      a.background_pixel = WhitePixel(dpy, screen);
      mask |= CWBackPixel;
    }
    auto it_owner = owner ? windows.find(owner) : windows.end();
    if (wants_override(style, owner)) {
      a.override_redirect = True;
      mask |= CWOverrideRedirect;
      s.override_redirect = true;
    }
    RECT r = x_rect(with_bar(client, bar));
    s.xid = XCreateWindow(dpy, root, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top), 0,
                          s.depth, InputOutput, s.visual, mask, &a);
    if (!s.xid) return;
    s.placed = client;
    s.gc = XCreateGC(dpy, s.xid, 0, nullptr);
    XSetWMProtocols(dpy, s.xid, &wm_delete, 1);
    if (it_owner != windows.end()) XSetTransientForHint(dpy, s.xid, it_owner->second.xid);
    shown& kept = windows[h] = s;
    by_xid[s.xid] = h;
    apply_frame(kept, style, owner, with_bar(client, bar));
    set_title(h, text);
    set_icon(h);
    if (current_cursor) XDefineCursor(dpy, s.xid, current_cursor);
    create_input_context(h, kept);
    XFlush(dpy);
  }

  // ---- input method ------------------------------------------------------------------------------

  static std::u16string to_utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      uint32_t cp = c;
      int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (n > 1) cp = c & (0xFF >> (n + 1));
      for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
      i += size_t(n);
      if (cp >= 0x10000) {
        out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        out.push_back(char16_t(cp));
      }
    }
    return out;
  }

  // The text of a preedit change, whichever encoding the input method chose.
  static std::u16string preedit_text(const XIMText* t) {
    if (!t || !t->length) return {};
    if (t->encoding_is_wchar) {
      std::u16string out;
      for (unsigned short i = 0; i < t->length; ++i) {
        auto cp = uint32_t(t->string.wide_char[i]);
        if (cp >= 0x10000) {
          out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
          out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
          out.push_back(char16_t(cp));
        }
      }
      return out;
    }
    return t->string.multi_byte ? to_utf16(t->string.multi_byte) : std::u16string();
  }

  struct preedit_client {
    x11_driver* d;
    HWND hwnd;
  };
  std::map<HWND, std::unique_ptr<preedit_client>> preedit_clients;

  static void preedit_start(XIC, XPointer client, XPointer) {
    auto* c = reinterpret_cast<preedit_client*>(client);
    std::lock_guard<std::recursive_mutex> g(c->d->m);
    c->d->windows[c->hwnd].preedit.clear();
  }

  static void preedit_done(XIC, XPointer client, XPointer) {
    auto* c = reinterpret_cast<preedit_client*>(client);
    c->d->windows[c->hwnd].preedit.clear();
  }

  // The input method changed part of its composition: the window hears of it as from IMM32, the
  // characters the input method highlights as the target clause.
  static void preedit_draw(XIC, XPointer client, XPointer data) {
    auto* c = reinterpret_cast<preedit_client*>(client);
    auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
    std::u16string& text = c->d->windows[c->hwnd].preedit;
    size_t first = std::min<size_t>(size_t(std::max(draw->chg_first, 0)), text.size());
    size_t length = std::min<size_t>(size_t(std::max(draw->chg_length, 0)), text.size() - first);
    std::u16string inserted = preedit_text(draw->text);
    text.replace(first, length, inserted);
    int target_start = -1, target_end = -1;
    if (draw->text && draw->text->feedback)
      for (unsigned short i = 0; i < draw->text->length; ++i)
        if (draw->text->feedback[i] & XIMReverse) {
          if (target_start < 0) target_start = int(first) + i;
          target_end = int(first) + i + 1;
        }
    HWND h = c->hwnd;
    std::u16string now = text;
    int caret = draw->caret;
    c->d->later_call([h, now, caret, target_start, target_end] {
      sys::ime::compose(h, now, caret, target_start, target_end);
    });
  }

  static void preedit_caret(XIC, XPointer, XPointer data) {
    reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data)->position += 0;
  }

  void open_input_method() {
    std::setlocale(LC_CTYPE, "");
    if (!XSupportsLocale()) std::setlocale(LC_CTYPE, "C.UTF-8");
    XSetLocaleModifiers("");
    im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) return;
    XIMStyles* styles = nullptr;
    if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
      for (unsigned short i = 0; i < styles->count_styles; ++i)
        if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing)) im_callbacks = true;
      XFree(styles);
    }
  }

  void create_input_context(HWND h, shown& s) {
    if (!im) return;
    auto& client = preedit_clients[h];
    client = std::make_unique<preedit_client>(preedit_client{this, h});
    if (im_callbacks) {
      XIMCallback start{reinterpret_cast<XPointer>(client.get()), reinterpret_cast<XIMProc>(preedit_start)};
      XIMCallback done{reinterpret_cast<XPointer>(client.get()), reinterpret_cast<XIMProc>(preedit_done)};
      XIMCallback draw{reinterpret_cast<XPointer>(client.get()), reinterpret_cast<XIMProc>(preedit_draw)};
      XIMCallback caret{reinterpret_cast<XPointer>(client.get()), reinterpret_cast<XIMProc>(preedit_caret)};
      XVaNestedList attributes = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                     XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret,
                                                     nullptr);
      s.ic = XCreateIC(im, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing, XNClientWindow, s.xid,
                       XNFocusWindow, s.xid, XNPreeditAttributes, attributes, nullptr);
      XFree(attributes);
    }
    if (!s.ic)
      s.ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, s.xid, XNFocusWindow,
                       s.xid, nullptr);
    if (!s.ic) return;
    long wanted = 0;
    XGetICValues(s.ic, XNFilterEvents, &wanted, nullptr);
    XSelectInput(dpy, s.xid, ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask | PropertyChangeMask | wanted);
  }

  // Work that calls into the window manager, run after the X lock is let go.
  std::vector<std::function<void()>> deferred_calls;
  void later_call(std::function<void()> fn) { deferred_calls.push_back(std::move(fn)); }
  void run_deferred_calls() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::recursive_mutex> g(m);
      calls.swap(deferred_calls);
    }
    for (auto& fn : calls) fn();
  }

  void window_destroyed(HWND h) override {
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = windows.find(h);
    if (it == windows.end()) return;
    free_window(it->second);
    by_xid.erase(it->second.xid);
    windows.erase(it);
    queue.erase(std::remove_if(queue.begin(), queue.end(), [h](const pending& p) { return p.hwnd == h; }),
                queue.end());
    XFlush(dpy);
  }

  void free_window(shown& s) {
    if (s.ic) XDestroyIC(s.ic);
    s.ic = nullptr;
    free_shared_image(s);
    if (s.gc) XFreeGC(dpy, s.gc);
    if (s.xid) XDestroyWindow(dpy, s.xid);
    if (s.colormap) XFreeColormap(dpy, s.colormap);
  }

  // X windows cannot be empty: a zero-sized client area is shown as one pixel (and unmapped).
  // The X window of a top-level window holds its menu bar above the client area.
  static RECT with_bar(RECT client, int bar) {
    client.top -= bar;
    return client;
  }

  static RECT x_rect(const RECT& r) {
    RECT x = r;
    if (x.right <= x.left) x.right = x.left + 1;
    if (x.bottom <= x.top) x.bottom = x.top + 1;
    return x;
  }

  void window_placed(HWND h, const RECT&, bool visible) override {
    auto w = user::find(h);
    if (!w) return;
    DWORD style, ex;
    RECT client;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      style = w->style;
      ex = w->ex_style;
      client = user::screen_client(*w);
    }
    int bar = sys::menu_bar_height(h);
    std::vector<uint32_t> bar_pixels;
    int bar_w = 0, bar_h = 0;
    if (bar) sys::paint_menu_bar(h, bar_pixels, bar_w, bar_h);
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = windows.find(h);
    if (it == windows.end()) return;
    shown& s = it->second;
    bool bar_changed = bar != s.bar;
    s.bar = bar;
    apply_frame(s, style, owner_of(h), with_bar(client, bar));
    bool minimised = style & WS_MINIMIZE;
    bool empty = client.right <= client.left || client.bottom <= client.top;
    std::vector<const char*> state;
    if (minimised) state.push_back("_NET_WM_STATE_HIDDEN");
    if ((style & WS_MAXIMIZE) && (style & WS_CAPTION) != WS_CAPTION && (ex & WS_EX_TOPMOST))
      state.push_back("_NET_WM_STATE_FULLSCREEN");
    else if (style & WS_MAXIMIZE) {
      state.push_back("_NET_WM_STATE_MAXIMIZED_VERT");
      state.push_back("_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    if (ex & WS_EX_TOPMOST) state.push_back("_NET_WM_STATE_ABOVE");
    publish_state(s, state);
    // A minimised window keeps its place on the X server (the manager parks it off screen).
    if (!minimised && !empty && (bar_changed || std::memcmp(&client, &s.placed, sizeof client) != 0)) {
      RECT r = x_rect(with_bar(client, bar));
      XMoveResizeWindow(dpy, s.xid, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
      s.placed = client;
    }
    bool map = visible && !empty;
    if (map && !s.mapped) {
      XMapRaised(dpy, s.xid);
      s.mapped = true;
    } else if (!map && s.mapped) {
      XUnmapWindow(dpy, s.xid);
      s.mapped = false;
    }
    if (minimised && s.mapped) XIconifyWindow(dpy, s.xid, screen);
    if (!bar_pixels.empty()) put_pixels(s, bar_pixels.data(), bar_w, bar_h, 0, 0);
    XFlush(dpy);
  }

  // Shows opaque pixels (rows top-down, `w` to a row) at a point of the window's X window.
  void put_pixels(shown& s, uint32_t* px, int w, int h, int x, int y) {
    XImage* img = XCreateImage(dpy, s.visual, unsigned(s.depth), ZPixmap, 0, reinterpret_cast<char*>(px), unsigned(w),
                               unsigned(h), 32, w * 4);
    if (!img) return;
    XPutImage(dpy, s.xid, s.gc, img, 0, 0, x, y, unsigned(w), unsigned(h));
    img->data = nullptr;  // the caller owns the pixels
    XDestroyImage(img);
  }

  // The window's menu bar again (an expose, a change of its items or of the open one).
  void draw_menu_bar(HWND h) {
    std::vector<uint32_t> px;
    int w = 0, bh = 0;
    if (!sys::paint_menu_bar(h, px, w, bh)) return;
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = windows.find(h);
    if (it == windows.end() || it->second.bar != bh) return;
    put_pixels(it->second, px.data(), w, bh, 0, 0);
    XFlush(dpy);
  }

  static HWND owner_of(HWND h) {
    auto w = user::find(h);
    if (!w) return nullptr;
    std::lock_guard<std::recursive_mutex> g(user::lock());
    return w->owner;
  }

  // Popups that belong to another shown window are placed by the engine alone.
  bool wants_override(DWORD style, HWND owner) {
    return (style & WS_POPUP) && owner && windows.count(owner) && !(style & WS_CAPTION);
  }

  // The frame properties a style asks for: override-redirect (it takes effect when the window is
  // mapped, so a shown window is mapped again), the decorations and whether the size is fixed.
  void apply_frame(shown& s, DWORD style, HWND owner, const RECT& client) {
    bool override = wants_override(style, owner);
    if (override != s.override_redirect) {
      XSetWindowAttributes a{};
      a.override_redirect = override ? True : False;
      bool remap = s.mapped;
      if (remap) XUnmapWindow(dpy, s.xid);
      XChangeWindowAttributes(dpy, s.xid, CWOverrideRedirect, &a);
      if (remap) XMapRaised(dpy, s.xid);
      s.override_redirect = override;
    }
    long decorations = override ? 0 : decorations_of(style);
    if (decorations != s.decorations) {
      // The Motif hints every window manager reads: flags (decorations given), functions,
      // decorations, input mode, status.
      long hints[5] = {2, 0, decorations, 0, 0};
      XChangeProperty(dpy, s.xid, motif_hints, motif_hints, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(hints), 5);
      s.decorations = decorations;
    }
    bool fixed = !(style & WS_THICKFRAME) && (style & WS_CAPTION) == WS_CAPTION;
    RECT r = x_rect(client);
    if (fixed != s.fixed_size || (fixed && std::memcmp(&r, &s.hinted, sizeof r) != 0)) {
      XSizeHints* hints = XAllocSizeHints();
      if (hints) {
        hints->flags = PPosition | USPosition;
        hints->x = r.left;
        hints->y = r.top;
        if (fixed) {
          hints->flags |= PMinSize | PMaxSize;
          hints->min_width = hints->max_width = int(r.right - r.left);
          hints->min_height = hints->max_height = int(r.bottom - r.top);
        }
        XSetWMNormalHints(dpy, s.xid, hints);
        XFree(hints);
      }
      s.fixed_size = fixed;
      s.hinted = r;
    }
  }

  void window_style_changed(HWND h) override {
    auto w = user::find(h);
    if (!w) return;
    RECT r;
    bool visible;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      r = user::screen_rect(*w);
      visible = w->style & WS_VISIBLE;
    }
    window_placed(h, r, visible);
  }

  // _NET_WM_ICON from the window's icons (the big one first), else the class's.
  void window_icon_changed(HWND h) override {
    std::lock_guard<std::recursive_mutex> g(m);
    set_icon(h);
    XFlush(dpy);
  }

  void set_icon(HWND h) {
    auto it = windows.find(h);
    auto w = user::find(h);
    if (it == windows.end() || !w) return;
    HICON icons[2] = {nullptr, nullptr};
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      icons[0] = w->icons[ICON_BIG];
      icons[1] = w->icons[ICON_SMALL];
      if (!icons[0] && !icons[1] && w->cls) {
        icons[0] = w->cls->icon;
        icons[1] = w->cls->icon_small;
      }
    }
    std::vector<long> data;  // the property's CARDINALs are longs in Xlib
    if (icons[0]) append_icon(icons[0], data);
    if (icons[1] && icons[1] != icons[0]) append_icon(icons[1], data);
    if (data.empty())
      XDeleteProperty(dpy, it->second.xid, net_wm_icon);
    else
      XChangeProperty(dpy, it->second.xid, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
  }

  // Width, height, then straight (not premultiplied) ARGB rows.
  static void append_icon(HICON icon, std::vector<long>& data) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return;
    BITMAP bm{};
    std::vector<uint32_t> px;
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0 &&
        bm.bmWidth <= 1024 && bm.bmHeight <= 1024 && bm.bmBitsPixel == 32) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = bm.bmWidth;
      bi.bmiHeader.biHeight = -bm.bmHeight;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      px.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
      HDC dc = CreateCompatibleDC(nullptr);
      if (GetDIBits(dc, info.hbmColor, 0, UINT(bm.bmHeight), px.data(), &bi, DIB_RGB_COLORS) != bm.bmHeight)
        px.clear();
      DeleteDC(dc);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (px.empty()) return;
    bool any_alpha = std::any_of(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) != 0; });
    data.push_back(bm.bmWidth);
    data.push_back(bm.bmHeight);
    for (uint32_t p : px) {
      uint32_t a = any_alpha ? p >> 24 : 0xFF;
      auto straight = [a](uint32_t c) { return a ? std::min<uint32_t>(255, c * 255 / a) : 0; };
      uint32_t r = straight((p >> 16) & 0xFF), g = straight((p >> 8) & 0xFF), b = straight(p & 0xFF);
      data.push_back(long((a << 24) | (r << 16) | (g << 8) | b));
    }
  }

  // Writes the state property and asks a running window manager for each change.
  void publish_state(shown& s, const std::vector<const char*>& state) {
    auto has = [](const std::vector<const char*>& list, const char* n) {
      return std::find_if(list.begin(), list.end(), [n](const char* x) { return !std::strcmp(x, n); }) !=
             list.end();
    };
    if (s.mapped) {
      auto ask = [&](const char* n, long action) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = s.xid;
        e.xclient.message_type = net_wm_state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = action;
        e.xclient.data.l[1] = long(atom(n));
        e.xclient.data.l[3] = 1;
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      };
      for (const char* n : s.state)
        if (!has(state, n)) ask(n, 0);
      for (const char* n : state)
        if (!has(s.state, n)) ask(n, 1);
    }
    std::vector<Atom> atoms;
    for (const char* n : state) atoms.push_back(atom(n));
    XChangeProperty(dpy, s.xid, net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    s.state = state;
  }

  void window_text_changed(HWND h) override {
    auto w = user::find(h);
    if (!w) return;
    std::u16string text;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      text = w->text;
    }
    std::lock_guard<std::recursive_mutex> g(m);
    set_title(h, text);
    XFlush(dpy);
  }

  void set_title(HWND h, const std::u16string& text) {
    auto it = windows.find(h);
    if (it == windows.end()) return;
    std::string u8 = to_utf8(text);
    XChangeProperty(dpy, it->second.xid, net_wm_name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(u8.data()), int(u8.size()));
    XStoreName(dpy, it->second.xid, u8.c_str());
  }

  static std::string to_utf8(const std::u16string& s) { return sys::to_utf8(s); }


  // The top-level window of a window and where its client area sits in the top-level's.
  static HWND top_of(HWND h, POINT& offset) {
    offset = {0, 0};
    auto w = user::find(h);
    if (!w) return nullptr;
    std::lock_guard<std::recursive_mutex> g(user::lock());
    RECT c = user::screen_client(*w);
    std::shared_ptr<window> t = w;
    while (t && (t->style & WS_CHILD) && t->parent) t = user::find(t->parent);
    if (!t) return nullptr;
    RECT tc = user::screen_client(*t);
    offset = {c.left - tc.left, c.top - tc.top};
    return t->handle;
  }

  // A shared image of at least w x h for the window, made or grown on demand; null when the server
  // cannot share memory with us (which turns sharing off for the connection).
  XImage* shared_image_for(shown& s, int w, int h) {
    if (!share_memory) return nullptr;
    if (s.shared_image && s.shared_image->width >= w && s.shared_image->height >= h) return s.shared_image;
    if (s.shared_image) {
      w = std::max(w, s.shared_image->width);
      h = std::max(h, s.shared_image->height);
      free_shared_image(s);
    }
    XShmSegmentInfo& seg = s.shared_segment;
    seg = XShmSegmentInfo{};
    XImage* img = XShmCreateImage(dpy, s.visual, unsigned(s.depth), ZPixmap, nullptr, &seg, unsigned(w), unsigned(h));
    if (!img) return nullptr;
    seg.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(img->height), IPC_CREAT | 0600);
    void* at = seg.shmid >= 0 ? shmat(seg.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (at == reinterpret_cast<void*>(-1)) {
      if (seg.shmid >= 0) shmctl(seg.shmid, IPC_RMID, nullptr);
      XDestroyImage(img);
      share_memory = false;
      return nullptr;
    }
    seg.shmaddr = img->data = static_cast<char*>(at);
    seg.readOnly = False;
    shared_attach_refused = false;
    XErrorHandler was = XSetErrorHandler(note_shared_attach_error);
    Status attached = XShmAttach(dpy, &seg);
    XSync(dpy, False);
    XSetErrorHandler(was);
    // Marked for removal now: the segment goes when both sides have let go of it, even if we crash.
    shmctl(seg.shmid, IPC_RMID, nullptr);
    if (!attached || shared_attach_refused) {
      shmdt(seg.shmaddr);
      img->data = nullptr;
      XDestroyImage(img);
      seg = XShmSegmentInfo{};
      share_memory = false;
      return nullptr;
    }
    s.shared_image = img;
    return img;
  }

  void free_shared_image(shown& s) {
    if (!s.shared_image) return;
    XShmDetach(dpy, &s.shared_segment);
    XSync(dpy, False);
    shmdt(s.shared_segment.shmaddr);
    s.shared_image->data = nullptr;
    XDestroyImage(s.shared_image);
    s.shared_image = nullptr;
    s.shared_segment = XShmSegmentInfo{};
  }

  // Copies a window's painted pixels (client coordinates) onto the X window of its top level:
  // through the shared image when there is one (the server reads the pixels where they are), else
  // in an image request.
  void blit(HWND h, const RECT& area) {
    POINT off;
    HWND top = top_of(h, off);
    auto w = user::find(h);
    if (!top || !w) return;
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = windows.find(top);
    if (it == windows.end()) return;
    shown& s = it->second;
    off.y += s.bar;
    std::vector<uint32_t> px;
    XImage* shared = nullptr;
    int pw = 0, ph = 0;
    {
      std::lock_guard<std::recursive_mutex> lg(user::lock());
      BITMAP bm{};
      if (!w->surface || !GetObjectW(w->surface, sizeof bm, &bm) || !bm.bmBits) return;
      RECT r{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
             std::min<LONG>(area.right, bm.bmWidth), std::min<LONG>(area.bottom, bm.bmHeight)};
      if (r.right <= r.left || r.bottom <= r.top) return;
      pw = r.right - r.left;
      ph = r.bottom - r.top;
      // The shared image is made at the whole surface's size, so that later partial frames fit.
      shared = shared_image_for(s, std::max<int>(pw, bm.bmWidth), std::max<int>(ph, bm.bmHeight));
      uint32_t* to = nullptr;
      size_t stride = size_t(pw);
      if (shared) {
        to = reinterpret_cast<uint32_t*>(shared->data);
        stride = size_t(shared->bytes_per_line) / 4;
      } else {
        px.resize(size_t(pw) * size_t(ph));
        to = px.data();
      }
      // Opaque windows ignore the alpha their surface keeps.
      uint32_t alpha = s.layered ? 0 : 0xFF000000u;
      for (int y = 0; y < ph; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bm.bmBits) +
                                                      size_t(r.top + y) * size_t(bm.bmWidthBytes)) +
                    r.left;
        uint32_t* out = to + size_t(y) * stride;
        for (int x = 0; x < pw; ++x) out[x] = row[x] | alpha;
      }
      off.x += r.left;
      off.y += r.top;
    }
    s.presented_shared = shared != nullptr;
    if (shared) {
      XShmPutImage(dpy, s.xid, s.gc, shared, 0, 0, off.x, off.y, unsigned(pw), unsigned(ph), False);
      // The next frame writes into the same memory: the server must have read this one first.
      XSync(dpy, False);
      return;
    }
    put_pixels(s, px.data(), pw, ph, off.x, off.y);
    XFlush(dpy);
  }

  void window_painted(HWND h, const RECT& area) override { blit(h, area); }

  // The whole window and its visible children again, from what they painted last.
  void blit_tree(HWND h) {
    auto w = user::find(h);
    if (!w) return;
    std::vector<HWND> children;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      children = w->children;
    }
    blit(h, RECT{0, 0, 1 << 20, 1 << 20});
    // Bottom of the z-order first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (IsWindowVisible(*it)) blit_tree(*it);
  }

  Cursor cursor_for(HCURSOR c) {
    for (const cursor_row& r : cursors) {
      if (LoadCursorW(nullptr, MAKEINTRESOURCEW(r.id)) != c) continue;
      auto it = cursor_cache.find(r.id);
      if (it != cursor_cache.end()) return it->second;
      Cursor x = XcursorLibraryLoadCursor(dpy, r.name);
      if (!x) x = XCreateFontCursor(dpy, r.font_shape);
      cursor_cache[r.id] = x;
      return x;
    }
    return image_cursor(c);
  }

  // A cursor made from an image (CreateIconIndirect): an X cursor of its colour bitmap and hot
  // spot, kept while it is the current one. 0 (the parent's) for handles that are no cursor.
  Cursor image_cursor(HCURSOR c) {
    if (c == image_cursor_handle && image_cursor_x) return image_cursor_x;
    ICONINFO info{};
    if (!GetIconInfo(c, &info)) return 0;
    Cursor made = 0;
    BITMAP bm{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0 &&
        bm.bmWidth <= 1024 && bm.bmHeight <= 1024) {
      std::vector<uint32_t> px(size_t(bm.bmWidth) * size_t(bm.bmHeight));
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = bm.bmWidth;
      bi.bmiHeader.biHeight = -bm.bmHeight;  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      HDC dc = CreateCompatibleDC(nullptr);
      int rows = GetDIBits(dc, info.hbmColor, 0, UINT(bm.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
      DeleteDC(dc);
      if (rows == bm.bmHeight) {
        if (XcursorImage* img = XcursorImageCreate(bm.bmWidth, bm.bmHeight)) {
          img->xhot = std::min<XcursorDim>(info.xHotspot, XcursorDim(bm.bmWidth - 1));
          img->yhot = std::min<XcursorDim>(info.yHotspot, XcursorDim(bm.bmHeight - 1));
          // The bitmap holds straight alpha; X cursors take premultiplied ARGB.
          for (size_t i = 0; i < px.size(); ++i) {
            uint32_t p = px[i], a = p >> 24;
            uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            img->pixels[i] = a << 24 | r << 16 | g << 8 | b;
          }
          made = XcursorImageLoadCursor(dpy, img);
          XcursorImageDestroy(img);
        }
      }
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (!made) return 0;
    if (image_cursor_x) retired_cursors.push_back(image_cursor_x);
    image_cursor_x = made;
    image_cursor_handle = c;
    return made;
  }

  void cursor_changed(HCURSOR c) override {
    std::lock_guard<std::recursive_mutex> g(m);
    current_cursor = c ? cursor_for(c) : 0;
    for (auto& [h, s] : windows) {
      if (current_cursor)
        XDefineCursor(dpy, s.xid, current_cursor);
      else
        XUndefineCursor(dpy, s.xid);
    }
    // Image cursors that no window shows any more go.
    for (Cursor old : retired_cursors) XFreeCursor(dpy, old);
    retired_cursors.clear();
    XFlush(dpy);
  }

  void capture_changed(HWND h) override {
    POINT off;
    HWND top = h ? top_of(h, off) : nullptr;
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = top ? windows.find(top) : windows.end();
    if (it != windows.end() && it->second.mapped)
      XGrabPointer(dpy, it->second.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    else
      XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
  }

  void wait(user::thread_state& t, std::unique_lock<std::mutex>& held, DWORD ms) override {
    uint64_t seen = t.serial;
    held.unlock();
    pump();
    held.lock();
    if (t.serial != seen) return;
    // X events arrive on the connection, not on the queue: look again soon.
    DWORD slice = ms == INFINITE ? 10 : std::min<DWORD>(ms, 10);
    t.cv.wait_for(held, std::chrono::milliseconds(slice));
  }

  void poll() override { pump(); }

  // Reads the waiting X events: input goes to the window manager at once (it routes it to the right
  // queue); what calls a window's procedure waits for that window's thread.
  void pump() {
    std::vector<XEvent> events;
    {
      std::lock_guard<std::recursive_mutex> g(m);
      if (!dpy) return;
      while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        // The input method takes the keys it composes with (and calls back with its changes).
        if (im && XFilterEvent(&e, None)) continue;
        events.push_back(e);
      }
    }
    run_deferred_calls();
    for (XEvent& e : events) handle(e);
    run_pending(GetCurrentThreadId());
  }

  HWND hwnd_of(Window xid, DWORD* thread = nullptr) {
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = by_xid.find(xid);
    if (it == by_xid.end()) return nullptr;
    if (thread) *thread = windows[it->second].thread;
    return it->second;
  }

  void later(HWND h, DWORD thread, int kind, RECT r) {
    {
      std::lock_guard<std::recursive_mutex> g(m);
      queue.push_back(pending{h, kind, r});
    }
    if (thread != GetCurrentThreadId())
      if (auto t = user::thread_by_id(thread)) user::wake(*t);
  }

  Window ensure_selection_window() {
    if (!selection_window) {
      XSetWindowAttributes a{};
      a.event_mask = PropertyChangeMask;
      selection_window = XCreateWindow(dpy, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
    }
    return selection_window;
  }

  // Another program asks for the engine's clipboard in one of the offered forms.
  void answer_selection_request(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    Atom property = r.property == None ? r.target : r.property;
    std::string bytes;
    if (r.target == targets) {
      Atom offered[] = {targets, utf8, XA_STRING, text_plain, text_html};
      XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 5);
      reply.property = property;
    } else if ((r.target == utf8 || r.target == XA_STRING || r.target == text_plain) &&
               sys::clipboard::text_for_bridge(bytes)) {
      XChangeProperty(dpy, r.requestor, property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
      reply.property = property;
    } else if (r.target == text_html && sys::clipboard::html_for_bridge(bytes)) {
      XChangeProperty(dpy, r.requestor, property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
      reply.property = property;
    }
    XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
  }

  // The owner's data in one form, or false (no owner, a refusal, no answer within a second).
  bool convert_selection(Atom target, std::string& out) {
    std::unique_lock<std::recursive_mutex> g(m);
    Window w = ensure_selection_window();
    selection_notified = false;
    XConvertSelection(dpy, clipboard, target, transfer, w, CurrentTime);
    XFlush(dpy);
    XEvent e;
    for (int waited = 0; waited < 1000; waited += 5) {
      if (XCheckTypedWindowEvent(dpy, w, SelectionNotify, &e)) {
        last_notify = e.xselection;
        selection_notified = true;
      }
      if (selection_notified) break;
      // Requests for our own selection are answered meanwhile.
      if (XCheckTypedWindowEvent(dpy, w, SelectionRequest, &e)) answer_selection_request(e.xselectionrequest);
      g.unlock();
      usleep(5000);
      g.lock();
    }
    if (!selection_notified || last_notify.property == None) return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, transfer, 0, 0x1000000, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
      return false;
    bool ok = data && format == 8 && type != XInternAtom(dpy, "INCR", False);
    if (ok) out.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return ok;
  }

  class bridge : public sys::clipboard::bridge {
   public:
    explicit bridge(x11_driver* d) : d_(d) {}
    void claim() override {
      std::lock_guard<std::recursive_mutex> g(d_->m);
      if (!d_->dpy) return;
      XSetSelectionOwner(d_->dpy, d_->clipboard, d_->ensure_selection_window(), CurrentTime);
      XFlush(d_->dpy);
    }
    bool fetch(std::string& text, std::string& html, bool& has_text, bool& has_html) override {
      {
        std::lock_guard<std::recursive_mutex> g(d_->m);
        if (!d_->dpy) return false;
        Window owner = XGetSelectionOwner(d_->dpy, d_->clipboard);
        if (owner == None || owner == d_->selection_window) return false;
      }
      has_text = d_->convert_selection(d_->utf8, text);
      if (!has_text) has_text = d_->convert_selection(XA_STRING, text);
      has_html = d_->convert_selection(d_->text_html, html);
      return has_text || has_html;
    }

   private:
    x11_driver* d_;
  };
  bridge clipboard_bridge{this};

  // A CARDINAL property of a window; -1 when it is not set.
  long cardinal(Window w, Atom name) {
    std::lock_guard<std::recursive_mutex> g(m);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(dpy, w, name, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      if (count == 1 && format == 32) v = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return v;
  }

  // The window manager's desktops: their number and the current one (the layer's one desktop
  // without a manager that keeps them). A switch tells the shell's receivers.
  void read_desktops() {
    long count = cardinal(root, net_number_of_desktops), current = cardinal(root, net_current_desktop);
    if (count < 1) count = 1;
    if (current < 0 || current >= count) current = 0;
    sys::shell::set_virtual_desktops(int(count), int(current));
  }

  void handle(XEvent& e) {
    if (e.xany.window == root) {
      if (e.type == PropertyNotify &&
          (e.xproperty.atom == net_current_desktop || e.xproperty.atom == net_number_of_desktops))
        read_desktops();
      return;
    }
    if (selection_window && e.xany.window == selection_window) {
      std::lock_guard<std::recursive_mutex> g(m);
      if (e.type == SelectionRequest) answer_selection_request(e.xselectionrequest);
      if (e.type == SelectionNotify) {
        last_notify = e.xselection;
        selection_notified = true;
      }
      return;
    }
    DWORD thread = 0;
    HWND h = hwnd_of(e.xany.window, &thread);
    if (!h) return;
    switch (e.type) {
      case Expose:
        if (e.xexpose.count == 0) later(h, thread, 1, RECT{});
        break;
      case ConfigureNotify: {
        // Window managers report synthetic events in root coordinates; the real ones are relative
        // to the frame they reparented the window into.
        int x = e.xconfigure.x, y = e.xconfigure.y;
        if (!e.xconfigure.send_event) {
          std::lock_guard<std::recursive_mutex> g(m);
          Window child;
          XTranslateCoordinates(dpy, e.xconfigure.window, root, 0, 0, &x, &y, &child);
        }
        later(h, thread, 0, RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height});
        break;
      }
      case FocusIn:
        if (XIC ic = input_context(h)) XSetICFocus(ic);
        if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) later(h, thread, 2, RECT{});
        break;
      case FocusOut:
        if (XIC ic = input_context(h)) XUnsetICFocus(ic);
        break;
      case ClientMessage:
        if (Atom(e.xclient.data.l[0]) == wm_delete) PostMessageW(h, WM_CLOSE, 0, 0);
        break;
      case DestroyNotify: {
        // Another client destroyed the X window (our own destruction unregisters it first): the
        // window is gone for good, so it is destroyed as if it had been closed for good.
        if (e.xdestroywindow.window != e.xany.window) break;
        {
          std::lock_guard<std::recursive_mutex> g(m);
          auto it = windows.find(h);
          if (it != windows.end()) {
            by_xid.erase(it->second.xid);
            it->second.xid = 0;  // the id may be handed out again: never touched after this
            it->second.mapped = false;
          }
        }
        later(h, thread, 5, RECT{});
        break;
      }
      case PropertyNotify:
        if (e.xproperty.atom == net_wm_state || e.xproperty.atom == wm_state) later(h, thread, 4, RECT{});
        if (e.xproperty.atom == net_wm_desktop) {
          // 0xFFFFFFFF: on every desktop.
          long d = cardinal(e.xproperty.window, net_wm_desktop);
          sys::shell::set_window_desktop(h, d < 0 || d == 0xFFFFFFFFL ? -1 : int(d));
        }
        break;
      case KeyPress:
      case KeyRelease:
        key(e.xkey, e.type == KeyPress);
        break;
      case MotionNotify:
        user::input_mouse_move(POINT{e.xmotion.x_root, e.xmotion.y_root});
        break;
      case LeaveNotify:
        // The pointer went out to another program's window or the desktop: the cursor position
        // moves there, so a poll for whether the pointer is still over a window sees it leave.
        // (Leaving for a grab or for a child of ours is not leaving.)
        if (e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
          user::input_mouse_move(POINT{e.xcrossing.x_root, e.xcrossing.y_root});
        break;
      case ButtonPress:
      case ButtonRelease: {
        bool down = e.type == ButtonPress;
        user::input_mouse_move(POINT{e.xbutton.x_root, e.xbutton.y_root});
        switch (e.xbutton.button) {
          case Button1:
            user::input_mouse_button(0, down);
            break;
          case Button2:
            user::input_mouse_button(2, down);
            break;
          case Button3:
            user::input_mouse_button(1, down);
            break;
          case Button4:
            if (down) user::input_wheel(120, false);
            break;
          case Button5:
            if (down) user::input_wheel(-120, false);
            break;
          case 6:
            if (down) user::input_wheel(-120, true);
            break;
          case 7:
            if (down) user::input_wheel(120, true);
            break;
          case 8:
            user::input_mouse_button(3, down);
            break;
          case 9:
            user::input_mouse_button(4, down);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }

  void key(XKeyEvent& k, bool down) {
    // Repeats come as presses only (detectable auto-repeat is asked for at start).
    UINT evdev = k.keycode >= 8 ? k.keycode - 8 : 0;
    UINT scan = evdev < 89 ? evdev : 0;
    bool extended = false;
    for (const extended_row& r : extended_keys)
      if (r.evdev == evdev) {
        scan = r.scan;
        extended = true;
      }
    KeySym base, typed = 0;
    char buffer[64];
    std::string committed;
    bool composing = false;
    HWND target = hwnd_of(k.window);
    {
      std::lock_guard<std::recursive_mutex> g(m);
      base = XkbKeycodeToKeysym(dpy, KeyCode(k.keycode), 0, 0);
      XIC ic = target ? input_context(target) : nullptr;
      if (down && ic) {
        Status status = 0;
        int n = Xutf8LookupString(ic, &k, buffer, sizeof buffer - 1, &typed, &status);
        if ((status == XLookupChars || status == XLookupBoth) && n > 0) committed.assign(buffer, size_t(n));
        composing = !windows[target].preedit.empty();
      } else if (down) {
        XLookupString(&k, buffer, sizeof buffer, &typed, nullptr);
      }
    }
    // Text an input method commits while it composes ends the composition.
    if (composing && !committed.empty()) {
      sys::ime::commit(target, to_utf16(committed));
      return;
    }
    UINT vk = virtual_key(base);
    if (!vk && !scan) {
      if (!committed.empty())
        for (char16_t c : to_utf16(committed)) user::input_char(c);
      return;
    }
    user::input_key(vk, scan, extended, down);
    if (!down) return;
    // TranslateMessage makes the characters of letters, unshifted digits and the control keys; the
    // rest come from the keyboard layout.
    bool shift = k.state & ShiftMask, control = k.state & ControlMask;
    bool translated = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9' && !shift) || vk == 0x20 ||
                      vk == 0x0D || vk == 0x08 || vk == 0x09 || vk == 0x1B;
    uint32_t ch = unicode_of(typed);
    if (!translated && !control && ch >= 0x20 && ch != 0x7F) {
      if (ch >= 0x10000) {
        user::input_char(char16_t(0xD800 + ((ch - 0x10000) >> 10)));
        user::input_char(char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF)));
      } else {
        user::input_char(char16_t(ch));
      }
    }
  }

  static UINT virtual_key(KeySym s) {
    if (s >= XK_a && s <= XK_z) return UINT('A' + (s - XK_a));
    if (s >= XK_A && s <= XK_Z) return UINT('A' + (s - XK_A));
    if (s >= XK_0 && s <= XK_9) return UINT('0' + (s - XK_0));
    if (s >= XK_F1 && s <= XK_F24) return UINT(0x70 + (s - XK_F1));
    if (s >= XK_KP_0 && s <= XK_KP_9) return UINT(0x60 + (s - XK_KP_0));
    for (const vk_row& r : named_keys)
      if (r.sym == s) return r.vk;
    return 0;
  }

  // Latin-1 key symbols are their code points; the Unicode range is 0x01000000 plus the code point.
  static uint32_t unicode_of(KeySym s) {
    if ((s >= 0x20 && s <= 0x7E) || (s >= 0xA0 && s <= 0xFF)) return uint32_t(s);
    if ((s & 0xFF000000) == 0x01000000) return uint32_t(s & 0x00FFFFFF);
    if (s >= XK_KP_0 && s <= XK_KP_9) return uint32_t('0' + (s - XK_KP_0));
    return 0;
  }

  void run_pending(DWORD thread) {
    for (;;) {
      pending p{};
      {
        std::lock_guard<std::recursive_mutex> g(m);
        auto it = std::find_if(queue.begin(), queue.end(), [&](const pending& q) {
          auto s = windows.find(q.hwnd);
          return s != windows.end() && s->second.thread == thread;
        });
        if (it == queue.end()) return;
        p = *it;
        queue.erase(it);
      }
      if (!IsWindow(p.hwnd)) continue;
      switch (p.kind) {
        case 0:
          configured(p.hwnd, p.rect);
          break;
        case 1: {
          auto w = user::find(p.hwnd);
          if (w && w->surface)
            blit_tree(p.hwnd);
          else
            InvalidateRect(p.hwnd, nullptr, TRUE);
          draw_menu_bar(p.hwnd);
          break;
        }
        case 2:
          if (GetForegroundWindow() != p.hwnd) SetForegroundWindow(p.hwnd);
          break;
        case 4:
          manager_state(p.hwnd);
          break;
        case 5:
          DestroyWindow(p.hwnd);
          break;
        default:
          break;
      }
    }
  }

  // The atoms of _NET_WM_STATE now on the server, and WM_STATE (0 when no window manager set it).
  std::vector<std::string> read_state(Window xid, long* iconic_state) {
    std::vector<std::string> out;
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, xid, net_wm_state, 0, 64, False, XA_ATOM, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(dpy, atoms[i]);
        if (name) out.emplace_back(name);
        if (name) XFree(name);
      }
      XFree(data);
    }
    *iconic_state = 0;
    data = nullptr;
    if (XGetWindowProperty(dpy, xid, wm_state, 0, 2, False, wm_state, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (count >= 1 && format == 32) *iconic_state = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return out;
  }

  // A window manager (or the user through it) minimised, maximised or restored the window: the
  // window follows as if ShowWindow had been called, so WM_SIZE tells its procedure.
  void manager_state(HWND h) {
    int command = 0;
    {
      std::lock_guard<std::recursive_mutex> g(m);
      auto it = windows.find(h);
      if (it == windows.end()) return;
      shown& s = it->second;
      long iconic = 0;
      std::vector<std::string> now = read_state(s.xid, &iconic);
      bool ours =
          now.size() == s.state.size() && std::all_of(s.state.begin(), s.state.end(), [&](const char* n) {
            return std::find(now.begin(), now.end(), n) != now.end();
          });
      bool iconic_changed = iconic != s.wm_state;
      s.wm_state = iconic;
      if (ours && !iconic_changed) return;  // what we published ourselves
      auto has = [&](const char* n) { return std::find(now.begin(), now.end(), n) != now.end(); };
      DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
      bool hidden = has("_NET_WM_STATE_HIDDEN") || (iconic_changed && iconic == 3);
      bool shown_again = iconic_changed && iconic == 1 && !has("_NET_WM_STATE_HIDDEN");
      bool maximised = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
      bool full = has("_NET_WM_STATE_FULLSCREEN");
      if (hidden && !(style & WS_MINIMIZE))
        command = SW_SHOWMINNOACTIVE;
      else if (!hidden && (style & WS_MINIMIZE) && (!ours || shown_again))
        command = SW_RESTORE;
      else if (!hidden && maximised && !(style & WS_MAXIMIZE))
        command = SW_SHOWMAXIMIZED;
      else if (!hidden && !maximised && !full && (style & WS_MAXIMIZE) && !ours)
        command = SW_RESTORE;
    }
    if (command) ShowWindow(h, command);
  }

  // The X server (or its window manager) moved or resized the window: the client area follows.
  void configured(HWND h, const RECT& area) {
    auto w = user::find(h);
    if (!w) return;
    RECT client = area;
    {
      std::lock_guard<std::recursive_mutex> g(m);
      auto it = windows.find(h);
      if (it != windows.end()) client.top += it->second.bar;
    }
    RECT rect, now;
    {
      std::lock_guard<std::recursive_mutex> g(user::lock());
      if (w->style & WS_MINIMIZE) return;
      rect = user::screen_rect(*w);
      now = user::screen_client(*w);
    }
    {
      std::lock_guard<std::recursive_mutex> g(m);
      auto it = windows.find(h);
      if (it == windows.end()) return;
      if (std::memcmp(&client, &it->second.placed, sizeof client) == 0) return;  // our own request
      it->second.placed = client;
    }
    RECT r{rect.left + (client.left - now.left), rect.top + (client.top - now.top),
           rect.right + (client.right - now.right), rect.bottom + (client.bottom - now.bottom)};
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  XIC input_context(HWND h) {
    std::lock_guard<std::recursive_mutex> g(m);
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : it->second.ic;
  }

  void close() {
    std::lock_guard<std::recursive_mutex> g(m);
    if (!dpy) return;
    for (auto& [h, s] : windows) free_window(s);
    preedit_clients.clear();
    if (im) XCloseIM(im);
    im = nullptr;
    windows.clear();
    by_xid.clear();
    queue.clear();
    for (auto& [id, c] : cursor_cache) XFreeCursor(dpy, c);
    cursor_cache.clear();
    if (image_cursor_x) XFreeCursor(dpy, image_cursor_x);
    for (Cursor old : retired_cursors) XFreeCursor(dpy, old);
    retired_cursors.clear();
    image_cursor_x = 0;
    image_cursor_handle = nullptr;
    if (selection_window) XDestroyWindow(dpy, selection_window);
    selection_window = 0;
    XCloseDisplay(dpy);
    dpy = nullptr;
  }
};

x11_driver* driver_ = nullptr;
bool share_memory_wanted = true;

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool install(const char* display, std::string* error) {
  if (driver_) return true;
  const char* name = display && *display ? display : std::getenv("DISPLAY");
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    if (error) *error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
    return false;
  }
  // A window that went away between an event and its handling is no reason to end the process.
  XSetErrorHandler(ignore_x_errors);
  auto* d = new x11_driver();
  d->dpy = dpy;
  d->screen = DefaultScreen(dpy);
  d->root = RootWindow(dpy, d->screen);
  d->wm_protocols = d->atom("WM_PROTOCOLS");
  d->wm_delete = d->atom("WM_DELETE_WINDOW");
  d->net_wm_state = d->atom("_NET_WM_STATE");
  d->net_wm_name = d->atom("_NET_WM_NAME");
  d->utf8 = d->atom("UTF8_STRING");
  d->motif_hints = d->atom("_MOTIF_WM_HINTS");
  d->net_wm_icon = d->atom("_NET_WM_ICON");
  d->wm_state = d->atom("WM_STATE");
  d->clipboard = d->atom("CLIPBOARD");
  d->targets = d->atom("TARGETS");
  d->text_html = d->atom("text/html");
  d->text_plain = d->atom("text/plain;charset=utf-8");
  d->transfer = d->atom("HALVIR_CLIPBOARD");
  d->net_current_desktop = d->atom("_NET_CURRENT_DESKTOP");
  d->net_number_of_desktops = d->atom("_NET_NUMBER_OF_DESKTOPS");
  d->net_wm_desktop = d->atom("_NET_WM_DESKTOP");
  int event = 0, err = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
  XkbQueryExtension(dpy, &opcode, &event, &err, &major, &minor);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);
  d->share_memory = share_memory_wanted && XShmQueryExtension(dpy);
  // The virtual screen is the X screen.
  headless::monitor mon;
  mon.area = RECT{0, 0, DisplayWidth(dpy, d->screen), DisplayHeight(dpy, d->screen)};
  mon.work = mon.area;
  mon.name = u"X11 screen";
  headless::set_monitors({mon});
  // The desktops the window manager keeps, and its switches between them.
  XSelectInput(dpy, d->root, PropertyChangeMask);
  d->read_desktops();
  driver_ = d;
  user::set_driver(d);
  sys::clipboard::set_bridge(&d->clipboard_bridge);
  d->open_input_method();
  // Windows that exist already are shown too.
  for (HWND h : user::all_windows()) {
    d->window_created(h);
    RECT r;
    GetWindowRect(h, &r);
    d->window_placed(h, r, IsWindowVisible(h));
  }
  return true;
}

void uninstall() {
  if (!driver_) return;
  sys::clipboard::set_bridge(nullptr);
  user::set_driver(nullptr);
  driver_->close();
  delete driver_;
  driver_ = nullptr;
  headless::set_monitors({});
}

bool installed() { return driver_ != nullptr; }

void use_shared_memory(bool share) { share_memory_wanted = share; }

native_info describe(HWND hwnd) {
  native_info out;
  if (!driver_) return out;
  std::lock_guard<std::recursive_mutex> g(driver_->m);
  auto it = driver_->windows.find(hwnd);
  if (it == driver_->windows.end()) return out;
  Display* dpy = driver_->dpy;
  Window xid = it->second.xid;
  XSync(dpy, False);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, xid, &a)) return out;
  out.id = xid;
  out.depth = a.depth;
  out.override_redirect = a.override_redirect;
  out.viewable = a.map_state == IsViewable;
  out.presented_shared = it->second.presented_shared;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, xid, driver_->root, 0, 0, &x, &y, &child);
  out.rect = RECT{x, y, x + a.width, y + a.height};
  auto property = [&](Atom name, Atom type, const std::function<void(unsigned char*, unsigned long)>& read) {
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, xid, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
      read(data, count);
      XFree(data);
    }
  };
  property(driver_->net_wm_name, driver_->utf8,
           [&](unsigned char* d, unsigned long n) { out.title.assign(reinterpret_cast<char*>(d), n); });
  property(XA_WM_NAME, XA_STRING,
           [&](unsigned char* d, unsigned long n) { out.name.assign(reinterpret_cast<char*>(d), n); });
  property(driver_->motif_hints, driver_->motif_hints, [&](unsigned char* d, unsigned long n) {
    if (n >= 3) out.decorations = reinterpret_cast<long*>(d)[2];
  });
  property(driver_->net_wm_icon, XA_CARDINAL, [&](unsigned char* d, unsigned long n) {
    // Xlib widens 32-bit items to longs with their sign.
    auto* v = reinterpret_cast<unsigned long*>(d);
    for (unsigned long i = 0; i < n; ++i) out.icon.push_back(v[i] & 0xFFFFFFFFul);
  });
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy, xid, &hints, &supplied))
    out.fixed_size = (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
                     hints.min_width == hints.max_width && hints.min_height == hints.max_height;
  property(driver_->net_wm_state, XA_ATOM, [&](unsigned char* d, unsigned long n) {
    auto* atoms = reinterpret_cast<Atom*>(d);
    for (unsigned long i = 0; i < n; ++i) {
      char* name = XGetAtomName(dpy, atoms[i]);
      if (!out.state.empty()) out.state += ' ';
      out.state += name ? name : "";
      if (name) XFree(name);
    }
  });
  return out;
}

namespace {

// Sends an event to the X window through the server, as another client would.
void send(HWND hwnd, const std::function<void(XEvent&, Window)>& fill, long mask) {
  if (!driver_) return;
  std::lock_guard<std::recursive_mutex> g(driver_->m);
  auto it = driver_->windows.find(hwnd);
  if (it == driver_->windows.end()) return;
  XEvent e{};
  fill(e, it->second.xid);
  XSendEvent(driver_->dpy, it->second.xid, False, mask, &e);
  XSync(driver_->dpy, False);
}

}  // namespace

void move_native(HWND hwnd, const RECT& r) {
  if (!driver_) return;
  std::lock_guard<std::recursive_mutex> g(driver_->m);
  auto it = driver_->windows.find(hwnd);
  if (it == driver_->windows.end()) return;
  XMoveResizeWindow(driver_->dpy, it->second.xid, r.left, r.top, unsigned(r.right - r.left),
                    unsigned(r.bottom - r.top));
  XSync(driver_->dpy, False);
}

void send_key(HWND hwnd, unsigned keycode, bool down, unsigned modifiers) {
  send(
      hwnd,
      [&](XEvent& e, Window w) {
        e.xkey.type = down ? KeyPress : KeyRelease;
        e.xkey.display = driver_->dpy;
        e.xkey.window = w;
        e.xkey.root = driver_->root;
        e.xkey.keycode = keycode;
        e.xkey.state = modifiers;
        e.xkey.same_screen = True;
      },
      down ? KeyPressMask : KeyReleaseMask);
}

void send_button(HWND hwnd, unsigned button, int x, int y, bool down) {
  if (!driver_) return;
  RECT placed{};
  {
    std::lock_guard<std::recursive_mutex> g(driver_->m);
    auto it = driver_->windows.find(hwnd);
    if (it == driver_->windows.end()) return;
    placed = it->second.placed;
  }
  send(
      hwnd,
      [&](XEvent& e, Window w) {
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = driver_->dpy;
        e.xbutton.window = w;
        e.xbutton.root = driver_->root;
        e.xbutton.button = button;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = placed.left + x;
        e.xbutton.y_root = placed.top + y;
        e.xbutton.same_screen = True;
      },
      down ? ButtonPressMask : ButtonReleaseMask);
}

void send_close(HWND hwnd) {
  send(
      hwnd,
      [&](XEvent& e, Window w) {
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = driver_->wm_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(driver_->wm_delete);
      },
      NoEventMask);
}

void set_manager_state(HWND hwnd, const std::vector<std::string>& names, long state) {
  if (!driver_) return;
  std::lock_guard<std::recursive_mutex> g(driver_->m);
  auto it = driver_->windows.find(hwnd);
  if (it == driver_->windows.end()) return;
  Display* dpy = driver_->dpy;
  std::vector<Atom> atoms;
  for (const std::string& n : names) atoms.push_back(driver_->atom(n.c_str()));
  XChangeProperty(dpy, it->second.xid, driver_->net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
  if (state) {
    long data[2] = {state, 0};
    XChangeProperty(dpy, it->second.xid, driver_->wm_state, driver_->wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
  }
  XSync(dpy, False);
}

void process_events() {
  if (driver_) driver_->pump();
}

}  // namespace sys::x11

namespace sys::user {

bool choose_driver(std::string* error) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    x11::uninstall();
    return true;
  }
  return x11::install(display, error);
}

}  // namespace sys::user
