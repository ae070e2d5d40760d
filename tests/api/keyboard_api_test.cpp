// Keyboard input through the window of the host table: Tab moves the focus along the tab order,
// an access key focuses its element, an input method's composition reaches the focused element as
// key events, and the menu key asks for a context menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/halvir.h"
#include "dom/element_state.h"
#include "sys/ime/imm.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace {

// Records the key events of an element.
class key_log : public html::ctl {
 public:
  bool on_key(html::view*, html::element*, html::event_key* e) override {
    if (e->is_sinking()) return false;
    std::string text;
    for (uint64_t i = 0; i < e->composition_length; ++i) text += char(e->composition_text[i]);
    lines.push_back(std::to_string(e->code) + " '" + text + "' " + std::to_string(e->clause_start) + ".." +
                    std::to_string(e->clause_end) + " " + std::to_string(e->composition_caret));
    return false;
  }
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->code == 16) lines.push_back("contextmenu " + std::to_string(e->reason()));
    return false;
  }
  std::vector<std::string> lines;
};

LPARAM key_lparam(unsigned scan, bool extended) {
  return LPARAM(1) | LPARAM(scan & 0xFF) << 16 | (extended ? LPARAM(1) << 24 : 0);
}

class ApiKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    api = HalvirAPI();
    w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    const char page[] =
        "<html><body>"
        "<form><input id=name tabindex=0><input id=mail tabindex=0 accesskey=KeyF></form>"
        "<div id=box style='height:100px;overflow:auto'><a id=go href='#far'>go</a>"
        "<div style='height:800px'></div><p id=far>far</p></div>"
        "</body></html>";
    ASSERT_EQ(api->load_html(w, reinterpret_cast<const uint8_t*>(page), uint32_t(sizeof page - 1), u"file:///app/"),
              1);
    api->render_window(w, nullptr, 0);  // styled and laid out: ready for the focus
    view = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    ASSERT_TRUE(view);
  }
  void TearDown() override {
    if (w) DestroyWindow(w);
    sys::ime::reset();
  }
  html::element* by_id(const char16_t* id) { return view->document()->find_by_id(tool::wchars(id), false, true); }
  void key(UINT message, WPARAM vk, unsigned scan, bool extended = false) {
    api->window_proc(w, message, vk, key_lparam(scan, extended));
    api->render_window(w, nullptr, 0);
  }

  const halvir_host_api* api = nullptr;
  HWINDOW w = nullptr;
  tool::handle<html::host_view> view;
};

TEST_F(ApiKeyboard, TabAndAccessKeysMoveTheFocus) {
  key(WM_KEYDOWN, VK_TAB, 0x0F);
  EXPECT_EQ(view->focus_element(), by_id(u"name"));
  EXPECT_TRUE(by_id(u"name")->state & html::state_bits::TAB_FOCUS);
  key(WM_KEYDOWN, VK_TAB, 0x0F);
  EXPECT_EQ(view->focus_element(), by_id(u"mail"));
  // On past the link, the last in the tab order, and back to the first.
  for (int i = 0; i < 4 && view->focus_element() != by_id(u"name"); ++i) key(WM_KEYDOWN, VK_TAB, 0x0F);
  EXPECT_EQ(view->focus_element(), by_id(u"name"));
  key(WM_SYSKEYDOWN, 'F', 0x21);
  EXPECT_EQ(view->focus_element(), by_id(u"mail"));
}

TEST_F(ApiKeyboard, CompositionsReachTheFocusedElementAsKeyEvents3And4) {
  tool::handle<key_log> log(new key_log());
  by_id(u"name")->behaviors = log.ptr();
  key(WM_KEYDOWN, VK_TAB, 0x0F);
  ASSERT_EQ(view->focus_element(), by_id(u"name"));
  // A Japanese input method marks the clause it converts.
  sys::ime::switch_layout(w, reinterpret_cast<HKL>(uintptr_t(0xE0010411)), true);
  sys::ime::compose(w, u"kana", 3, 1, 3);
  sys::ime::commit(w, u"KANA");
  std::vector<std::string> expected{"3 'kana' 1..2 3", "4 'KANA' -1..-1 -2147483648", "3 '' -1..-1 -2147483648"};
  EXPECT_EQ(log->lines, expected);
  by_id(u"name")->behaviors = nullptr;
}

TEST_F(ApiKeyboard, TheMenuKeyAsksForAContextMenuFromTheKeyboard) {
  tool::handle<key_log> log(new key_log());
  by_id(u"name")->behaviors = log.ptr();
  key(WM_KEYDOWN, VK_TAB, 0x0F);
  key(WM_KEYUP, VK_APPS, 0x5D, true);
  EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "contextmenu 0"), log->lines.end());
  by_id(u"name")->behaviors = nullptr;
}

}  // namespace
