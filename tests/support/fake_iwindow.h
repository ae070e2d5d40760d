// A fake native window for views: it records invalidated areas, repaint requests, wake-ups and the
// window timers the view starts and kills, and answers a settable client size. Thread-safe where
// a view calls it from other threads (wake-ups). It adds the media variables a test gives it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "view/iwindow.h"
#include "view/window_view.h"

namespace test {

class fake_iwindow : public html::iwindow {
 public:
  gool::point window_position() override { return {0, 0}; }
  gool::point client_origin() override { return origin; }
  gool::point cursor_position() override { return cursor; }
  gool::size client_size() override { return size; }
  gool::size window_size() override { return size; }
  void invalidate_area(const gool::rect& area) override {
    std::lock_guard<std::mutex> g(lock);
    invalidated.push_back(area);
  }
  void update_window() override { ++updates; }
  gool::rect monitor_area(const gool::rect&) override { return monitor; }
  bool is_shown() override { return shown; }
  void request_idle() override { ++wakes; }
  UINT_PTR set_timer(UINT_PTR id, UINT period_ms) override {
    std::lock_guard<std::mutex> g(lock);
    if (period_ms)
      timers[id] = period_ms;
    else
      timers.erase(id);
    return period_ms ? id : 0;
  }
  void fill_media_variables(html::media_variables& vars) override {
    ++media_fills;
    for (const auto& [name, v] : media) vars[tool::ustring(name.c_str())] = v;
  }
  void set_cursor(int32_t index) override { shown_cursor = index; }
  bool request_animation_tick() override {
    ++ticks_requested;
    return true;
  }
  bool can_start_animation() override { return !minimised; }
  // Popup windows: opened ones are listed with their rectangles; closing one tells the view as the
  // window's destruction does.
  struct popup_record {
    html::element* el;
    int kind;
    gool::rect screen;
  };
  bool open_popup(html::element* el, html::element*, int kind, const gool::rect& screen) override {
    if (!accept_popups) return false;
    popups.push_back({el, kind, screen});
    return true;
  }
  bool move_popup(html::element* el, const gool::rect& screen) override {
    for (popup_record& p : popups)
      if (p.el == el) {
        p.screen = screen;
        return true;
      }
    return false;
  }
  bool close_popup_window(html::element* el) override {
    for (size_t i = 0; i < popups.size(); ++i)
      if (popups[i].el == el) {
        popups.erase(popups.begin() + std::ptrdiff_t(i));
        closed_popups.push_back(el);
        if (view) view->on_popup_closed(el);
        return true;
      }
    return false;
  }
  gool::rect work_area(const gool::rect&) override { return work; }
  bool has_timer(UINT_PTR id) {
    std::lock_guard<std::mutex> g(lock);
    return timers.count(id) != 0;
  }

  std::mutex lock;
  std::vector<gool::rect> invalidated;
  std::map<UINT_PTR, UINT> timers;
  std::atomic<int> wakes{0};
  std::atomic<int> updates{0};
  int ticks_requested = 0;
  bool minimised = false;
  // What the window adds to the view's media variables.
  std::vector<std::pair<std::u16string, tool::value>> media;
  int media_fills = 0;
  gool::point origin{0, 0};
  gool::point cursor{0, 0};
  int32_t shown_cursor = -1;  // the last system cursor the view showed
  gool::size size{800, 600};
  gool::rect monitor{0, 0, 1920, 1080};
  bool shown = true;
  gool::rect work{0, 0, 1920, 1040};
  bool accept_popups = true;
  std::vector<popup_record> popups;
  std::vector<html::element*> closed_popups;
  html::window_view* view = nullptr;  // told when a popup closes
};

}  // namespace test
