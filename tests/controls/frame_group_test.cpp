// Hyperlinks: activation by Space, Enter and keypad Enter on release, by a mouse press released over
// the link, by the "click" call and by the access key, each announced with event 128 and its origin
// as the reason. The navigation history: Alt+arrows post its steps; detaching it leaves it empty.
#include "controls_fixture.h"
#include "controls/history.h"
#include "controls/style_bag_hyperlink.h"
#include "dom/layout_data.h"

namespace controls_test {
namespace {

using strings = std::vector<std::string>;
// The element's pressed state, the mouse event codes and the access-key activation code.
constexpr html::element_state link_pressed_state = html::element_state(1) << 26;
enum link_mouse_code : uint32_t { link_mouse_move = 2, link_mouse_up = 3, link_mouse_down = 4 };
constexpr uint32_t link_access_key = 146;

class FrameGroup : public ControlsTest {
 protected:
  html::element* link() {
    html::element* a = make(html::TAG_A, "hyperlink", {{"id", u"a"}, {"href", u"next.htm"}});
    a->layout = new html::layout_data();
    a->set_box_size({50, 20});
    return a;
  }
  bool mouse_at(html::element* el, uint32_t code, uint32_t buttons, gool::point at) {
    tool::handle<html::event_mouse> m(new html::event_mouse(el, at, buttons, 0));
    m->code = code;
    m->pos_view = at;
    bool handled = false;
    for (tool::handle<html::ctl> c(el->behaviors); c; c = c->next) handled |= c->on_mouse(v, el, m);
    return handled;
  }
};

TEST_F(FrameGroup, HyperlinkKeysActivateOnRelease) {
  html::element* a = link();
  struct press {
    uint32_t down, up, modifiers;
    strings posted;
  } presses[] = {
      {32, 32, 0, {"128/1 a"}},
      {257, 257, 0, {"128/1 a"}},
      {335, 335, 0, {"128/1 a"}},
      {257, 257, 0x20, {"128/1 a"}},  // the extended-key flag is no modifier
      {257, 257, 2, {}},              // Shift+Enter
      {32, 257, 0, {}},               // released another key
      {65, 65, 0, {}},
  };
  for (const press& p : presses) {
    key(a, 0, p.down, p.modifiers);
    key(a, 1, p.up, p.modifiers);
    EXPECT_EQ(v->take(), p.posted) << p.down << " " << p.up << " " << p.modifiers;
    // A press released by another key stays pressed; the next row starts afresh.
    EXPECT_EQ(has(a, link_pressed_state), p.posted.empty() && p.down != p.up) << p.down;
    a->state &= ~link_pressed_state;
  }
}

TEST_F(FrameGroup, HyperlinkMouseActivatesWhenReleasedOverTheLink) {
  html::element* a = link();
  gool::rect box = a->border_box(v, 4);
  gool::point in{box.left + 5, box.top + 5}, out{box.right + 40, box.top + 5};
  struct stroke {
    std::vector<gool::point> moves;
    strings posted;
  } strokes[] = {
      {{}, {"128/0 a"}},
      {{out}, {}},
      {{out, in}, {"128/0 a"}},
  };
  for (const stroke& s : strokes) {
    a->state |= html::state_bits::HOVER;
    mouse_at(a, link_mouse_down, 1, in);
    a->state |= link_pressed_state;  // the view's default handling of the press
    for (gool::point p : s.moves) mouse_at(a, link_mouse_move, 1, p);
    mouse_at(a, link_mouse_up, 1, s.moves.empty() ? in : s.moves.back());
    EXPECT_EQ(v->take(), s.posted) << s.moves.size();
  }
  html::call_record click(0);
  EXPECT_TRUE(a->dispatch_to_behaviors(v, click));
  tool::handle<html::event_behavior> access(new html::event_behavior(a, a, link_access_key, 0));
  for (tool::handle<html::ctl> c(a->behaviors); c; c = c->next) c->on_event(v, a, access);
  EXPECT_EQ(v->take(), (strings{"128/0 a", "128/2 a"}));
}

TEST_F(FrameGroup, HistoryKeysAndDetach) {
  html::element* h = make(html::TAG_DIV, "history", {{"id", u"h"}});
  struct press {
    uint32_t key, modifiers;
    strings posted;
  } presses[] = {
      {263, 4, {"155/0 h"}},
      {262, 4 | 0x20, {"156/0 h"}},
      {263, 4 | 1, {}},
      {263, 0, {}},
  };
  for (const press& p : presses) {
    key(h, 0, p.key, p.modifiers);
    EXPECT_EQ(v->take(), p.posted) << p.key << " " << p.modifiers;
  }
  auto* c = static_cast<html::behavior::history_ctl*>(h->find_behavior(tool::chars("history")));
  ASSERT_NE(c, nullptr);
  tool::handle<html::ctl> held(c);
  tool::handle<html::document> kept(new html::document(tool::chars("file:///app/a.htm"), html::TAG_HTML));
  c->entries.push(html::behavior::history_entry{h, kept});
  c->entries.push(html::behavior::history_entry{h, kept});
  c->position = 2;
  h->detach_all_behaviors(v);
  EXPECT_TRUE(c->entries.is_empty());
  EXPECT_EQ(c->length(), 0);
  EXPECT_EQ(c->forward_length(), 0) << "an emptied history has nothing ahead or behind";
}

}  // namespace
}  // namespace controls_test
