// The script class Window on windows the engine makes: opening windows from script, their
// parameters and identity, placement and states, closing, events between windows, modal dialogs
// and the built-in message box.
#include <gtest/gtest.h>

#include <string>
#include "dom/ports/control.h"
#include "host_document.h"
#include "support/caught_script.h"
#include "sys/shell/dialogs.h"
#include "sys/shell/execute.h"
#include "sys/shell/tray.h"
#include "sys/user/flash.h"
#include "sys/nls/utf.h"
#include "sys/user/headless.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

// A window-level handler answering calls by name ("sum" of its numbers) and known to scripts as
// the asset "tracker".
class tracker_ctl : public html::ctl {
 public:
  // The record is built on the first call and kept for the life of the program, so the returned
  // pointer stays valid. Its name is the property under which scripts find the handler, as in
  // Window.this.tracker.
  const hom_class_record* script_class() override {
    static const hom_class_record record = [] {
      hom_class_record r;
      r.name = "tracker";
      return r;
    }();
    return &record;
  }
  // Returning false for a name other than "sum" is what makes the script's xcall throw "unknown
  // name". For "sum" the arguments are added as doubles, so 1, 2.5 and 3 give 6.5, and true tells
  // the caller that result holds the answer.
  bool on_script_call(html::view*, html::element*, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override {
    if (name != "sum") return false;
    double total = 0;
    for (unsigned i = 0; i < argc; ++i) total += argv[i].get_double();
    result = tool::value(total);
    return true;
  }
};

// Scripts run in the page's global scope, so a var made by one run call, such as w, can be used by
// later calls of the same test. Steps within a test therefore depend on their order.
class ScriptWindow : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body><p id=p>opener</p></body></html>");
  }
  // Windows the test left open are closed while the page's script can still run, that is, before
  // the base class tears down. The comparison with Window.this spares the page's own window, and
  // the pump lets the closings finish.
  void TearDown() override {
    run("for (const w of Window.all) if (w !== Window.this) w.close()");
    pump();
    HostDocument::TearDown();
  }
  // The value of the code run in the page, or the exception it threw as "Name: message".
  std::string run(const std::string& code) { return HostDocument::run(test_support::caught_script(code)); }
};

// The checks run from coarse to fine: an argument that is not an object, an object without a
// source (an empty url counts as none), then the values of single parameters. An exception thrown
// by the caller's own valueOf comes through with its name and message intact. The last case reads
// a property on the prototype, which has no window behind it.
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
  // These are the defaults of a window given nothing but html: a placeholder caption, state 1 and
  // null parameters.
  EXPECT_EQ(run("var w = new Window({html: '<p>x</p>'}); [w.caption, w.state, String(w.parameters), w.isAlive].join()"),
            "(no caption),1,null,true");
  // A window has one script object however often it is asked for, which is why scripts, including
  // the clean-up in TearDown, can compare windows with === and search Window.all.
  EXPECT_EQ(run("[Window.this === Window.this, Window.all.includes(Window.this), Window.all.includes(w)].join()"),
            "true,true,true");
  // The new document sees its parameters and the object its opener holds.
  EXPECT_EQ(run("var w2 = new Window({html: '<script>Window.share.inner = Window.this;"
                "Window.share.seen = Window.this.parameters.n</script>', parameters: {n: 7}, caption: 'Two'});"
                "[Window.share.inner === w2, Window.share.seen, w2.parameters.n, w2.caption, w2.parent === Window.this].join()"),
            "true,7,7,Two,true");
  // Only the first close answers true. After the pump a second close answers false and the window
  // has left Window.all, yet the script object w2 still exists and can be asked whether it is
  // alive.
  EXPECT_EQ(run("w2.close()"), "true");
  pump();
  EXPECT_EQ(run("[w2.isAlive, w2.close(), Window.all.includes(w2)].join()"), "false,false,false");
  // Unlike isAlive and close, which still answer on a closed window, reading its caption throws.
  EXPECT_EQ(run("w2.caption"), "TypeError: Window was deleted");
  // A load that finds no file answers false instead of throwing, and the next line shows that the
  // old document with its text is still in place.
  EXPECT_EQ(run("Window.this.load('no-such-page.htm')"), "false");
  EXPECT_EQ(run("[Window.this.isAlive, document.$('#p').textContent].join()"), "true,opener");
}

TEST_F(ScriptWindow, PlacementAndStates) {
  // With true as the last argument the numbers describe the client area: the next check reads the
  // same 10,20,300,200 back from the client box on the screen.
  EXPECT_EQ(run("var w = new Window({html: '<p>x</p>'}); w.move(10, 20, 300, 200, true)"), "true");
  EXPECT_EQ(run("w.box('xywh', 'client', 'screen', true).join()"), "10,20,300,200");
  // Without arguments the box is measured from the window's own corner, so the position 10,20 does
  // not show and only the size remains.
  EXPECT_EQ(run("w.box().join()"), "0,0,300,200");
  // Too large for the work area (1920 x 1040 of the default screen): cut to it, at its corner.
  EXPECT_EQ(run("w.moveTo(0, 0, 0, 5000, 5000)"), "true");
  EXPECT_EQ(run("w.box('xywh', 'border', 'screen', true).join()"), "0,0,1920,1040");
  // The first argument is the screen's index. There is a single screen, index 0, so 99 moves
  // nothing and answers false.
  EXPECT_EQ(run("w.moveTo(99, 0, 0, 100, 100)"), "false");
  // The exception leaves the array unfinished, so the answer is the message alone, without a value
  // for isAlive.
  EXPECT_EQ(run("[w.moveTo(0, NaN, 0), w.isAlive].join()"), "RangeError: coordinates must be finite numbers");
  // State 5 is the value of Window.WINDOW_FULL_SCREEN; setting 1 again brings the window back from
  // it.
  EXPECT_EQ(run("w.state = 5; var full = w.state; w.state = 1; [full, w.state, w.frameType].join()"), "5,1,standard");
  // An unknown frame name is ignored without an exception and the old value stays.
  EXPECT_EQ(run("w.frameType = 'no-such-frame'; w.frameType"), "standard");
  // An unset minimum reads as an empty array, not null. A pair sets it, and an array of three
  // numbers clears it again, whereas the next check shows that a value that is no array throws.
  EXPECT_EQ(run("var before = JSON.stringify(w.minSize); w.minSize = [100, 50]; var set = w.minSize.join();"
                "w.minSize = [1, 2, 3]; [before, set, JSON.stringify(w.minSize)].join(' ')"),
            "[] 100,50 []");
  EXPECT_EQ(run("w.minSize = 5"), "TypeError: Array expected");
  // An unset ratio joins as empty text, so the expected ",1.5," reads: unset, 1.5, unset again.
  // Assigning text clears the ratio without throwing.
  EXPECT_EQ(run("var r = [w.aspectRatio]; w.aspectRatio = 1.5; r.push(w.aspectRatio); w.aspectRatio = 'x';"
                "r.push(w.aspectRatio); r.join()"),
            ",1.5,");
  // The work area is 40 pixels lower than the frame (1040 against 1080), which is the limit the
  // oversized moveTo above was cut to.
  EXPECT_EQ(run("[Window.screens, Window.screenBox(0, 'devicePixelRatio'), Window.screenBox(0, 'frame', 'xywh').join(),"
                "w.screenBox('workarea', 'dimension').join(), w.screen].join(' ')"),
            "1 1 0,0,1920,1080 1920,1040 0");
  EXPECT_EQ(run("Window.screenBox(0, 'dpi')"), "TypeError: unknown option");
}

TEST_F(ScriptWindow, WindowsExchangeEvents) {
  // Dispatching is synchronous: the ping handler in the other window runs, sends pong back with 41
  // + 1, and the opener's handler stores 42, all before the join reads both values. Window.share
  // is the object through which the two documents see each other's values, so the opener must be
  // stored there before the ping is sent.
  EXPECT_EQ(run("var w = new Window({html: '<script>Window.this.on(\"ping\", function (e) {"
                "Window.share.got = e.data; Window.share.opener.dispatchEvent(new Event(\"pong\", {data: e.data + 1}));"
                "})</script>'});"
                "Window.share.opener = Window.this;"
                "Window.this.on('pong', function (e) { Window.share.back = e.data });"
                "w.dispatchEvent(new Event('ping', {data: 41}));"
                "[Window.share.got, Window.share.back].join()"),
            "41,42");
  // A plain object is not accepted in place of an Event, even though it could carry the same
  // fields.
  EXPECT_EQ(run("w.dispatchEvent({})"), "TypeError: Event was deleted");
  EXPECT_EQ(run("Window.this.on('x', 5)"), "TypeError: 5 is not a function");
  EXPECT_EQ(run("Window.this.addEventListener('x', {})"), "TypeError: [object Object] is not an event handler");
  // The other window still answers the ping with a pong, but the opener no longer listens, so the
  // 0 written just before stays.
  EXPECT_EQ(run("Window.this.off('pong'); Window.share.back = 0; w.dispatchEvent(new Event('ping', {data: 1}));"
                "Window.share.back"),
            "0");
  // A handler that sends the event to its own window again runs into the nesting limit.
  // A handler that sends the event to its own window again runs into the nesting limit; the
  // innermost handler's exception is reported, and the nesting unwinds.
  EXPECT_EQ(run("var depth = 0; Window.this.on('loop', function (e) { ++depth; Window.this.dispatchEvent(new Event('loop')) });"
                "Window.this.dispatchEvent(new Event('loop')); depth"),
            "33");
  // No native handler is attached in this test, so no one claims the name and the call throws.
  EXPECT_EQ(run("Window.this.xcall('nothing')"), "TypeError: unknown name 'nothing'");
}

TEST_F(ScriptWindow, ModalDialogsReturnWhatTheyCloseWith) {
  // The dialog closes itself from the script of its own document, and modal still returns the
  // value given to close: 21 * 2 = 42.
  EXPECT_EQ(run("Window.this.modal({html: '<script>Window.this.close({answer: Window.this.parameters * 2})</script>',"
                "parameters: 21}).answer"),
            "42");
  EXPECT_EQ(run("Window.this.modal({url: 'missing-dialog.htm'})"), "TypeError: file not found: file:///app/missing-dialog.htm");
  // The built-in message box, answered by its button from a function the opener posted, which
  // waits until the box shows its buttons.
  pump();
  // The function must be posted before modal is called, because modal does not return until the
  // box is closed. Each posted run looks for the box by its content and posts itself again if the
  // button is not there yet. The check of w.parameters skips windows whose parameters are null.
  // The id of the clicked button becomes the result.
  EXPECT_EQ(run("function answer() { for (const w of Window.all) if (w.parameters && w.parameters.content == 'Go?') {"
                "const b = w.document && w.document.$('button#yes'); if (b) return b.click() }"
                "Window.post(answer) }"
                "Window.post(answer);"
                "Window.this.modal({content: 'Go?', buttons: [{id: 'yes', text: 'Yes'}, {id: 'no', text: 'No'}]})"),
            "yes");
  // The box took the size of its content, centred on its opener (border boxes on the screen).
  EXPECT_EQ(run("function measure() { for (const w of Window.all) if (w.parameters && w.parameters.content == 'Sized?') {"
                "const b = w.document && w.document.$('button#ok'); if (b) { Window.share.box = w.box('rect', 'border', 'screen', true);"
                "Window.share.client = w.box('dimension', 'client', 'screen', true); return b.click() } }"
                "Window.post(measure) }"
                "Window.post(measure); Window.this.modal({content: 'Sized?'})"),
            "ok");
  // The sizes were stored before the click, since the box closes with it and could not be measured
  // afterwards.
  std::string client = run("Window.share.client.join()");
  int cw = 0, ch = 0;
  ASSERT_EQ(sscanf(client.c_str(), "%d,%d", &cw, &ch), 2) << client;
  EXPECT_GE(cw, 70 + 24);  // the button and the body's padding
  // The upper bounds show that the box shrank to its content instead of keeping a large default
  // size.
  EXPECT_LT(cw, 400);
  EXPECT_GE(ch, 24);
  EXPECT_LT(ch, 200);
  // Sums of opposite edges are compared instead of centres, which avoids halving. An opener from
  // 100 to 500 and a box from 250 to 351 give 600 and 601; the difference of 1 is the rounding
  // allowed when an odd size is centred.
  EXPECT_EQ(run("var o = Window.this.box('rect', 'border', 'screen', true), b = Window.share.box;"
                "[Math.abs((o[0] + o[2]) - (b[0] + b[2])) <= 1, Math.abs((o[1] + o[3]) - (b[1] + b[3])) <= 1].join()"),
            "true,true")
      << run("Window.this.box('rect', 'border', 'screen', true).join() + ' ' + Window.share.box.join()");
}

TEST_F(ScriptWindow, FileAndFolderDialogsAnswerWithUrls) {
  // Without a provider and without X11 the dialogs read as cancelled.
  EXPECT_EQ(run("[String(Window.this.selectFile()), JSON.stringify(Window.this.selectFolder())].join()"), "null,\"\"");
  // The provider captures both variables by reference: it hands out whatever answer holds at the
  // time of the call and leaves the request in asked. An empty answer reads as a cancelled dialog.
  std::vector<std::u16string> answer;
  sys::file_dialog_request asked;
  sys::install_file_dialog_provider([&](const sys::file_dialog_request& rq) {
    asked = rq;
    return answer;
  });
  // A path is split into folder and file name for the dialog, with %20 decoded on the way in and
  // encoded again in the answer. Plain paths work as well as file URLs. For a folder dialog the
  // whole path is the folder, and open-multiple answers an array even where the other modes give
  // one string.
  struct {
    const char* code;
    std::vector<std::u16string> answer;
    const char* expected;
    sys::file_dialog_request::kind_t kind;
    const char* title;
    const char* folder;
    const char* file_name;
  } cases[] = {
      {"Window.this.selectFile()", {}, "null", sys::file_dialog_request::OPEN, "Select file:", "", ""},
      {"Window.this.selectFile({path: 'file:///home/u/my%20doc.txt', caption: 'Pick'})", {u"/tmp/a b.txt"},
       "file:///tmp/a%20b.txt", sys::file_dialog_request::OPEN, "Pick", "/home/u", "my doc.txt"},
      {"Window.this.selectFile({mode: 'save', path: '/srv/out.htm'})", {u"/srv/out.htm"}, "file:///srv/out.htm",
       sys::file_dialog_request::SAVE, "Select file:", "/srv", "out.htm"},
      {"JSON.stringify(Window.this.selectFile({mode: 'open-multiple'}))", {u"/d/one.txt", u"/d/two.txt"},
       "[\"file:///d/one.txt\",\"file:///d/two.txt\"]", sys::file_dialog_request::OPEN, "Select file:", "", ""},
      {"Window.this.selectFolder({path: 'file:///var'})", {u"/srv/data"}, "file:///srv/data",
       sys::file_dialog_request::FOLDER, "Select folder:", "/var", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    answer = c.answer;
    // Clearing the last request keeps a call that never reaches the provider from passing on the
    // values of the case before.
    asked = {};
    EXPECT_EQ(run(c.code), c.expected);
    EXPECT_EQ(asked.kind, c.kind);
    EXPECT_EQ(sys::to_utf8(asked.title), c.title);
    EXPECT_EQ(sys::to_utf8(asked.folder), c.folder);
    EXPECT_EQ(sys::to_utf8(asked.file_name), c.file_name);
  }
  // The default filter and extension reach the dialog as its pairs.
  run("Window.this.selectFile({filter: 'Pages (*.htm)|*.htm|Text|*.txt', extension: 'htm'})");
  // The four parts between the bars make two pairs of label and pattern. The size is asserted
  // because the next lines index both.
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(sys::to_utf8(asked.filters[0].first), "Pages (*.htm)");
  EXPECT_EQ(sys::to_utf8(asked.filters[1].second), "*.txt");
  EXPECT_EQ(sys::to_utf8(asked.default_extension), "htm");
  EXPECT_TRUE(asked.multiple == false);
  // The provider refers to local variables of this test, so it has to be removed before they go
  // out of scope.
  sys::install_file_dialog_provider(nullptr);
}

TEST_F(ScriptWindow, AttentionTrayIconBackdropIconAndTabOrder) {
  // The order matters, because the call answers whether the window was already flashing: 'alert'
  // gets true from 'information' before it, 'Alert' gets true from 'alert', and 'inf' gets false
  // since 'Alert' has stopped it. Mode names must match in full and in case; other text, or no
  // argument, stops the flashing.
  struct {
    const char* mode;
    DWORD flags;
    bool was;
  } flashes[] = {
      {"'information'", FLASHW_TRAY | FLASHW_TIMER, false},
      {"'alert'", FLASHW_ALL | FLASHW_TIMER, true},
      {"'Alert'", FLASHW_STOP, true},
      {"'inf'", FLASHW_STOP, false},
      {"", FLASHW_STOP, false},
  };
  for (const auto& f : flashes) {
    SCOPED_TRACE(f.mode);
    EXPECT_EQ(run(std::string("Window.this.requestAttention(") + f.mode + ")"), f.was ? "true" : "false");
    EXPECT_EQ(sys::user::flash_state(w).dwFlags, f.flags);
  }
  EXPECT_EQ(sys::user::flash_state(w).uCount, 0u);

  // The tray icon: shown with its tooltip, clicked, then removed.
  EXPECT_EQ(run("Window.this.trayIcon({})"), "null");
  // Removing answers true even when no icon has been given an image yet.
  EXPECT_EQ(run("Window.this.trayIcon('remove')"), "true");
  EXPECT_EQ(run("Window.this.on('trayiconclick', e => { Window.share.clicked = e.reason });"
                "Window.this.trayIcon({image: new Graphics.Image(8, 8, 'red', function () {}), text: 'Status'})"),
            "true");
  // This copy is kept on purpose: its icon handle and id are needed below, after the image has
  // been replaced.
  std::vector<sys::tray_icon> icons = sys::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].window, w);
  EXPECT_EQ(sys::to_utf8(icons[0].tip), "Status");
  EXPECT_NE(icons[0].icon, nullptr);
  // The tooltip is cut from 300 to 127 characters, since the shell's field has room for 128 with
  // the closing zero. The call gives no image and still updates the icon.
  EXPECT_EQ(run("Window.this.trayIcon({text: 'x'.repeat(300)})"), "true");
  EXPECT_EQ(sys::tray_icons().at(0).tip.size(), 127u);
  // A second image modifies the one icon and frees the first icon handle.
  EXPECT_EQ(run("Window.this.trayIcon({image: new Graphics.Image(8, 8, 'blue', function () {}), text: 'Two'})"),
            "true");
  ASSERT_EQ(sys::tray_icons().size(), 1u);
  HICON second = sys::tray_icons().at(0).icon;
  EXPECT_NE(second, icons[0].icon);
  ICONINFO info{};
  // GetIconInfo fails on a destroyed handle, which proves that the first icon was freed; the same
  // call succeeds for the second.
  EXPECT_FALSE(GetIconInfo(icons[0].icon, &info));
  EXPECT_TRUE(GetIconInfo(second, &info));
  // GetIconInfo creates new bitmaps that belong to the caller, so they are deleted here.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  EXPECT_EQ(run("Window.this.trayIcon('place')"), "null");
  // The id comes from the copy taken before the image changed, and it still finds the icon because
  // the change kept the same entry.
  ASSERT_TRUE(sys::click_tray_icon(w, icons[0].id, WM_LBUTTONUP));
  pump();
  EXPECT_EQ(run("Window.share.clicked"), "1");
  EXPECT_EQ(run("Window.this.trayIcon('remove')"), "true");
  EXPECT_TRUE(sys::tray_icons().empty());

  // These cases build on each other. A refused blurBehind value leaves 'dark' in place, a number
  // assigned to icon clears it, and the focusable cases need the three inputs that the first of
  // them writes into the body.
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Window.this.blurBehind", "none"},
      {"Window.this.blurBehind = 'dark'; Window.this.blurBehind", "dark"},
      {"Window.this.blurBehind = 'foggy'", "TypeError: invalid blurbehind value"},
      {"Window.this.blurBehind", "dark"},
      {"String(Window.this.icon)", "null"},
      {"Window.this.icon = new Graphics.Image(4, 4, 'blue', function () {}); Window.this.icon.colorAt(1, 1).toString()",
       "#0000ff"},
      {"Window.this.icon = 5; String(Window.this.icon)", "null"},
      {"document.body.innerHTML = '<input id=a><input id=b><input id=c>'; Window.this.focusable('first').id", "a"},
      {"Window.this.focusable('last').id", "c"},
      {"Window.this.focusable('next', document.$('#a')).id", "b"},
      {"Window.this.focusable('prior', document.$('#c')).id", "b"},
      {"Window.this.focusable('sideways')", "TypeError: unknown command"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(ScriptWindow, WindowLevelHandlersAnswerCallsAndNameAssets) {
  // The handle keeps the handler alive for the whole test, past the point where it is detached.
  tool::handle<tracker_ctl> tracker(new tracker_ctl());
  v->attach_ctl(tracker.ptr());
  // Each read of the asset makes a new script object, so two reads are never identical, unlike
  // Window.this itself. Names that no handler offers stay undefined, and built-in properties such
  // as caption still work.
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Window.this.xcall('sum', 1, 2.5, 3)", "6.5"},
      {"Window.this.xcall('product', 2)", "TypeError: unknown name 'product'"},
      {"Window.this.tracker !== Window.this.tracker && Window.this.tracker !== null", "true"},
      {"Object.getOwnPropertyDescriptor(Window.this, 'tracker').enumerable", "true"},
      {"typeof Window.this.nothing", "undefined"},
      {"typeof Window.this.caption", "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  v->detach_ctl(tracker.ptr());
  // The asset is looked up among the attached handlers, so its name disappears together with the
  // handler.
  EXPECT_EQ(run("typeof Window.this.tracker"), "undefined");
}

TEST_F(ScriptWindow, MonitorSnapshotShowsTheWindows) {
  // Without a margin the red reaches the corner of the client area, where the pixel is sampled.
  load("<html><body style='margin:0;background:rgb(255,0,0)'></body></html>");
  // The window has to be visible and painted before the snapshot is taken, or its red would not be
  // in it.
  ShowWindow(w, SW_SHOWNORMAL);
  UpdateWindow(w);
  pump();
  // The snapshot covers the whole screen, so the sample point is the client area's screen position
  // plus 5 pixels each way.
  EXPECT_EQ(run("var s = Window.screenBox(0, 'snapshot'), p = Window.this.box('position', 'client', 'screen', true);"
                "[s.width, s.height, s.colorAt(p[0] + 5, p[1] + 5)].join()"),
            "1920,1080,#ff0000");
  // A screen index that does not exist gives undefined, not an exception.
  EXPECT_EQ(run("String(Window.screenBox(7, 'snapshot'))"), "undefined");
}

TEST_F(ScriptWindow, LaunchOpensThroughTheShell) {
  html::element* d = v->document();
  // The context is used directly because an import statement needs a module, which the eval behind
  // run does not accept. The module leaves its answers in globalThis.r, where run can read them.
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
    // The started opener is waited for before the next case names another program.
    sys::wait_for_shell_openers();
  }
  sys::set_shell_opener(nullptr);
}

}  // namespace
