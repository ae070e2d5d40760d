// Gestures injected as the system delivers them (a notification where the gesture begins, then a
// message per step) into a window made through the host table, and calls by name that the view
// answers itself when the element's controls do not.
#include <string>
#include <vector>

#include "host_document.h"
#include "platform/windows/window.h"
#include "sys/user/gesture.h"
#include "sys/user/headless.h"
#include "sys/user/win_event.h"
#include "view/event_dispatch.h"

namespace test_api {
namespace {

// Records the gesture events an element sees; takes requests by asking for pans (flag 4), and
// can consume part of a step's horizontal movement.
class gesture_ctl : public html::ctl {
 public:
  gesture_ctl(std::vector<std::string>& log, std::string who) : log_(log), who_(std::move(who)) {}
  bool on_gesture(html::view*, html::element*, html::event_gesture* e) override {
    if (e->code & html::SINKING) return false;
    log_.push_back(who_ + ":" + std::to_string(e->code & html::EVENT_TYPE_MASK));
    last = {e->delta_x, e->delta_y, e->delta_value, e->pos_view};
    if ((e->code & html::EVENT_TYPE_MASK) == 0) {
      e->flags |= 4;
      return true;
    }
    if (eat_x) e->delta_x = 0;
    return takes_steps;
  }
  bool on_script_call(html::view*, html::element*, const tool::string& name, unsigned, const tool::value*,
                      tool::value& result) override {
    if (name() != tool::chars("_applied_style_rules_")) return false;
    result = tool::value(tool::ustring(u"mine"));
    return true;
  }
  struct step_seen {
    int32_t delta_x = 0, delta_y = 0;
    double delta_value = 0;
    gool::point pos_view;
  } last;
  bool takes_steps = true;
  bool eat_x = false;

 private:
  std::vector<std::string>& log_;
  std::string who_;
};

class Gestures : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body style='margin:0'><div id=pad style='width:200px;height:200px'>"
         "<p id=inner style='margin:0;width:50px;height:50px'>x</p></div>"
         "<div id=other style='width:200px;height:100px'></div></body></html>");
    fit_to_window();
    ctl = new gesture_ctl(log, "pad");
    by_id(u"pad")->behaviors = ctl.ptr();
    // Where the window's messages take view point (0, 0) from.
    POINT origin{0, 0};
    mswin::view_to_screen_point(w, origin, mswin::window::from_hwnd(w)->frame_type() == 0);
    at = {origin.x, origin.y};
  }
  void TearDown() override {
    if (html::element* pad = by_id(u"pad")) pad->behaviors = nullptr;
    HostDocument::TearDown();
  }
  // A step at a point of the view; the result of the window message.
  LRESULT step(DWORD id, DWORD flags, int x, int y, ULONGLONG value) {
    return sys::headless::gesture(w, id, flags, at.x + x, at.y + y, value);
  }
  std::vector<std::string> log;
  tool::handle<gesture_ctl> ctl;
  gool::point at;
};

TEST_F(Gestures, RequestPicksTheTargetAndStepsCarryDeltas) {
  // Before any request there is no target: steps are not taken.
  EXPECT_FALSE(v->gesture(GID_PAN, GF_BEGIN, {10, 10}, 0));

  uint32_t wanted = 0;
  EXPECT_TRUE(v->gesture_request({20, 20}, wanted));
  EXPECT_EQ(wanted, 4u);
  EXPECT_EQ(v->gesture_target(), by_id(u"inner"));
  sys::headless::gesture_notify(w, at.x + 20, at.y + 20);
  EXPECT_EQ(v->gesture_target(), by_id(u"inner"));

  struct row {
    DWORD id, flags;
    int x, y;
    ULONGLONG value;
    int32_t dx, dy;
    double dvalue;
  };
  const row rows[] = {
      {GID_PAN, GF_BEGIN, 100, 100, 7, 0, 0, 0.0},  // the first step reports nothing moved
      {GID_PAN, 0, 90, 120, 9, 10, -20, 2.0},      // previous minus current; the value's difference
      {GID_ZOOM, GF_BEGIN, 90, 120, 2, 0, 0, 0.0},
      {GID_ZOOM, 0, 90, 120, 3, 0, 0, 1.5},  // zooming reports the ratio
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + "@" + std::to_string(r.x) + "," + std::to_string(r.y));
    step(r.id, r.flags, r.x, r.y, r.value);
    EXPECT_EQ(ctl->last.delta_x, r.dx);
    EXPECT_EQ(ctl->last.delta_y, r.dy);
    EXPECT_DOUBLE_EQ(ctl->last.delta_value, r.dvalue);
    EXPECT_EQ(ctl->last.pos_view, gool::point(r.x, r.y));
  }
  // A handler that consumes part of the movement took the step though it did not handle it.
  ctl->takes_steps = false;
  ctl->eat_x = true;
  EXPECT_TRUE(v->gesture(GID_PAN, 0, {80, 120}, 0));
  ctl->eat_x = false;
  // A target that went away ends the gesture.
  tool::handle<html::element> inner = by_id(u"inner");
  inner->detach(0, v.ptr());
  EXPECT_FALSE(v->gesture(GID_PAN, 0, {60, 120}, 0));
}

TEST_F(Gestures, EventsRootTakesGesturesAimedOutsideIt) {
  v->set_events_root(by_id(u"pad"));
  uint32_t wanted = 0;
  EXPECT_TRUE(v->gesture_request({20, 250}, wanted));  // over "other", outside the root
  EXPECT_EQ(log.back(), "pad:0");
}

TEST_F(Gestures, NamedRequests) {
  html::element* pad = by_id(u"pad");
  html::element* other = by_id(u"other");
  tool::value result;
  // The element's controls answer first, even for the view's own names.
  EXPECT_TRUE(v->named_request(pad, "_applied_style_rules_", 0, nullptr, result));
  EXPECT_STREQ(tool::ustring_to_utf8(result.get_chars()).c_str(), "mine");
  result = tool::value();
  EXPECT_TRUE(v->named_request(other, "_applied_style_rules_", 0, nullptr, result));
  EXPECT_TRUE(result.is_array());
  result = tool::value();
  EXPECT_TRUE(v->named_request(other, "_used_style_properties_", 0, nullptr, result));
  EXPECT_FALSE(result.is_undefined());

  static std::vector<std::pair<DWORD, LONG>> raised;
  raised.clear();
  HWINEVENTHOOK hook = SetWinEventHook(
      0, 0xFFFFFFFF, nullptr,
      [](HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG, DWORD, DWORD) { raised.push_back({event, object}); }, 0,
      0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  struct row {
    const char* name;
    bool with_element;
    std::vector<tool::value> args;
    bool answered;
  };
  const row rows[] = {
      {"_notifyWinEvent", true, {tool::value(int32_t(EVENT_OBJECT_FOCUS))}, true},
      {"_notifyWinEvent", true, {tool::value(1.5)}, false},
      {"_notifyWinEvent", true, {tool::value(1), tool::value(2)}, false},
      {"_notifyWinEvent", true, {}, false},
      {"_notifyWinEvent", false, {tool::value(1)}, false},
      {"_applied_style_rules_", false, {}, false},
      {"_used_style_properties_", false, {}, false},
      {"noSuchMethod", true, {}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tool::value out(int32_t(-1));
    EXPECT_EQ(v->named_request(r.with_element ? other : nullptr, r.name, unsigned(r.args.size()),
                               r.args.empty() ? nullptr : r.args.data(), out),
              r.answered);
    if (!r.answered) EXPECT_EQ(out.get_int(), -1);
  }
  UnhookWinEvent(hook);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].first, EVENT_OBJECT_FOCUS);
  EXPECT_EQ(raised[0].second, other->uid);
}

}  // namespace
}  // namespace test_api
