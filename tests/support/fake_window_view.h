// A fake of the view that native windows drive (html::window_view): it records every call as a
// line of text, answers from settable fields, and counts posted work, so the platform's tests
// read what a window turned its messages into.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "view/window_view.h"

namespace test {

class fake_window_view : public html::window_view {
 public:
  void set_window(html::iwindow* w) override;
  bool process_mouse_input(int kind, uint32_t buttons, uint32_t flags, gool::point at) override;
  bool process_key_input(int kind, int key_code, uint32_t flags, const int32_t* virtual_key) override;
  bool on_context_menu(gool::point at) override;
  void clear_capture_element() override;
  void on_size(int width, int height) override;
  bool on_timer(uintptr_t id) override;
  bool call_in_view_scope() override;
  int pending_work() override;
  void on_animation_tick() override;
  bool request_close(bool by_engine) override;
  bool is_closing() override { return closing; }
  bool paint_suspended() override { return false; }
  void on_window_focus(bool gained) override;
  void set_window_active(bool active) override;
  void on_environment_change() override;
  void close_popups_down() override { ++popup_closes; }
  void reset_resolution() override;
  void set_resolution(gool::size dpi) override;
  void set_moving_or_sizing(bool on) override;
  bool raise_window_event(const char16_t* name, bool post, int reason) override;
  html::element* root() override { return root_element; }
  bool root_attribute_flag(const char16_t* name, bool def) override {
    auto it = root_flags.find(name);
    return it == root_flags.end() ? def : it->second;
  }
  // Fills the popup box with `popup_color` and notes "popup element"; false for an empty box.
  bool draw_popup_element(gool::graphics* surface, html::element* el) override;
  bool has_matching_element(const char16_t* selector) override {
    for (const std::u16string& s : matching)
      if (s == selector) return true;
    return false;
  }
  // Fills the client size last given to on_size: the left half in `left`, the rest in `right`
  // (so a new size shows), and runs `on_draw` when set.
  void draw(gool::graphics* surface, const gool::rect& area) override;
  void surface_lost() override;
  void report_graphics_failure() override;
  bool on_ime_text(int kind, const std::u16string& text, int range_start, int range_end, int caret) override;
  void set_input_language(const std::u16string& locale_name) override;
  void enable_window(bool enabled) override;
  bool on_scroll(bool vertical, int code, int position) override;
  bool caret_rect(gool::rect& out) override;
  html::element* capture_element() override { return captured; }
  bool owns_element(html::element* el) override { return el && el == owned; }
  bool current_cursor(int32_t& index) override {
    if (cursor < 0) return false;
    index = cursor;
    return true;
  }
  void set_window_frame(html::frame_host* host) override { frame = host; }
  int frame_hit_test(gool::point) override { return frame ? frame_code : 0; }

  // Every call so far, then forgets them.
  std::vector<std::string> take();
  // Whether a line is among the calls so far.
  bool saw(const std::string& line);

  html::iwindow* window = nullptr;
  bool handle_input = true;
  int32_t cursor = -1;  // the system cursor the view shows; -1 none
  bool closing = false;
  bool cancel_close = false;
  int pending = 0;                                 // posted work waiting; call_in_view_scope consumes one
  int work_runs = 0;                               // calls of call_in_view_scope
  uint32_t left = 0xFFFF0000, right = 0xFF0000FF;  // ARGB
  gool::size size{0, 0};
  int draws = 0;
  std::atomic<int> popup_closes{0};
  std::function<void(gool::graphics*)> on_draw;
  html::element* root_element = reinterpret_cast<html::element*>(0x1234);
  gool::size popup_box{0, 0};  // the box of the element a popup shows
  uint32_t popup_color = 0xFF00FF00;
  std::map<std::u16string, bool> root_flags;  // the root element's boolean attributes
  std::vector<std::u16string> matching;       // selectors some element matches
  gool::rect caret{0, 0, 0, 0};               // empty: no caret
  html::element* captured = nullptr;
  html::element* owned = nullptr;
  html::frame_host* frame = nullptr;  // while the engine draws the window's frame
  int frame_code = 2;                 // what the frame hit test answers

 private:
  void note(const std::string& line);
  std::mutex lock_;
  std::vector<std::string> calls_;
};

}  // namespace test
