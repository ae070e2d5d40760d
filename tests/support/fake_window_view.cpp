#include "support/fake_window_view.h"

#include <algorithm>

#include "graphics/graphics.h"

namespace test {

void fake_window_view::note(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  calls_.push_back(line);
}

std::vector<std::string> fake_window_view::take() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  out.swap(calls_);
  return out;
}

bool fake_window_view::saw(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
}

void fake_window_view::set_window(html::iwindow* w) {
  window = w;
  note(w ? "window" : "no window");
}

bool fake_window_view::process_mouse_input(int kind, uint32_t buttons, uint32_t flags, gool::point at) {
  note("mouse " + std::to_string(kind) + " " + std::to_string(buttons) + " " + std::to_string(flags) + " " +
       std::to_string(at.x) + "," + std::to_string(at.y));
  return handle_input;
}

bool fake_window_view::process_key_input(int kind, int key_code, uint32_t flags, const int32_t* vk) {
  note("key " + std::to_string(kind) + " " + std::to_string(key_code) + " " + std::to_string(flags) + " " +
       std::to_string(vk ? *vk : 0));
  return handle_input;
}

bool fake_window_view::on_context_menu(gool::point at) {
  note("context menu " + std::to_string(at.x) + "," + std::to_string(at.y));
  return false;
}

void fake_window_view::clear_capture_element() { note("capture cleared"); }
void fake_window_view::on_size(int w, int h) {
  size = gool::size{w, h};
  note("size " + std::to_string(w) + "x" + std::to_string(h));
}

void fake_window_view::draw(gool::graphics* surface, const gool::rect&) {
  ++draws;
  int half = size.x / 2;
  surface->fill_rect_color(gool::argb::from_value(left), gool::rect(0, 0, half, size.y));
  surface->fill_rect_color(gool::argb::from_value(right), gool::rect(half, 0, size.x, size.y));
  if (on_draw) on_draw(surface);
}

bool fake_window_view::draw_popup_element(gool::graphics* surface, html::element*) {
  note("popup element");
  if (popup_box.x <= 0 || popup_box.y <= 0) return false;
  surface->fill_rect_color(gool::argb::from_value(popup_color), gool::rect(0, 0, popup_box.x, popup_box.y));
  return true;
}

bool fake_window_view::on_ime_text(int kind, const std::u16string& text, int range_start, int range_end,
                                   int caret_at) {
  std::string t;
  for (char16_t c : text) t += c < 0x80 ? char(c) : '?';
  note("ime " + std::to_string(kind) + " '" + t + "' " + std::to_string(range_start) + ".." +
       std::to_string(range_end) + " " + (caret_at == int(0x80000000) ? "-" : std::to_string(caret_at)));
  return handle_input;
}

void fake_window_view::set_input_language(const std::u16string& name) {
  note("language " + std::string(name.begin(), name.end()));
}

void fake_window_view::enable_window(bool enabled) { note(enabled ? "enabled" : "disabled"); }

bool fake_window_view::on_scroll(bool vertical, int code, int position) {
  note(std::string("scroll ") + (vertical ? "v " : "h ") + std::to_string(code) + " " +
       std::to_string(position));
  return handle_input;
}

bool fake_window_view::caret_rect(gool::rect& out) {
  if (caret.empty()) return false;
  out = caret;
  return true;
}

void fake_window_view::surface_lost() { note("surface lost"); }
void fake_window_view::report_graphics_failure() { note("graphics failure"); }

bool fake_window_view::on_timer(uintptr_t id) {
  note("timer " + std::to_string(id));
  return id >= 1000;
}

bool fake_window_view::call_in_view_scope() {
  std::lock_guard<std::mutex> g(lock_);
  ++work_runs;
  if (pending > 0) --pending;
  return pending == 0;
}

int fake_window_view::pending_work() {
  std::lock_guard<std::mutex> g(lock_);
  return pending;
}

void fake_window_view::on_animation_tick() { note("tick"); }

bool fake_window_view::request_close(bool by_engine) {
  note(std::string("close ") + (by_engine ? "engine" : "user"));
  return !cancel_close;
}

void fake_window_view::on_window_focus(bool gained) { note(gained ? "focus gained" : "focus lost"); }
void fake_window_view::set_window_active(bool active) { note(active ? "active" : "inactive"); }
void fake_window_view::on_environment_change() { note("environment"); }
void fake_window_view::reset_resolution() { note("reset resolution"); }
void fake_window_view::set_resolution(gool::size dpi) {
  note("resolution " + std::to_string(dpi.x) + "x" + std::to_string(dpi.y));
}
void fake_window_view::set_moving_or_sizing(bool on) { note(on ? "moving" : "not moving"); }

bool fake_window_view::raise_window_event(const char16_t* name, bool post, int reason) {
  std::string n;
  for (const char16_t* p = name; *p; ++p) n += char(*p);
  note(std::string(post ? "post " : "send ") + n + (reason ? " " + std::to_string(reason) : ""));
  return true;
}

}  // namespace test
