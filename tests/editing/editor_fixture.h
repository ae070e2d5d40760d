// A rich-text editor over the body of a marked-up document ('|' caret, '^' anchor), the events it
// posts, and typing and commands sent to it as the keys and scripts send them.
#pragma once
#include <string>
#include <vector>
#include "editing/richtext_ctl.h"
#include "editing_fixture.h"
#include "view/event.h"

namespace editing_test {

class EditorTest : public EditingTest {
 protected:
  void TearDown() override {
    if (editor) editor->detach(v, editor->self());
    editor = nullptr;
    EditingTest::TearDown();
  }
  // The editor over the body of the markup, with the selection of the marks.
  void open(const char* markup_text) {
    if (editor) editor->detach(v, editor->self());
    load(markup_text);
    editor = new html::behavior::richtext_ctl();
    editor->attach(v, ctx.root_);
    editor->set_selection(v, ctx.caret_, ctx.anchor_);
    v->take();
  }
  std::string shown() { return markup_of(ctx.root_, editor->caret(), editor->anchor()); }
  // The behavior events posted since the last call, state changes left out.
  std::vector<std::string> events() {
    std::vector<std::string> all = v->take(), out;
    for (const std::string& e : all)
      if (e.rfind("149/", 0) != 0) out.push_back(e);
    return out;
  }
  bool type(const char16_t* chars) {
    return editor->replace_range_with_text(v, editor->caret(), editor->anchor(),
                                           tool::wchars(chars, std::char_traits<char16_t>::length(chars)));
  }
  // One pass of a command sent to the editor's element (or to the target given): whether it was
  // handled, and the check's state value in STATE (undefined when none was written).
  bool send(const char16_t* name, uint32_t pass, tool::value data = tool::value(), tool::value* state = nullptr,
            html::element* target = nullptr) {
    html::element* t = target ? target : editor->self();
    tool::handle<html::event_command> e(new html::event_command(t, pass, tool::ustring(name)));
    e->data = data;
    bool handled = editor->on_command(v, editor->self(), e);
    if (state) *state = e->result();
    return handled;
  }
  // The check, then the run when the check was accepted; the run's answer.
  bool exec(const char16_t* name, tool::value data = tool::value()) {
    return send(name, 0, data) && send(name, 1, data);
  }
  // The state value of the check; -1 when the check was not accepted.
  int32_t query(const char16_t* name, tool::value data = tool::value()) {
    tool::value state;
    if (!send(name, 0, data, &state)) return -1;
    return state.is_undefined() ? -2 : state.get_int();
  }
  tool::handle<html::behavior::richtext_ctl> editor;
};

}  // namespace editing_test
