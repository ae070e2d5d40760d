// Events travel root first while sinking and target first while bubbling, past the view's own
// handler and its view-level controls; records name themselves from the event-name table and
// subscriptions decide which events they receive.
#include <string>
#include <vector>

#include "view/event_dispatch.h"
#include "view/key_names.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// Casts each UTF-16 unit to a char, which is enough for the ASCII names compared here.
std::string narrow(const tool::ustring& s) {
  std::string r;
  for (char16_t c : s()) r += char(c);
  return r;
}

// Logs "who:full name[!]" for every behavior event it sees ("!" when it was handled already).
struct event_log {
  std::vector<std::string> lines;
  // Reads the handled mark as the event arrives, before the receiver has answered. The control
  // that takes an event therefore logs it without "!", and the mark first shows at the next
  // receiver.
  void note(const std::string& who, html::event* e) {
    lines.push_back(who + ":" + narrow(e->full_name()) + (e->is_handled() ? "!" : ""));
  }
};

class logging_ctl : public html::ctl {
 public:
  logging_ctl(event_log& log, std::string who, bool takes_bubbling)
      : log_(log), who_(who), takes_(takes_bubbling) {}
  // Takes the event only while it bubbles. Taking it while sinking would mark it handled before it
  // reached the target.
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    log_.note(who_, e);
    return takes_ && !e->is_sinking();
  }
  // Adds the x position the control was given, as in "a@5:mousedown".
  bool on_mouse(html::view*, html::element*, html::event_mouse* e) override {
    log_.note(who_ + "@" + std::to_string(e->pos.x), e);
    return false;
  }

 private:
  event_log& log_;
  std::string who_;
  bool takes_;
};

// A view whose own handler logs too.
class logging_view : public html::host_view {
 public:
  explicit logging_view(event_log& log) : log_(log) {}
  // Covers behavior events only, so mouse events leave no "view" line in the log.
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    log_.note("view", e);
    return false;
  }

 private:
  event_log& log_;
};

class DispatchTest : public ViewTest {
 protected:
  // The view made by the base fixture gives up the window before the logging view gets it, and the
  // document is loaded last so that it belongs to the new view. Only b's control takes events;
  // "chain" hangs on the view itself.
  void SetUp() override {
    ViewTest::SetUp();
    view->window()->set_window(nullptr);
    view->attach(0);
    view = new logging_view(log);
    view->window()->set_window(&window);
    load("<html><body><div id=a><div id=b><p id=c>x</p></div></div></body></html>");
    view->attach_ctl(new logging_ctl(log, "chain", false));
    for (const char* id : {"a", "b", "c"})
      by_id(id)->behaviors = new logging_ctl(log, id, std::string(id) == "b");
  }
  // The controls come off while by_id can still find their elements, before the base fixture tears
  // down.
  void TearDown() override {
    for (const char* id : {"a", "b", "c"}) by_id(id)->behaviors = nullptr;
    ViewTest::TearDown();
  }
  // CUSTOM events carry their name in the record: this one reads "mine.a", or "~mine.a" while it
  // sinks.
  tool::handle<html::event_behavior> custom(html::element* target) {
    tool::handle<html::event_behavior> e(new html::event_behavior(target, target, html::CUSTOM, 0));
    e->name = tool::ustring(u"mine");
    e->ns = tool::ustring(u"a");
    return e;
  }
  event_log log;
};

TEST_F(DispatchTest, BehaviorEventSinksFromTheRootAndBubblesFromTheTarget) {
  tool::handle<html::event_behavior> e = custom(by_id("c"));
  // Being taken by b does not end the trip: a, chain and view still hear the event, marked as
  // handled, and the result is true because someone took it.
  EXPECT_TRUE(view->send_event(e.ptr()));
  // The document and body carry no controls; b takes the event while it bubbles.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"view:~mine.a", "chain:~mine.a", "a:~mine.a", "b:~mine.a", "c:~mine.a",
                                      "c:mine.a", "b:mine.a", "a:mine.a!", "chain:mine.a!", "view:mine.a!"}));
}

TEST_F(DispatchTest, NonBubblingEventsReachOnlyTheirTargetAmongElements) {
  tool::handle<html::event_behavior> e(new html::event_behavior(by_id("c"), by_id("c"), html::CUSTOM, 0));
  e->name = tool::ustring(u"quiet");
  // Overrides the record's own flag; the same kind of event bubbles by default, as the test before
  // shows.
  e->set_bubbles(0);
  EXPECT_FALSE(view->send_event(e.ptr()));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"c:quiet"}));  // sent straight to the target
  log.lines.clear();
  html::delivery_context ctx{view.ptr(), nullptr};
  // The full dispatch still makes both passes past the view and its chain, but leaves out a and b.
  // send_event above skipped those passes and went to c alone.
  EXPECT_FALSE(html::dispatch_behavior_event(ctx, by_id("c"), e.ptr(), false));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"view:~quiet", "chain:~quiet", "c:~quiet", "c:quiet",
                                                 "chain:quiet", "view:quiet"}));
}

TEST_F(DispatchTest, DisabledElementsPassMouseEventsToTheirEnabledAncestor) {
  // Set directly on the word, so no notification gets into the log.
  by_id("b")->state |= html::state_bits::DISABLED;
  html::event_mouse m(by_id("c"), {5, 7}, 1, 0);
  m.code = 4;
  // Neither c nor b logs a line, though c itself is not disabled: one disabled ancestor is enough
  // to move the start of the walk up to a.
  html::dispatch_mouse_event(view.ptr(), by_id("c"), &m);
  // c sits inside the disabled b: the walk starts at a.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"chain@5:~mousedown", "a@5:~mousedown", "a@5:mousedown",
                                                 "chain@5:mousedown"}));
  EXPECT_EQ(html::find_enabled(by_id("c")), by_id("a"));
  by_id("b")->state &= ~html::state_bits::DISABLED;
}

TEST_F(DispatchTest, EventsRootTakesEventsAimedOutsideIt) {
  // With c as the root, a lies outside it, so the event meant for a is delivered to c instead. The
  // view's own handler still comes first.
  view->set_events_root(by_id("c"));
  tool::handle<html::event_behavior> e = custom(by_id("a"));
  html::send_behavior_event(view.ptr(), by_id("a"), e.ptr(), false);
  EXPECT_EQ(log.lines.front(), "view:~mine.a");
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "c:mine.a"), log.lines.end());
  view->set_events_root(nullptr);
}

TEST(EventRecords, NamesFlagsAndCopies) {
  // The phase is a bit in the code, and it is what puts the "~" before the name.
  html::event_behavior custom(nullptr, nullptr, html::CUSTOM | html::SINKING, 0);
  custom.name = tool::ustring(u"mine");
  custom.ns = tool::ustring(u"a");
  EXPECT_EQ(narrow(custom.full_name()), "~mine.a");

  struct row {
    uint32_t code;
    // One code can stand for several names, told apart by the reason: 160 with 1 is
    // "animationstart", with -1 "animationend", and with 7 it has no name.
    int32_t reason;
    const char* name;
  } behaviors[] = {{160, 1, "animationstart"}, {160, -1, "animationend"}, {160, 7, ""},
                   {193, 0, "closerequest"},   {22, 0, "click"},          {5, 0, "input"}};
  for (const row& r : behaviors) {
    html::event_behavior e(nullptr, nullptr, r.code, r.reason);
    EXPECT_EQ(narrow(e.type_name()), r.name) << r.code << "/" << r.reason;
  }

  struct mouse_row {
    // For buttons, button() gives the position of the set bit counted from one: 0x4 gives 3, 1
    // gives 1, and 0 gives 0. For the wheel the same word holds the turn as a signed 16-bit number
    // in steps of 120: 0xFF88 is -120, which makes -1.0.
    uint32_t type, buttons, button;
    float wheel;
    const char* name;
  } mice[] = {{4, 0x4, 3, 0, "mousedown"},
              {4, 0, 0, 0, "mousedown"},
              {6, 120, 0x80000000u, 1.0f, "wheel"},
              {6, 0xFF88, 0x80000000u, -1.0f, "wheel"},
              {5, 1, 1, 0, "dblclick"}};
  for (const mouse_row& r : mice) {
    html::event_mouse m(nullptr, {0, 0}, r.buttons, 0);
    m.code = r.type;
    EXPECT_EQ(m.button(), r.button) << r.type;
    if (r.type == 6) EXPECT_FLOAT_EQ(m.wheel_delta(), r.wheel);
    EXPECT_EQ(narrow(m.type_name()), r.name);
  }

  // DOCUMENT_LOAD does not bubble unless told to, so the flag can be overridden in both
  // directions.
  html::event_behavior load(nullptr, nullptr, html::DOCUMENT_LOAD, 0);
  EXPECT_FALSE(load.bubbles());
  load.set_bubbles(1);
  EXPECT_TRUE(load.bubbles());
  html::event_scroll scroll(nullptr, 6);
  EXPECT_FALSE(scroll.bubbles());

  html::event_key key(nullptr, 0);
  key.platform_key = 65;
  key.key = 65;
  // A copy keeps the key code but not the platform's own: that one reads -1 afterwards although
  // the original had 65.
  tool::handle<html::event> copy = key.clone();
  EXPECT_EQ(copy->platform_key_code(), -1);
  EXPECT_EQ(copy->key_code(), 65u);

  html::event_exchange x(nullptr, 3, 0, nullptr, {1, 2}, nullptr);
  // A result of false also prevents the default by setting PREVENTED in the code, and the value
  // itself can still be read back.
  x.set_result(tool::value(false));
  EXPECT_TRUE(x.code & html::PREVENTED);
  EXPECT_EQ(x.result(), tool::value(false));

  html::event_command cmd(nullptr, 1, tool::ustring(u"paste"));
  EXPECT_EQ(narrow(cmd.type_name()), "exec:paste");
}

TEST(Subscriptions, AcceptEventsByNameNamespaceAndPhase) {
  struct row {
    const char* name;
    // Picks the class of the record: 0x8000 a command, 0x1 a mouse event, anything else a behavior
    // event.
    uint32_t group;
    uint32_t code;  // with SINKING when the event sinks
    const char16_t* ns;
    const char16_t* custom;
    bool accepts;
  } rows[] = {
      {"input", 0x100, 5, u"", u"", false},
      {"input", 0x100, 4, u"", u"", true},
      {"input", 0x100, 32, u"", u"", true},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"a", u"", true},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"b", u"", true},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"a.b", u"", true},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"", u"", true},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"c", u"", false},
      {"~click.a.b", 0x100, 22 | html::SINKING, u"a.c", u"", false},
      {"~click.a.b", 0x100, 22, u"a", u"", false},
      {"~click.a.b", 0x1, 255 | html::SINKING, u"", u"", true},
      {"~click.a.b", 0x100, 11 | html::SINKING, u"", u"", true},
      {"CLICK", 0x100, 128, u"", u"", true},
      {"change", 0x100, 23, u"", u"", true},
      {"mine", 0x100, 240, u"", u"mine", true},
      {"mine", 0x100, 240, u"", u"Mine", false},
      {"EXEC:paste", 0x100, 240, u"", u"EXEC:paste", true},
      {"exec:paste", 0x8000, 1, u"", u"", true},
      {"check:paste", 0x8000, 0, u"", u"", true},
      {"exec:paste", 0x8000, 0, u"", u"", false},
  };
  // One name may cover several codes: "click" accepts 22, 11 and 128. Each namespace of the event
  // must be among the subscription's, so "a.b" passes "~click.a.b", "a.c" fails, and an event
  // without one passes. Table names ignore case, as "CLICK" shows, while custom names do not:
  // "mine" refuses "Mine".
  for (const row& r : rows) {
    tool::handle<html::subscription> s(new html::subscription());
    std::u16string name(r.name, r.name + strlen(r.name));
    s->parse(tool::wchars(name.data(), name.size()));
    tool::handle<html::event> e;
    if (r.group == 0x8000)
      e = new html::event_command(nullptr, r.code, tool::ustring(u"paste"));
    else if (r.group == 0x1)
      e = new html::event_mouse(nullptr, {0, 0}, 0, 0);
    else
      e = new html::event_behavior(nullptr, nullptr, 0, 0);
    // Replaces the code given at construction, which brings in the SINKING bit: "~click.a.b"
    // refuses the same click when it bubbles.
    e->code = r.code;
    e->ns = tool::ustring(r.ns);
    // Only behavior events have a name of their own; for the other classes the cast gives null.
    if (auto* b = tool::type_cast<html::event_behavior>(e.ptr())) b->name = tool::ustring(r.custom);
    EXPECT_EQ(s->accepts(e.ptr()), r.accepts)
        << r.name << " " << r.group << "/" << r.code << " ns " << narrow(r.ns);
  }
  // Handled events reach no subscription.
  tool::handle<html::subscription> s(new html::subscription());
  s->parse(tool::wchars(u"change"));
  // The table above accepts code 23 for "change", so the HANDLED bit alone causes the refusal.
  html::event_behavior change(nullptr, nullptr, 23 | html::HANDLED, 0);
  EXPECT_FALSE(s->accepts(&change));
}

TEST(Subscriptions, RemovalPatternsAndNamedEvents) {
  struct row {
    const char* stored;
    const char* pattern;
    bool removed;
  } rows[] = {
      {"~click.a", "click", true},  {"click", "click", true}, {"click.a.b", ".a", true},
      {"keydown.a", ".a.b", false}, {"keydown", ".a", false}, {"input", "input", true},
      {"mine", "other", false},     {"mine", "mine", true},   {"exec:copy", "exec:paste", false},
  };
  auto parsed = [](const char* n) {
    tool::handle<html::subscription> s(new html::subscription());
    std::u16string w(n, n + strlen(n));
    s->parse(tool::wchars(w.data(), w.size()));
    return s;
  };
  // Whatever the pattern names must be in the stored subscription, and what it leaves out matches
  // freely: ".a" removes "click.a.b", while ".a.b" leaves "keydown.a". The phase is not compared,
  // so "click" removes "~click.a".
  for (const row& r : rows)
    EXPECT_EQ(parsed(r.stored)->equals_pattern(*parsed(r.pattern)), r.removed)
        << r.stored << " by " << r.pattern;

  EXPECT_EQ(html::event_behavior(tool::wchars(u"close")).type(), 194u);
  EXPECT_EQ(html::event_behavior(tool::wchars(u"ready")).type(), 195u);
  // A name missing from the table becomes a CUSTOM event that keeps name and namespace. The "~" is
  // not kept: the record does not sink until it is dispatched.
  html::event_behavior custom(tool::wchars(u"~thing.ns"));
  EXPECT_EQ(custom.type(), uint32_t(html::CUSTOM));
  EXPECT_EQ(narrow(custom.full_name()), "thing.ns");
}

// Key codes and the names scripts know keys by, both ways; names compare without letter case.
TEST(KeyNames, CodesAndNamesBothWays) {
  struct row {
    uint32_t code;
    const char* name;
  } rows[] = {{32, "Space"},      {48, "Digit0"},         {90, "KeyZ"},      {96, "Backquote"},
              {261, "Delete"},    {269, "End"},           {284, "Pause"},    {290, "F1"},
              {314, "F25"},       {320, "Numpad0"},       {329, "Numpad9"},  {335, "NumpadEnter"},
              {340, "ShiftLeft"}, {347, "MetaRight"}};
  for (const row& r : rows) {
    EXPECT_EQ(std::string(html::key_name_of(r.code).c_str()), r.name) << r.code;
    EXPECT_EQ(html::key_code_of(tool::chars(r.name, strlen(r.name))), int32_t(r.code)) << r.name;
  }
  // Codes in the gaps: 33, 270, 315 and 348 each come right after a named code, so a range
  // reaching one too far would show here.
  for (uint32_t code : {0u, 33u, 270u, 315u, 348u}) EXPECT_EQ(html::key_name_of(code).length(), 0) << code;
  struct lookup {
    const char* name;
    int32_t code;
  } lookups[] = {{"keya", 65}, {"NUMPADADD", 334}, {"f10", 299}, {"Key", -1}, {"F26", -1}, {"", -1}, {"Digit10", -1}};
  // F10 is 290 + 9 = 299. A known start is not enough: "Key" lacks its letter, "F26" is past the
  // last function key and "Digit10" has one digit too many, so all give -1.
  for (const lookup& l : lookups) EXPECT_EQ(html::key_code_of(tool::chars(l.name, strlen(l.name))), l.code) << l.name;
}

}  // namespace
}  // namespace view_test
