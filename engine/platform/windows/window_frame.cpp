// Engine-drawn frames and the style flags behind them (resizing, minimise and maximise boxes,
// topmost, layered), the window icon, the caption and closing, and the shell's notices (flashing,
// the notification-area icon) and the backdrop.
#include <algorithm>
#include <utility>

#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"
#include "platform/windows/window.h"
#include "platform/windows/window_controls.h"
#include "platform/windows/message_handler.h"
#include "sys/gdi/gdi.h"
#include "sys/shell/tray.h"
#include "sys/user/flash.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

constexpr DWORD FRAME_STYLES_MASK = 0xFF30FFFF;  // without caption, system menu, sizing frame, boxes
// Extended styles outside this mask are dropped when an engine frame goes on; WS_EX_LAYERED is
// among them and comes back for frame type 1 alone.
constexpr DWORD KEPT_EX_STYLES = 0x0034003C;
// Bits that carry over from the framed window when its saved extended styles return, so that a
// window made topmost while framed stays topmost.
constexpr DWORD RESTORED_EX_STYLES =
    WS_EX_APPWINDOW | WS_EX_TRANSPARENT | WS_EX_ACCEPTFILES | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY;

DWORD style_of(HWND h, int index) { return DWORD(GetWindowLongW(h, index)); }

void set_if_changed(HWND h, int index, DWORD value) {
  if (style_of(h, index) != value) SetWindowLongW(h, index, LONG(value));
}

// Answers false for a null or destroyed handle and true otherwise, even when the bit already had
// the wanted value and nothing was written.
bool set_style_bit(HWND h, bool on, DWORD bit) {
  if (!h || !IsWindow(h)) return false;
  DWORD s = style_of(h, GWL_STYLE);
  set_if_changed(h, GWL_STYLE, on ? (s | bit) : (s & ~bit));
  return true;
}

// The image drawn at a size (a bitmap of that size as it is); null when it cannot be drawn.
tool::handle<gool::bitmap> render_at(gool::image* img, gool::size size) {
  // The caller's own bitmap is shared here, not copied, so the result must be treated as
  // read-only.
  if (img->is_bitmap() && img->size() == size)
    return tool::handle<gool::bitmap>(static_cast<gool::bitmap*>(img));
  // An image without a size has no source rectangle to scale from.
  gool::size from = img->size();
  if (from.x <= 0 || from.y <= 0) return {};
  tool::handle<gool::bitmap> b(new gool::bitmap(size, true, true));
  if (!b->view().pixels) return {};
  gool::application* app = gool::get_application();
  tool::handle<gool::graphics> surface =
      app ? app->surface_for(b.ptr(), gool::argb::from_value(0), false) : nullptr;
  if (!surface) return {};
  img->draw(surface.ptr(), gool::rectf(0, 0, float(size.x), float(size.y)), gool::rect(0, 0, from.x, from.y),
            255);
  surface = nullptr;  // the pixels reach the bitmap when the surface goes
  return b;
}

}  // namespace

// Keeps layered_ in step with the style bit; apply_frame_styles saves that field and
// restore_frame_styles puts it back.
void window::set_layered(bool on) {
  if (!hwnd_) return;
  DWORD ex = style_of(hwnd_, GWL_EXSTYLE);
  set_if_changed(hwnd_, GWL_EXSTYLE, on ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED));
  layered_ = on;
}

// Sets the window to the rectangle it already has, with SWP_FRAMECHANGED, because the system
// recomputes the client area after a style change only when told to.
void window::refresh_frame() {
  if (!hwnd_) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  // SetWindowPos takes parent client coordinates for a child, while GetWindowRect gives screen
  // ones. A child at screen (300, 200) in a parent whose client area starts at (250, 150) must be
  // passed (50, 50), or it would jump. The WS_CHILD test matters because GetParent also returns
  // the owner of a popup, which is placed in screen coordinates.
  if (HWND parent = GetParent(hwnd_); parent && (style_of(hwnd_, GWL_STYLE) & WS_CHILD)) {
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    r = RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
  }
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

// Replaces the native frame styles with those of an engine-drawn frame, after storing the present
// ones in controls_ for restore_frame_styles. Windows of kind 4 and frames of type 4 keep their
// native styles, and both methods test for this in the same way.
void window::apply_frame_styles() {
  if (!controls_ || kind_ == 4 || controls_->frame_type == 4 || !hwnd_) return;
  const DWORD style = style_of(hwnd_, GWL_STYLE), ex = style_of(hwnd_, GWL_EXSTYLE);
  controls_->saved_style = style;
  controls_->saved_ex_style = ex;
  controls_->saved_layered = layered_;
  DWORD s = (style & FRAME_STYLES_MASK) | WS_POPUP;
  // The mask has cleared both boxes, so they return only if the document has an element with the
  // matching role.
  if (view_ && view_->has_matching_element(u"[role='window-max'],[role='window-maximize']"))
    s |= WS_MAXIMIZEBOX;
  if (view_ && view_->has_matching_element(u"[role='window-min'],[role='window-minimize']"))
    s |= WS_MINIMIZEBOX;
  const int t = controls_->frame_type;
  layered_ = t == 1;
  DWORD e = ex & KEPT_EX_STYLES;  // saved and current are the same here
  if (t == 1) e |= WS_EX_LAYERED;
  // Application windows (5) and dialogs (6) are spared the tool-window style, which would take
  // them out of Alt+Tab.
  if (kind_ != 5 && kind_ != 6) e |= WS_EX_TOOLWINDOW;
  set_if_changed(hwnd_, GWL_STYLE, s);
  set_if_changed(hwnd_, GWL_EXSTYLE, e);
}

// Needs controls_ with its old frame type still in place, since the saved styles live there;
// set_frame_type therefore calls it before letting the controls go.
void window::restore_frame_styles() {
  if (!controls_ || kind_ == 4 || controls_->frame_type == 4 || !hwnd_) return;
  const DWORD style = style_of(hwnd_, GWL_STYLE), ex = style_of(hwnd_, GWL_EXSTYLE);
  // The visibility is the current one: a frame saved while shown must not mark a hidden window visible.
  SetWindowLongW(hwnd_, GWL_STYLE, LONG((controls_->saved_style & ~WS_VISIBLE) | (style & WS_VISIBLE)));
  SetWindowLongW(hwnd_, GWL_EXSTYLE, LONG(controls_->saved_ex_style | (ex & RESTORED_EX_STYLES)));
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  layered_ = controls_->saved_layered;
}

// What the view's frame control asks of the window.
int window_controls::window_state() { return window_ ? window_->window_state() : 0; }
// ShowWindow delivers messages before it returns, and their handlers may drop references to the
// window; the handle keeps the object until the call is over.
bool window_controls::set_window_state(int state) {
  tool::handle<window> keep(window_);
  return keep && keep->set_window_state(state);
}
bool window_controls::is_resizable() { return window_ && window_->is_resizable(); }
bool window_controls::is_maximizable() { return window_ && window_->is_maximizable(); }
bool window_controls::request_close(bool forced) { return window_ && window_->request_close(forced); }
gool::size window_controls::client_size() { return window_ ? window_->client_size() : gool::size{0, 0}; }
// The metrics are taken at the window's own DPI through system_metric; without a window the band
// is 10 by 10.
gool::size window_controls::resize_band() {
  // The sizing frame's thickness.
  return window_ ? gool::size{window_->system_metric(32), window_->system_metric(33)} : gool::size{10, 10};
}

// Takes the old frame off completely before putting a new one on, so the styles saved for the new
// frame are the native ones and not those of the previous frame. A type outside 1 to 4 only
// removes.
bool window::set_frame_type(int type) {
  tool::handle<window> hold(this);
  if (controls_) {
    if (view_) view_->set_window_frame(nullptr);
    restore_frame_styles();
    // Whoever still holds the controls gets the defaults of a missing window from now on, not a
    // pointer to this one.
    controls_->forget_window();
    controls_ = nullptr;
    frame_type_ = 0;
  }
  // Without a document there is nothing to draw a frame with; the old one is already gone by then.
  if (!view_ || !view_->root()) return false;
  if (type >= 1 && type <= 4) {
    controls_ = new window_controls(this, type);
    frame_type_ = type;
    view_->set_window_frame(controls_.ptr());
    apply_frame_styles();
    // The client area follows the new styles now, so that the view covers the whole window.
    refresh_frame();
  }
  // Receives the requested type and the one now in force, which lets type 2 skip its DWM call when
  // no frame is set.
  set_frame_effect(type, frame_type_);
  if (hwnd_ && view_) {
    gool::size client = client_size();
    view_->on_size(client.x, client.y);
  }
  return true;
}

// With frame types 1 to 3 the choice is only remembered, because WS_THICKFRAME would bring the
// native sizing border back around the engine's frame.
bool window::set_resizable(bool on) {
  resizable_ = on ? 1 : 0;
  if (frame_type_ == 0 || frame_type_ == 4) set_style_bit(hwnd_, on, WS_THICKFRAME);
  return true;
}

// 255 means not decided yet. The first question settles it from the root's attributes, with
// application windows (kind 5) resizable by default, and later calls return the stored answer.
bool window::is_resizable() {
  if (resizable_ != 255) return resizable_ != 0;
  const bool def = kind_ == 5;
  bool on = def;
  if (view_ && view_->root())
    on = view_->root_attribute_flag(u"resizeable", def) || view_->root_attribute_flag(u"window-resizable", def);
  resizable_ = on ? 1 : 0;
  return on;
}

bool window::set_topmost(bool on) {
  if (!hwnd_) return false;
  DWORD ex = style_of(hwnd_, GWL_EXSTYLE);
  set_if_changed(hwnd_, GWL_EXSTYLE, on ? (ex | WS_EX_TOPMOST) : (ex & ~WS_EX_TOPMOST));
  // This call moves the window into or out of the topmost band; writing the style bit alone leaves
  // the z-order as it was.
  SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

bool window::is_topmost() const { return hwnd_ && (style_of(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST); }

// Applying an engine frame later clears this bit and decides it again from the document's roles;
// the same holds for the maximise box.
bool window::set_minimizable(bool on) {
  set_style_bit(hwnd_, on, WS_MINIMIZEBOX);
  return true;
}

bool window::is_minimizable() const { return hwnd_ && (style_of(hwnd_, GWL_STYLE) & WS_MINIMIZEBOX); }

bool window::set_maximizable(bool on) {
  set_style_bit(hwnd_, on, WS_MAXIMIZEBOX);
  return true;
}

bool window::is_maximizable() const { return hwnd_ && (style_of(hwnd_, GWL_STYLE) & WS_MAXIMIZEBOX); }

// The image is remembered even before a native window exists, although the answer is then false.
// Otherwise true means that at least one of the two sizes was set, or that both were cleared for a
// null image.
bool window::set_icon(gool::image* img) {
  icon_ = img;
  if (!hwnd_) return false;
  // The window gets the new icon before the old one is destroyed, so it never refers to a dead
  // handle. The slot in icons_ is the message's own ICON_SMALL or ICON_BIG value.
  auto send = [this](WPARAM which, HICON icon) {
    SendMessageW(hwnd_, WM_SETICON, which, LPARAM(icon));
    // The icons this window made live until they are replaced or the window object goes.
    if (icons_[which] && icons_[which] != icon) DestroyIcon(icons_[which]);
    icons_[which] = icon;
  };
  if (!img) {
    send(ICON_BIG, nullptr);
    send(ICON_SMALL, nullptr);
    return true;
  }
  bool sent = false;
  const std::pair<WPARAM, int> sizes[] = {{ICON_SMALL, 48}, {ICON_BIG, 256}};
  for (const auto& [which, side] : sizes) {
    tool::handle<gool::bitmap> b = render_at(img, {side, side});
    HICON icon = b ? gool::bitmap_to_icon_handle(b.ptr()) : nullptr;
    // A size that cannot be made leaves the icon already shown at that size.
    if (!icon) continue;
    send(which, icon);
    sent = true;
  }
  return sent;
}

// FlashWindowEx reports whether the caption was drawn active before the call, so false with a
// valid window does not mean failure.
bool window::flash(DWORD flags, UINT count) {
  if (!hwnd_) return false;
  FLASHWINFO info{sizeof(FLASHWINFO), hwnd_, flags, count, 0};
  return FlashWindowEx(&info) != FALSE;
}

// Adds the notification icon or changes the one shown. The shell knows it by the window handle and
// id 1, which remove_tray_icon and tray_icon_place must repeat.
bool window::set_tray_icon(gool::image* img, tool::wchars tip) {
  if (!hwnd_) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = tray_message();
  // szTip has room for 128 characters; a tip of 200 is cut to 127, and the zeroed structure
  // supplies the terminator.
  size_t n = std::min<size_t>(tip.length, 127);
  std::copy(tip.start, tip.start + n, data.szTip);
  HICON made = nullptr;
  if (img) {
    tool::handle<gool::bitmap> b = render_at(img, {64, 64});
    made = b ? gool::bitmap_to_icon_handle(b.ptr()) : nullptr;
  }
  // Without NIF_ICON a change leaves the shown picture alone, so a null or undrawable image
  // updates just the tip.
  if (made) {
    data.uFlags |= NIF_ICON;
    data.hIcon = made;
  }
  BOOL ok = Shell_NotifyIconW(tray_shown_ ? NIM_MODIFY : NIM_ADD, &data);
  if (!ok && tray_shown_) ok = Shell_NotifyIconW(NIM_ADD, &data);  // the shell lost it: add it again
  // On failure only the new icon is destroyed; tray_icon_ still belongs to the entry shown before.
  if (!ok) {
    if (made) DestroyIcon(made);
    return false;
  }
  tray_shown_ = true;
  // The previous icon goes only after the shell has accepted its replacement.
  if (made) {
    if (tray_icon_) DestroyIcon(tray_icon_);
    tray_icon_ = made;
  }
  return true;
}

bool window::remove_tray_icon() {
  if (tray_shown_ && hwnd_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  tray_shown_ = false;
  if (tray_icon_) DestroyIcon(tray_icon_);
  tray_icon_ = nullptr;
  return true;
}

// Gives the icon's rectangle in screen coordinates; place is left untouched when the answer is
// false.
bool window::tray_icon_place(gool::rect& place) {
  if (!tray_shown_ || !hwnd_) return false;
  NOTIFYICONIDENTIFIER id{};
  id.cbSize = sizeof id;
  id.hWnd = hwnd_;
  id.uID = 1;
  RECT r{};
  if (FAILED(Shell_NotifyIconGetRect(&id, &r))) return false;
  place = gool::rect(r.left, r.top, r.right, r.bottom);
  return true;
}

// False means the mode was already set, and the view is not told again.
bool window::set_backdrop(int mode) {
  if (mode == backdrop_) return false;
  backdrop_ = mode;
  if (view_) view_->on_environment_change();
  return true;
}

// The close is posted, so true says that it was asked for, not that the window has gone. The
// message's first parameter tells the two kinds apart: 0 when forced, the window's own handle when
// not.
bool window::request_close(bool forced) {
  if (!view_ || !view_->root() || !hwnd_) return false;
  if (style_of(hwnd_, GWL_STYLE) & WS_CHILD) return true;  // its host decides
  PostMessageW(hwnd_, WM_CLOSE, forced ? 0 : WPARAM(hwnd_), 0);
  return true;
}

// The buffer holds 1023 characters and a terminator, so a longer caption comes back cut.
tool::ustring window::caption() {
  if (!hwnd_) return tool::ustring();
  char16_t buffer[1024] = {};
  int n = GetWindowTextW(hwnd_, buffer, 1024);
  return tool::ustring(tool::wchars(buffer, size_t(n > 0 ? n : 0)));
}

bool window::set_caption(const tool::ustring& text) {
  if (!hwnd_) return false;
  return SetWindowTextW(hwnd_, text.c_str()) != 0;
}

// SW_SHOWNORMAL also restores a minimised or maximised window, and UpdateWindow paints it before
// returning instead of waiting for the queue.
bool window::show() {
  if (!hwnd_) return false;
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  return true;
}

}  // namespace mswin
