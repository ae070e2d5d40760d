// The window's native menu bar (its commands reach the LI elements of the "sys-menu-bar"
// element) and the DWM frame effects of its frame types.
#include "base/func_proxy.h"
#include "dom/tag_table.h"
#include "platform/windows/window.h"
#include "sys/dwm/dwmapi.h"
#include "view/event.h"
#include "view/host_view.h"

namespace mswin {

namespace {

func_proxy<HRESULT(WINAPI*)(HWND, const MARGINS*)> dwm_extend_frame(u"dwmapi.dll", "DwmExtendFrameIntoClientArea");
func_proxy<HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD)> dwm_set_attribute(u"dwmapi.dll", "DwmSetWindowAttribute");

constexpr uint32_t MENU_ITEM_CLICK = 11;

// The first control of the element's chain that makes a native menu.
bool carries_sys_menu(html::view* v, html::element* el) {
  if (v) el->used_style_for(v);
  for (html::ctl* c = el->behaviors.ptr(); c; c = c->next.ptr()) {
    tool::chars name = c->behavior_name();
    if (name == tool::chars("sys-menu") || name == tool::chars("sys-menu-bar")) return true;
  }
  return false;
}

// Posts the click to the child whose node id has the command in its low 16 bits, looking into
// submenus; false when none has it.
bool search_menu_command(html::view* v, html::element* menu, WORD command, int depth) {
  if (depth > 64) return false;
  tool::array<tool::handle<html::node>> kids = menu->children;
  for (const tool::handle<html::node>& n : kids) {
    html::element* child = html::as_element(n.ptr());
    if (!child) continue;
    if (WORD(child->uid & 0xFFFF) == command) {
      if (auto* hv = dynamic_cast<html::host_view*>(v)) {
        tool::handle<html::event_behavior> e(new html::event_behavior(child, child, MENU_ITEM_CLICK, 0));
        hv->post_event(e, false);
      }
      return true;
    }
    for (const tool::handle<html::node>& m : child->children) {
      html::element* sub = html::as_element(m.ptr());
      if (!sub || sub->tag != html::TAG_MENU) continue;
      if (carries_sys_menu(v, sub) && search_menu_command(v, sub, command, depth + 1)) return true;
      break;
    }
  }
  return false;
}

}  // namespace

void window::set_menu_bar_element(html::element* el) { menu_bar_element_ = el; }

tool::handle<html::element> window::menu_bar_element() const { return menu_bar_element_.lock(); }

bool window::menu_bar_command(WPARAM wparam, LPARAM) {
  tool::handle<html::element> bar(menu_bar_element_.lock());
  if (!bar || HIWORD(wparam) != 0) return false;
  html::view* v = bar->get_view();
  if (!v || !carries_sys_menu(v, bar.ptr())) return false;
  return search_menu_command(v, bar.ptr(), LOWORD(wparam), 0);
}

bool window::set_frame_effect(int type, int in_force) {
  if (!hwnd_ || !dwm_extend_frame.bind()) return false;
  switch (type) {
    case 4: {
      MARGINS m{1, 1, 1, 1};
      dwm_extend_frame(hwnd_, &m);
      return true;
    }
    case 2: {
      if (!in_force) return true;
      MARGINS m{0, 0, 0, 0};
      return SUCCEEDED(dwm_extend_frame(hwnd_, &m));
    }
    case 3: {
      DWORD policy = DWMNCRP_ENABLED;
      if (dwm_set_attribute.bind()) dwm_set_attribute(hwnd_, DWMWA_NCRENDERING_POLICY, &policy, sizeof policy);
      MARGINS m{1, 0, 0, 0};
      return SUCCEEDED(dwm_extend_frame(hwnd_, &m));
    }
    default: return true;
  }
}

}  // namespace mswin
