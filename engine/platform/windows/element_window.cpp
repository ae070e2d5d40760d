// Native child windows of elements (the "windowed" behavior): a child window of the view's window
// per element, kept in the window's popup list with kind 4, placed over the element whenever the
// view places its child windows and drawing that element only. Input routing leaves them alone;
// their mouse messages go on to the view's window at the same point.
#include <algorithm>
#include <mutex>

#include "platform/windows/popup.h"
#include "platform/windows/window.h"
#include "sys/kernel/debug.h"
#include "sys/kernel/module.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

constexpr int ELEMENT_WINDOW_POPUP_KIND = 4;

bool register_element_window_class() {
  static std::once_flag once;
  static ATOM atom = 0;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = element_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ELEMENT_WINDOW_CLASS;
    atom = RegisterClassExW(&wc);
    if (!atom) {
      WNDCLASSEXW existing{};
      atom = ATOM(GetClassInfoExW(wc.hInstance, ELEMENT_WINDOW_CLASS, &existing));
    }
  });
  return atom != 0;
}

// What an element's child window answers as a window of its own: its place and size on the screen,
// its repaints; the rest is its owner's.
class element_window_face : public html::iwindow {
 public:
  explicit element_window_face(popup* p) : p_(p) {}
  gool::point window_position() override {
    RECT r{};
    GetWindowRect(p_->hwnd(), &r);
    return {r.left, r.top};
  }
  gool::point client_origin() override {
    POINT pt{0, 0};
    ClientToScreen(p_->hwnd(), &pt);
    return {pt.x, pt.y};
  }
  gool::point cursor_position() override {
    POINT pt{0, 0};
    GetCursorPos(&pt);
    ScreenToClient(p_->hwnd(), &pt);
    return {pt.x, pt.y};
  }
  gool::size client_size() override { return p_->client_size(); }
  gool::size window_size() override { return p_->window_size(); }
  void invalidate_area(const gool::rect& a) override {
    RECT r{a.left, a.top, a.right, a.bottom};
    InvalidateRect(p_->hwnd(), &r, FALSE);
  }
  void update_window() override { UpdateWindow(p_->hwnd()); }
  gool::rect monitor_area(const gool::rect& a) override { return p_->owner() ? p_->owner()->monitor_area(a) : gool::rect(); }
  bool is_shown() override { return IsWindowVisible(p_->hwnd()) != FALSE; }
  void request_idle() override {
    if (p_->owner()) p_->owner()->request_idle();
  }
  UINT_PTR set_timer(UINT_PTR id, UINT period_ms) override {
    return p_->owner() ? p_->owner()->set_timer(id, period_ms) : 0;
  }

 private:
  popup* p_;  // the face lives as long as its popup
};

}  // namespace

html::iwindow* popup::face() {
  if (kind_ != ELEMENT_WINDOW_POPUP_KIND) return nullptr;
  if (!face_) face_ = std::make_unique<element_window_face>(this);
  return face_.get();
}

tool::handle<tool::resource> window::create_element_window(html::element* el, std::function<gool::rect()> place) {
  if (!hwnd_ || !el || !register_element_window_class()) return {};
  destroy_element_window(el);  // one window per element
  HWND h = CreateWindowExW(0, ELEMENT_WINDOW_CLASS, u"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) {
    OutputDebugStringA("unable to create element window.\n");
    return {};
  }
  tool::handle<popup> p = make_popup(ELEMENT_WINDOW_POPUP_KIND, 0);
  p->hwnd_ = h;
  p->set_element(el);
  p->place = std::move(place);
  {
    std::lock_guard<std::mutex> g(popups_lock_);
    popups_.push_back(p);
  }
  p->add_ref();  // the window's reference, dropped on WM_DESTROY
  SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(p.ptr()));
  return tool::handle<tool::resource>(p.ptr());
}

tool::handle<popup> window::element_window_of(html::element* el) {
  std::lock_guard<std::mutex> g(popups_lock_);
  for (tool::handle<popup>& p : popups_)
    if (el && p->kind() == ELEMENT_WINDOW_POPUP_KIND && p->element() == el) return p;
  return {};
}

html::iwindow* window::element_window(html::element* el) {
  tool::handle<popup> p = element_window_of(el);
  return p ? p->face() : nullptr;
}

bool window::destroy_element_window(html::element* el) {
  tool::handle<popup> p = element_window_of(el);
  if (!p) return false;
  p->place = nullptr;
  if (IsWindow(p->hwnd()))
    DestroyWindow(p->hwnd());
  else
    forget_popup(p.ptr());
  return true;
}

void window::place_child_windows() {
  if (!hwnd_) return;
  for (tool::handle<popup>& p : popups()) {
    if (p->kind() != ELEMENT_WINDOW_POPUP_KIND || !p->place || !IsWindow(p->hwnd())) continue;
    // An empty rectangle: the element shows nowhere now.
    gool::rect target = p->place();
    bool visible = target.right > target.left && target.bottom > target.top;
    bool shown = (GetWindowLongW(p->hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    RECT now{};
    GetWindowRect(p->hwnd(), &now);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
    bool same_place = now.left == target.left && now.top == target.top && now.right == target.right &&
                      now.bottom == target.bottom;
    if (shown == visible && (!visible || same_place)) continue;
    UINT flags = SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER;
    if (shown != visible) flags |= visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (visible) {
      SetWindowPos(p->hwnd(), nullptr, target.left, target.top, target.width(), target.height(), flags);
      InvalidateRect(p->hwnd(), nullptr, FALSE);
    } else {
      SetWindowPos(p->hwnd(), nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
  }
}

LRESULT CALLBACK element_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  tool::handle<popup> p(reinterpret_cast<popup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  if (!p || !p->owner()) return DefWindowProcW(hwnd, message, wparam, lparam);
  HWND owner = p->owner()->hwnd();
  switch (message) {
    case WM_DESTROY:
      p->owner()->forget_popup(p.ptr());
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // The element's control may still hold the object: it holds the element no more.
      p->place = nullptr;
      p->set_element(nullptr);
      p->release();  // the window's reference
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      p->paint_rect(ps.hdc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return owner ? SendMessageW(owner, message, wparam, lparam) : 0;  // screen coordinates
    default:
      if (owner && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        MapWindowPoints(hwnd, owner, &pt, 1);
        return SendMessageW(owner, message, wparam, MAKELPARAM(WORD(SHORT(pt.x)), WORD(SHORT(pt.y))));
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace mswin
