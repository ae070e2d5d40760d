// Tooltips in a window made through the host table: resting the pointer shows the nearest
// element's tooltip as a popup with its role, from a request handler, "title", "tooltip" or
// "titleid"; leaving the owner closes it; nothing inside an open popup gets one.
#include <string>

#include "dom/attribute_names.h"
#include "host_document.h"
#include "platform/windows/popup.h"
#include "sys/user/headless.h"
#include "view/event_dispatch.h"

namespace test_api {
namespace {

// Answers "tooltiprequest" with a text, an element, or nothing at all.
class request_ctl : public html::ctl {
 public:
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->code != 159) return false;
    if (!text.empty()) e->data = tool::value(tool::utf8_to_ustring(text.c_str()));
    if (element) e->set_source(element);
    return true;
  }
  std::string text;
  html::element* element = nullptr;
};

class Tooltips : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body style='margin:0'>"
         "<div id=both title='the title' tooltip='the markup' style='height:20px'>a</div>"
         "<div id=markup tooltip='<b id=bold>bold</b>' style='height:20px'>b</div>"
         "<div id=named titleid=tip style='height:20px'>c</div>"
         "<div id=parent title='outer' style='height:40px'><span id=child>child</span></div>"
         "<div id=asked title='ignored' style='height:20px'>d</div>"
         "<div id=sibling style='height:20px'>e</div>"
         "<div id=anchor style='height:20px'>f</div>"
         "<popup id=tip>from the page</popup>"
         "<popup id=menu><div id=item title='in a popup' style='height:20px'>g</div></popup>"
         "</body></html>");
    fit_to_window();
  }
  // Rests the pointer at a point of the view: a move, then the idle notice.
  void rest_at(gool::point at) {
    v->window()->process_mouse_input(html::window_view::MOUSE_MOVE, 0, 0, at);
    v->process_mouse_input(html::host_view::MOUSE_IDLE, 0, 0, at);
  }
  gool::point centre_of(const char16_t* id) {
    gool::rect r = by_id(id)->border_box(v.ptr(), 4);
    return {r.left + 5, (r.top + r.bottom) / 2};
  }
  // "role:text" of the newest open popup, or "none".
  std::string shown() {
    for (int i = v->popups().length(); i-- > 0;)
      if (tool::handle<html::element> p = v->popups()[i].lock(); p && v->is_shown_popup(p.ptr()))
        return std::string(tool::ustring_to_utf8(p->attributes.find(html::ATTR_ROLE)()).c_str()) + ":" +
               tool::ustring_to_utf8(p->text_content()()).c_str();
    return "none";
  }
};

TEST_F(Tooltips, SourcesInOrder) {
  struct row {
    const char16_t* over;
    const char16_t* owner;
    const char* shown;
  };
  const row rows[] = {
      {u"both", u"both", "tooltip:the title"},  // "title" before "tooltip"
      {u"markup", u"markup", "tooltip:bold"},
      {u"named", u"named", "tooltip:from the page"},
      {u"child", u"parent", "tooltip:outer"},  // the walk goes up
      {u"sibling", nullptr, "none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.over)).c_str());
    v->close_tooltips();
    rest_at(centre_of(r.over));
    EXPECT_EQ(shown(), r.shown);
    EXPECT_EQ(v->tooltip_owner(), r.owner ? by_id(r.owner) : nullptr);
  }
  v->close_tooltips();
  rest_at(centre_of(u"markup"));
  html::element* tip = v->popups().last().lock().ptr();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->parent_ptr(), by_id(u"markup"));  // kept outside the tree, owned by the element
  EXPECT_NE(tip->find_by_id(tool::wchars(u"bold"), false, true), nullptr);
}

// Tooltips the engine makes are drawn as pale boxes with a thin border, not as bare text.
TEST_F(Tooltips, TooltipsHaveABoxOfTheirOwn) {
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  rest_at(centre_of(u"both"));
  html::element* tip = v->popups().last().lock().ptr();
  ASSERT_NE(tip, nullptr);
  html::style* s = html::as_style_record(tip->used_style_for(v.ptr()));
  ASSERT_NE(s, nullptr);
  auto prop = [&](int id) { return std::string(tool::to_string(html::get_style_property(*s, id)).c_str()); };
  EXPECT_EQ(prop(html::css_property::PROP_BACKGROUND_COLOR), "rgb(255,255,225)");
  EXPECT_EQ(prop(html::css_property::PROP_BORDER_TOP_WIDTH), "1px");
  EXPECT_EQ(prop(html::css_property::PROP_PADDING_LEFT), "5px");

  // Its window shows the whole box: the border on every side, the pale inside.
  HWND popup = nullptr;
  EnumWindows(
      [](HWND h, LPARAM param) -> BOOL {
        char16_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string(name) != mswin::POPUP_WINDOW_CLASS && std::u16string(name) != mswin::POPUP_TRANSPARENT_CLASS)
          return TRUE;
        *reinterpret_cast<HWND*>(param) = h;
        return FALSE;
      },
      LPARAM(&popup));
  ASSERT_NE(popup, nullptr);
  UpdateWindow(popup);
  pump();
  int pw = 0, ph = 0;
  std::vector<uint32_t> px = sys::headless::window_pixels(popup, &pw, &ph);
  ASSERT_GT(pw, 12);
  ASSERT_GT(ph, 6);
  ASSERT_EQ(px.size(), size_t(pw) * size_t(ph));
  auto at = [&](int x, int y) { return px[size_t(y) * size_t(pw) + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(0, ph / 2), 0x767676u) << "left border";
  EXPECT_EQ(at(pw - 1, ph / 2), 0x767676u) << "right border";
  EXPECT_EQ(at(pw / 2, 0), 0x767676u) << "top border";
  EXPECT_EQ(at(pw / 2, ph - 1), 0x767676u) << "bottom border";
  EXPECT_EQ(at(2, 2), 0xFFFFE1u) << "padding";
}

TEST_F(Tooltips, RequestHandlersAnswerFirst) {
  tool::handle<request_ctl> c(new request_ctl());
  by_id(u"asked")->behaviors = c.ptr();
  c->text = "from the handler";
  rest_at(centre_of(u"asked"));
  EXPECT_EQ(shown(), "tooltip:from the handler");
  v->close_tooltips();
  c->text.clear();
  c->element = by_id(u"tip");
  rest_at(centre_of(u"asked"));
  EXPECT_EQ(shown(), "tooltip:from the page");
  v->close_tooltips();
  // Answered with nothing: no tooltip, and the title is not used either.
  c->element = nullptr;
  rest_at(centre_of(u"asked"));
  EXPECT_EQ(shown(), "none");
  by_id(u"asked")->behaviors = nullptr;
}

TEST_F(Tooltips, LeavingTheOwnerClosesIt) {
  rest_at(centre_of(u"child"));
  ASSERT_EQ(v->tooltip_owner(), by_id(u"parent"));
  // To a sibling closes it.
  v->window()->process_mouse_input(html::window_view::MOUSE_MOVE, 0, 0, centre_of(u"sibling"));
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(v->tooltip_owner(), nullptr);
  // A new rest shows a new one.
  rest_at(centre_of(u"both"));
  EXPECT_EQ(shown(), "tooltip:the title");
}

TEST_F(Tooltips, NothingInsideAnOpenPopupGetsOne) {
  ASSERT_TRUE(v->show_popup(by_id(u"menu"), by_id(u"anchor"), 2, 2, nullptr, 1));
  gool::rect r = by_id(u"item")->border_box(v.ptr(), 4);
  ASSERT_FALSE(r.empty());
  rest_at({r.left + 5, (r.top + r.bottom) / 2});
  EXPECT_EQ(v->tooltip_owner(), nullptr);
  EXPECT_EQ(shown(), ":g");
}

}  // namespace
}  // namespace test_api
