// The script class Window on windows the engine makes: opening windows from script, their
// parameters and identity, placement and states, closing, events between windows, modal dialogs
// and the built-in message box.
#include <gtest/gtest.h>

#include <string>
#include "host_document.h"
#include "support/caught_script.h"
#include "sys/shell/execute.h"
#include "sys/user/headless.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

class ScriptWindow : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body><p id=p>opener</p></body></html>");
  }
  void TearDown() override {
    run("for (const w of Window.all) if (w !== Window.this) w.close()");
    pump();
    HostDocument::TearDown();
  }
  // The value of the code run in the page, or the exception it threw as "Name: message".
  std::string run(const std::string& code) { return HostDocument::run(test_support::caught_script(code)); }
};

TEST_F(ScriptWindow, CreationParametersAreChecked) {
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"new Window()", "TypeError: invalid window creation parameters"},
      {"new Window('page.htm')", "TypeError: invalid window creation parameters"},
      {"new Window({})", "TypeError: either url or html are required"},
      {"new Window({url: ''})", "TypeError: either url or html are required"},
      {"new Window({html: '<p>x</p>', parent: null})", "TypeError: Window was deleted"},
      {"new Window({html: '<p>x</p>', type: {valueOf() { throw new RangeError('no kind') }}})", "RangeError: no kind"},
      {"[Window.FRAME_WINDOW, Window.WINDOW_FULL_SCREEN, Window.POPUP_WINDOW, Window.WINDOW_MINIMIZED].join()",
       "5,5,2,2"},
      {"Window.prototype.caption", "TypeError: Window was deleted"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(ScriptWindow, NewWindowsAreBoundBeforeTheirDocumentRuns) {
  EXPECT_EQ(run("var w = new Window({html: '<p>x</p>'}); [w.caption, w.state, String(w.parameters), w.isAlive].join()"),
            "(no caption),1,null,true");
  EXPECT_EQ(run("[Window.this === Window.this, Window.all.includes(Window.this), Window.all.includes(w)].join()"),
            "true,true,true");
  // The new document sees its parameters and the object its opener holds.
  EXPECT_EQ(run("var w2 = new Window({html: '<script>Window.share.inner = Window.this;"
                "Window.share.seen = Window.this.parameters.n</script>', parameters: {n: 7}, caption: 'Two'});"
                "[Window.share.inner === w2, Window.share.seen, w2.parameters.n, w2.caption, w2.parent === Window.this].join()"),
            "true,7,7,Two,true");
  EXPECT_EQ(run("w2.close()"), "true");
  pump();
  EXPECT_EQ(run("[w2.isAlive, w2.close(), Window.all.includes(w2)].join()"), "false,false,false");
  EXPECT_EQ(run("w2.caption"), "TypeError: Window was deleted");
  EXPECT_EQ(run("Window.this.load('no-such-page.htm')"), "false");
  EXPECT_EQ(run("[Window.this.isAlive, document.$('#p').textContent].join()"), "true,opener");
}

TEST_F(ScriptWindow, PlacementAndStates) {
  EXPECT_EQ(run("var w = new Window({html: '<p>x</p>'}); w.move(10, 20, 300, 200, true)"), "true");
  EXPECT_EQ(run("w.box('xywh', 'client', 'screen', true).join()"), "10,20,300,200");
  EXPECT_EQ(run("w.box().join()"), "0,0,300,200");
  // Too large for the work area (1920 x 1040 of the default screen): cut to it, at its corner.
  EXPECT_EQ(run("w.moveTo(0, 0, 0, 5000, 5000)"), "true");
  EXPECT_EQ(run("w.box('xywh', 'border', 'screen', true).join()"), "0,0,1920,1040");
  EXPECT_EQ(run("w.moveTo(99, 0, 0, 100, 100)"), "false");
  EXPECT_EQ(run("[w.moveTo(0, NaN, 0), w.isAlive].join()"), "RangeError: coordinates must be finite numbers");
  EXPECT_EQ(run("w.state = 5; var full = w.state; w.state = 1; [full, w.state, w.frameType].join()"), "5,1,standard");
  EXPECT_EQ(run("w.frameType = 'no-such-frame'; w.frameType"), "standard");
  EXPECT_EQ(run("var before = JSON.stringify(w.minSize); w.minSize = [100, 50]; var set = w.minSize.join();"
                "w.minSize = [1, 2, 3]; [before, set, JSON.stringify(w.minSize)].join(' ')"),
            "[] 100,50 []");
  EXPECT_EQ(run("w.minSize = 5"), "TypeError: Array expected");
  EXPECT_EQ(run("var r = [w.aspectRatio]; w.aspectRatio = 1.5; r.push(w.aspectRatio); w.aspectRatio = 'x';"
                "r.push(w.aspectRatio); r.join()"),
            ",1.5,");
  EXPECT_EQ(run("[Window.screens, Window.screenBox(0, 'devicePixelRatio'), Window.screenBox(0, 'frame', 'xywh').join(),"
                "w.screenBox('workarea', 'dimension').join(), w.screen].join(' ')"),
            "1 1 0,0,1920,1080 1920,1040 0");
  EXPECT_EQ(run("Window.screenBox(0, 'dpi')"), "TypeError: unknown option");
}

TEST_F(ScriptWindow, WindowsExchangeEvents) {
  EXPECT_EQ(run("var w = new Window({html: '<script>Window.this.on(\"ping\", function (e) {"
                "Window.share.got = e.data; Window.share.opener.dispatchEvent(new Event(\"pong\", {data: e.data + 1}));"
                "})</script>'});"
                "Window.share.opener = Window.this;"
                "Window.this.on('pong', function (e) { Window.share.back = e.data });"
                "w.dispatchEvent(new Event('ping', {data: 41}));"
                "[Window.share.got, Window.share.back].join()"),
            "41,42");
  EXPECT_EQ(run("w.dispatchEvent({})"), "TypeError: Event was deleted");
  EXPECT_EQ(run("Window.this.on('x', 5)"), "TypeError: 5 is not a function");
  EXPECT_EQ(run("Window.this.addEventListener('x', {})"), "TypeError: [object Object] is not an event handler");
  EXPECT_EQ(run("Window.this.off('pong'); Window.share.back = 0; w.dispatchEvent(new Event('ping', {data: 1}));"
                "Window.share.back"),
            "0");
  // A handler that sends the event to its own window again runs into the nesting limit.
  // A handler that sends the event to its own window again runs into the nesting limit; the
  // innermost handler's exception is reported, and the nesting unwinds.
  EXPECT_EQ(run("var depth = 0; Window.this.on('loop', function (e) { ++depth; Window.this.dispatchEvent(new Event('loop')) });"
                "Window.this.dispatchEvent(new Event('loop')); depth"),
            "33");
  EXPECT_EQ(run("Window.this.xcall('nothing')"), "TypeError: unknown name 'nothing'");
}

TEST_F(ScriptWindow, ModalDialogsReturnWhatTheyCloseWith) {
  EXPECT_EQ(run("Window.this.modal({html: '<script>Window.this.close({answer: Window.this.parameters * 2})</script>',"
                "parameters: 21}).answer"),
            "42");
  EXPECT_EQ(run("Window.this.modal({url: 'missing-dialog.htm'})"), "TypeError: file not found: file:///app/missing-dialog.htm");
  // The built-in message box, answered by its button from a function the opener posted, which
  // waits until the box shows its buttons.
  pump();
  EXPECT_EQ(run("function answer() { for (const w of Window.all) if (w.parameters && w.parameters.content == 'Go?') {"
                "const b = w.document && w.document.$('button#yes'); if (b) return b.click() }"
                "Window.post(answer) }"
                "Window.post(answer);"
                "Window.this.modal({content: 'Go?', buttons: [{id: 'yes', text: 'Yes'}, {id: 'no', text: 'No'}]})"),
            "yes");
}

TEST_F(ScriptWindow, LaunchOpensThroughTheShell) {
  html::element* d = v->document();
  auto* cx = static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr());
  struct {
    const char* opener;
    const char* expected;
  } cases[] = {
      {"true", "true,false,false"},                      // empty text never reaches the shell
      {"no-such-opener-program", "false,false,false"},  // the shell could not start it
  };
  for (const auto& c : cases) {
    sys::set_shell_opener(c.opener);
    ASSERT_TRUE(cx->eval_module(tool::chars("import * as env from '@env';"
                                            "globalThis.r = [env.launch('https://example.com/'), env.launch(''), env.launch()];"),
                                tool::chars("file:///app/launch.js")));
    pump();
    EXPECT_EQ(run("r.join()"), c.expected) << c.opener;
    sys::wait_for_shell_openers();
  }
  sys::set_shell_opener(nullptr);
}

}  // namespace
