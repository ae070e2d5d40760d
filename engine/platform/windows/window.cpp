/*
 * Joins a native window to its view: it passes window messages on as view state and named events,
 * and answers questions about frame hits, sizing, cursor and window state. A process-wide map
 * leads from native handles to window objects. set_hwnd puts an object into the map and takes it
 * out, and the map's counted handle keeps it alive in between. on_create binds the view and
 * on_destroy unbinds it, so the handlers that talk to the view test for it first. The lock covers
 * the map only, not the members of a window.
 */
#include "platform/windows/window.h"

#include "sys/ole/com.h"

#include <map>
#include <mutex>

#include "platform/windows/application.h"
#include "platform/windows/popup.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/gdi/gdi.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

std::mutex& registry_lock() {
  // Not deleted, like the map below, so a window that goes away during process exit still finds
  // both of them usable.
  static auto* m = new std::mutex();
  return *m;
}
std::map<HWND, tool::handle<window>>& registry() {
  static auto* r = new std::map<HWND, tool::handle<window>>();
  return *r;
}

}  // namespace

window::window(html::window_view* view, const window_params& params)
    : view_(view),
      kind_(params.kind),
      main_window_(params.main_window),
      thread_id_(GetCurrentThreadId()),
      parent_hwnd_(params.parent ? params.parent->hwnd() : params.parent_hwnd),
      parent_is_handle_(!params.parent && params.parent_is_handle) {}

// DestroyWindow works only on the thread that created the window; from another one it fails and
// this answers false.
bool window::destroy_window() {
  if (!hwnd_) return false;
  return DestroyWindow(hwnd_) != FALSE;
}

window::~window() {
  remove_tray_icon();
  for (HICON& icon : icons_)
    if (icon) DestroyIcon(icon);
}

// The counted handle is copied under the lock, so the window stays alive for the caller even if it
// leaves the map right afterwards.
tool::handle<window> window::from_hwnd(HWND hwnd) {
  std::lock_guard<std::mutex> g(registry_lock());
  auto it = registry().find(hwnd);
  return it == registry().end() ? tool::handle<window>() : it->second;
}

// Gives a copy, so the caller can go through the windows without the lock while others are added
// or removed.
std::vector<tool::handle<window>> window::registered_windows() {
  std::lock_guard<std::mutex> g(registry_lock());
  std::vector<tool::handle<window>> out;
  for (auto& [h, w] : registry()) out.push_back(w);
  return out;
}

size_t window::registered_count() {
  std::lock_guard<std::mutex> g(registry_lock());
  return registry().size();
}

void window::set_hwnd(HWND hwnd) {
  if (hwnd) {
    // This changes the window class, so it holds for all windows of that class: double clicks are
    // reported, and a change of size repaints the whole client area.
    SetClassLongW(hwnd, GCL_STYLE, LONG(GetClassLongW(hwnd, GCL_STYLE) | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    is_child_ = GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD;
    hwnd_ = hwnd;
    std::lock_guard<std::mutex> g(registry_lock());
    registry()[hwnd] = this;
    return;
  }
  HWND old = hwnd_;
  hwnd_ = nullptr;
  // Must be declared before the guard: locals go in reverse order, so the lock opens first. If
  // this was the last reference, the window dies on return, and the caller must not touch it
  // afterwards.
  tool::handle<window> keep;  // released outside the lock
  std::lock_guard<std::mutex> g(registry_lock());
  auto it = registry().find(old);
  if (it != registry().end()) {
    keep = it->second;
    registry().erase(it);
  }
}

void window::on_create() {
  if (view_) view_->set_window(this);
}

void window::on_destroy() {
  // The child windows of elements go first: they call on their owner until they are destroyed.
  for (tool::handle<popup>& p : popups())
    if (p->kind() == 4 && IsWindow(p->hwnd())) DestroyWindow(p->hwnd());
  stop_idle();
  // The timer belongs to the native handle, so this has to run while hwnd_ is still set.
  if (hwnd_ && tick_timer_) KillTimer(hwnd_, TICK_TIMER_ID);
  tick_timer_ = 0;
  if (controls_) {
    // The view lets go of the frame before the controls forget the window, and before the view
    // itself is unbound below.
    if (view_) view_->set_window_frame(nullptr);
    controls_->forget_window();
  }
  if (view_) view_->set_window(nullptr);
  // Balances only an OLE start made by this window; clearing the flag keeps a second call from
  // undoing someone else's.
  if (ole_initialized_here_) OleUninitialize();
  ole_initialized_here_ = false;
}

void window::on_paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // A paint that arrives while another is running, or while the view closes, draws nothing.
  // BeginPaint and EndPaint still run, because without them the area stays invalid and the system
  // keeps sending paint messages.
  if (!painting_ && !(view_ && view_->is_closing())) {
    painting_ = true;
    paint(dc, ps.rcPaint);
    painting_ = false;
  }
  EndPaint(hwnd_, &ps);
}

void window::paint(HDC, const RECT&) {}

void window::on_move() {
  if (view_) view_->raise_window_event(u"move", false);
}

void window::on_activate(int state) {
  if (!view_) return;
  // Set before the event is raised, so its handlers already see the new active state.
  view_->set_window_active(state != 0);
  refresh();
  view_->raise_window_event(u"activate", true, state);
}

void window::on_set_focus(HWND) {
  if (view_) view_->on_window_focus(true);
}

void window::on_kill_focus(HWND) {
  if (view_) view_->on_window_focus(false);
}

void window::on_enter_size_move() {
  if (!view_) return;
  view_->set_moving_or_sizing(true);
  view_->raise_window_event(u"replacementstart", true);
}

void window::on_exit_size_move() {
  if (!view_) return;
  view_->set_moving_or_sizing(false);
  view_->raise_window_event(u"replacementend", true);
}

void window::on_dpi_changed(UINT dpi_x, UINT dpi_y) {
  // Kept even without a view. With one, the resolution and environment are updated before the
  // event tells the document.
  cached_dpi_x_ = int32_t(dpi_x);
  cached_dpi_y_ = int32_t(dpi_y);
  if (!view_) return;
  view_->set_resolution(gool::size{int32_t(dpi_x), int32_t(dpi_y)});
  view_->on_environment_change();
  view_->raise_window_event(u"resolutionchange", true);
}

void window::on_theme_changed() {
  if (!view_) return;
  view_->on_environment_change();
  view_->raise_window_event(u"mediachange", true);
}

// The desktop manager is acquired only once something listens for spacechange.
void window::on_event_subscribed(const tool::ustring& name) {
  if (name == tool::ustring(u"spacechange"))
    if (application* app = get_application()) app->acquire_desktop_manager();
}

void window::on_space_change() {
  if (!view_) return;
  view_->on_environment_change();
  view_->raise_window_event(u"spacechange", true);
}

int window::is_on_current_desktop() {
  application* app = get_application();
  // 255 means not known: there is no application or no native window to ask about.
  return app && hwnd_ ? app->is_on_current_desktop(hwnd_) : 255;
}

void window::on_state_change() {
  if (view_) view_->on_window_state_changed();
  if (view_) view_->raise_window_event(u"statechange", true);
}

LRESULT window::hit_test(WPARAM wparam, LPARAM lparam, int* handled) {
  if (frame_type_ == 0) {
    *handled = 0;
    return 0;
  }
  // Engine-drawn frames: the frame control reads the document's frame parts; without one, the
  // default answer with the sizing borders of a fixed window made plain.
  *handled = 1;
  if (controls_ && view_) {
    // The message carries screen coordinates, and these macros keep the sign: on a monitor left of
    // the main one, -100 stays -100 instead of becoming 65436.
    POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ScreenToClient(hwnd_, &p);
    // Zero means that no frame part lies there, and the default answer below applies.
    if (int code = view_->frame_hit_test(gool::point{p.x, p.y})) return LRESULT(code);
  }
  LRESULT r = DefWindowProcW(hwnd_, WM_NCHITTEST, wparam, lparam);
  // The sizing codes run without a gap from HTLEFT to HTBOTTOMRIGHT, so one range test covers all
  // edges and corners.
  if (!is_resizable() && r >= HTLEFT && r <= HTBOTTOMRIGHT) r = HTBORDER;
  return r;
}

LRESULT window::on_nc_calc_size(WPARAM wparam, LPARAM, int* handled) {
  // A frame the engine draws without the system's: the whole window is client area.
  if (wparam && frame_type_ == 4) *handled = 1;
  return 0;
}

bool window::on_sizing(int edge, RECT& r) {
  // Keeps the aspect ratio while the user drags an edge (ratios of 0.1 or less are free).
  if (!(aspect_ratio_ > 0.1f) || aspect_ratio_ == std::numeric_limits<float>::infinity()) return false;
  // The left and top edges stay put and the computed side is rounded to the nearest pixel: at
  // ratio 1.5, a height of 333 gives 499.5 and so a width of 500.
  int w = r.right - r.left, h = r.bottom - r.top;
  if (edge == 8 || edge == 2)  // top or bottom: the width follows
    r.right = r.left + int(h * aspect_ratio_ + 0.5f);
  else
    r.bottom = r.top + int(w / aspect_ratio_ + 0.5f);
  return true;
}

namespace {

// The system cursors by index. 14 and 15, the drag cursors, would come from the executable's own
// resources, which it does not carry: they show the arrow rather than no cursor at all.
const LPCWSTR system_cursor_ids[] = {
    IDC_ARROW,  IDC_IBEAM,   IDC_WAIT, IDC_CROSS,       IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
    IDC_SIZENS, IDC_SIZEALL, IDC_NO,   IDC_APPSTARTING, IDC_HELP,    IDC_HAND,     IDC_ARROW,    IDC_ARROW};
// One past the last entry of the table, whose indexes run from 0 to 15; set_cursor hides the
// cursor for it.
constexpr int32_t NO_CURSOR_INDEX = 16;

}  // namespace

bool window::set_cursor_from_view() {
  int32_t index = -1;
  if (!view_ || !view_->current_cursor(index)) return false;
  // A cursor image takes precedence over the index.
  if (HCURSOR image = view_->current_cursor_handle())
    set_cursor_handle(image);
  else
    set_cursor(index);
  return true;
}

void window::set_cursor_handle(HCURSOR cursor) {
  // While this is set, neither the recorded cursor nor the one on screen changes.
  if (non_client_input) return;
  cursor_ = IMAGE_CURSOR_INDEX;
  SetCursor(cursor);
}

void window::set_cursor(int32_t index) {
  if (non_client_input) return;
  cursor_ = index;
  constexpr int32_t count = int32_t(sizeof system_cursor_ids / sizeof system_cursor_ids[0]);
  if (index == NO_CURSOR_INDEX)
    SetCursor(nullptr);
  else
    SetCursor(LoadCursorW(nullptr, index >= 0 && index < count ? system_cursor_ids[index] : IDC_ARROW));
}

// UNSET in x alone marks a missing limit, and `out` is then left as it was.
bool window::min_size(gool::size& out) const {
  if (min_size_.x == UNSET) return false;
  out = min_size_;
  return true;
}

bool window::max_size(gool::size& out) const {
  if (max_size_.x == UNSET) return false;
  out = max_size_;
  return true;
}

bool window::set_min_size(gool::size s) {
  // A zero in either direction removes the whole limit: 300 x 0 does not limit the width alone.
  min_size_ = (s.x && s.y) ? s : gool::size{UNSET, 0};
  return true;
}

bool window::set_max_size(gool::size s) {
  max_size_ = (s.x && s.y) ? s : gool::size{UNSET, 0};
  return true;
}

int window::window_state() const {
  if (!hwnd_ || !IsWindow(hwnd_)) return 0;
  // The order decides: a hidden window answers 4 even if it is minimized or maximized, and full
  // screen is reported only for a window that is also maximized.
  if (!IsWindowVisible(hwnd_)) return 4;
  if (IsIconic(hwnd_)) return 2;
  if (IsZoomed(hwnd_)) return full_screen_ ? 5 : 3;
  return 1;
}

}  // namespace mswin
