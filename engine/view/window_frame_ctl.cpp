/*
 * Maps a point of the view to a part of the window's frame and acts on the frame's mouse events. A
 * hit test tries the resizing band first, then the roles of the elements under the point, so the
 * band wins where both match. The mouse handler sends queries and ordinary events through that
 * test, while the click handler goes by the role of the event's target. The view attaches and
 * drops the control; once its pointers are cleared, hit tests answer client and events go
 * unhandled.
 */
#include "view/window_frame_ctl.h"

#include <algorithm>
#include <string>

#include "dom/attribute_names.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace {

constexpr int HT_CLIENT = 1, HT_CAPTION = 2, HT_SYSMENU = 3, HT_LEFT = 10, HT_RIGHT = 11, HT_TOP = 12,
              HT_TOPLEFT = 13, HT_TOPRIGHT = 14, HT_BOTTOM = 15, HT_BOTTOMLEFT = 16, HT_BOTTOMRIGHT = 17;
constexpr int CORNER = 10;  // pixels along an edge that count as its corners
constexpr uint32_t MOUSE_DCLICK_CODE = 5, HIT_TEST_QUERY = 0xFFE, CURSOR_QUERY = 0xFFF, CLICK = 0;
constexpr int32_t NO_CURSOR = -1;

std::u16string role_of(const element* el) {
  tool::ustring role;
  if (!el->attributes.get(ATTR_ROLE, role)) return {};
  return std::u16string(role.c_str());
}

bool takes_mouse(const element* el) {
  for (ctl* c = el->behaviors.ptr(); c; c = c->next.ptr())
    if (c->subscription_mask & HANDLE_MOUSE) return true;
  return false;
}

}  // namespace

gool::size window_frame_ctl::resize_band() { return host_ ? host_->resize_band() : gool::size{10, 10}; }

int window_frame_ctl::hit_test(gool::point at) {
  if (!view_ || !host_) return HT_CLIENT;
  tool::handle<view> hold(view_);
  // State 5 is full screen: there, as in a window that cannot be resized, the band is skipped and
  // only roles count.
  if (host_->is_resizable() && host_->window_state() != 5) {
    element* root = view_->document();
    if (!root) return HT_CLIENT;
    view_->update_now(false);
    gool::size client = host_->client_size(), band = resize_band();
    gool::rect box = root->has_layout() ? root->content_box(view_, 4) : gool::rect{};
    if (box.empty()) box = {0, 0, client.x, client.y};
    // On each side the wider of the band and the root's own inset wins. With an 800 by 600 client,
    // a band of 10 and a content box starting at x 20, the left edge is 20 and the right at most
    // 790.
    gool::rect inner{std::max(band.x, box.left), std::max(band.y, box.top),
                     std::min(box.right, client.x - band.x), std::min(box.bottom, client.y - band.y)};
    if (at.x < inner.left || at.x >= inner.right || at.y < inner.top || at.y >= inner.bottom) {
      // Corners reach CORNER pixels past the inner edge. With inner.left 10 and inner.top 10, the
      // point (15, 5) is top-left and (25, 5) is plain top.
      bool left = at.x < inner.left + CORNER, right = at.x >= inner.right - CORNER;
      if (at.y < inner.top + CORNER) {
        if (left) return HT_TOPLEFT;
        if (right) return HT_TOPRIGHT;
      }
      if (at.y >= inner.bottom - CORNER) {
        if (left) return HT_BOTTOMLEFT;
        if (right) return HT_BOTTOMRIGHT;
      }
      if (at.y < inner.top) return HT_TOP;
      if (at.y >= inner.bottom) return HT_BOTTOM;
      if (at.x < inner.left) return HT_LEFT;
      return HT_RIGHT;
    }
  }
  // The roles of the element under the point and of its ancestors, up to one that takes mouse
  // input itself (a button inside the caption is the button's).
  bool caption = false;
  // Roles are read before the mouse check, so an element with both still counts. A caption only
  // sets the flag and the walk goes on, so an icon or corner role further up overrides it.
  for (element* el = view_->hit_test(at); el; el = el->parent_element()) {
    std::u16string role = role_of(el);
    if (role == u"window-icon") return HT_SYSMENU;
    if (role == u"window-corner") return HT_BOTTOMRIGHT;
    if (role == u"window-min" || role == u"window-max" || role == u"window-close") return HT_CLIENT;
    if (role == u"window-caption") caption = true;
    if (takes_mouse(el)) break;
  }
  return caption ? HT_CAPTION : HT_CLIENT;
}

bool window_frame_ctl::on_mouse(view*, element*, event_mouse* e) {
  if (!host_ || !e) return false;
  if (e->code == HIT_TEST_QUERY) {
    e->data = tool::value(hit_test(e->pos_view));
    return true;
  }
  if (e->code == CURSOR_QUERY) {
    if (hit_test(e->pos_view) == HT_CLIENT) return false;
    e->cursor_kind = NO_CURSOR;  // the frame's own cursor
    return true;
  }
  int hit = hit_test(e->pos_view);
  // Read as unsigned, only -1 and -2 exceed the bound; they are stored as 0.
  last_hit = uint32_t(hit) > 0xFFFFFFFDu ? 0 : hit;
  if (e->code == MOUSE_DCLICK_CODE && last_hit == HT_CAPTION && host_->is_maximizable()) {
    host_->set_window_state(host_->window_state() == 3 ? 1 : 3);
    return true;
  }
  return false;
}

bool window_frame_ctl::on_event(view*, element*, event_behavior* e) {
  if (!host_ || !e || e->code != CLICK || !e->target) return false;
  std::u16string role = role_of(e->target.ptr());
  if (role.empty()) return false;
  // Matches by prefix, so "window-minimize" minimises too; closing needs the exact role.
  if (role.rfind(u"window-min", 0) == 0) {
    host_->set_window_state(2);
    return true;
  }
  if (role.rfind(u"window-max", 0) == 0) {
    host_->set_window_state(host_->window_state() == 3 ? 1 : 3);
    return true;
  }
  if (role == u"window-close") {
    host_->request_close(false);
    return true;
  }
  return false;
}

}  // namespace html

namespace html {

void host_view::set_window_frame(frame_host* host) {
  if (frame_ctl_) {
    detach_ctl(frame_ctl_.ptr());
    // Clears the control's pointers after detaching, so a reference still held elsewhere cannot
    // reach the old window.
    frame_ctl_->forget();
    frame_ctl_ = nullptr;
  }
  if (!host) return;
  frame_ctl_ = new window_frame_ctl(this, host);
  attach_ctl(frame_ctl_.ptr());
}

int host_view::window_face::frame_hit_test(gool::point at) {
  return v_->frame_ctl_ ? v_->frame_ctl_->hit_test(at) : 0;
}

}  // namespace html
