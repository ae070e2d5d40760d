// Drag and drop inside the process, in windows made through the host table: the element that
// accepts a drop becomes the drop target and hears "dragenter", "drag", "drop" and "dragleave";
// a drag started from an element runs the window's drag loop over the injected mouse.
#include <functional>
#include <string>
#include <vector>

#include "graphics/image/bitmap.h"
#include "host_document.h"
#include "platform/windows/drag_images.h"
#include "support/caught_script.h"
#include "sys/user/headless.h"
#include "view/clipboard.h"
#include "view/event_dispatch.h"

namespace test_api {
namespace {

// Logs the exchange events an element's control sees while bubbling ("who:code"), and accepts
// drops when asked to.
class drop_ctl : public html::ctl {
 public:
  drop_ctl(std::vector<std::string>& log, std::string who, bool accepts) : log_(log), who_(who), accepts_(accepts) {}
  bool on_exchange(html::view*, html::element* el, html::event_exchange* e) override {
    if (e->code & html::SINKING) return false;
    uint32_t code = e->code & html::EVENT_TYPE_MASK;
    if (code == 7) return accepts_;
    if (e->target.ptr() == el) log_.push_back(who_ + ":" + std::to_string(code));
    if (code == 2 && sizes) sizes->push_back(shown_cursor_size());
    if (e->target.ptr() == el && on_code) on_code(code);
    return code == 3;
  }
  std::vector<gool::size>* sizes = nullptr;  // the pointer's picture at each "drag", when asked
  std::function<void(uint32_t)> on_code;     // called with each code the element gets as target

 private:
  // The size of the shown cursor's picture ({0, 0} for one without pixels).
  static gool::size shown_cursor_size() {
    ICONINFO info{};
    if (!GetCursor() || !GetIconInfo(GetCursor(), &info)) return {0, 0};
    BITMAP bm{};
    gool::size sz{0, 0};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) sz = {bm.bmWidth, bm.bmHeight};
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return sz;
  }
  std::vector<std::string>& log_;
  std::string who_;
  bool accepts_;
};

class DragDrop : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body style='margin:0'>"
         "<div id=a style='height:50px'><span id=inside>in a</span></div>"
         "<div id=b style='height:50px'>b</div>"
         "<div id=none style='height:50px'>none</div>"
         "<div id=source style='width:40px;height:20px'>drag me</div>"
         "</body></html>");
    fit_to_window();
    const std::pair<const char16_t*, const char*> ids[] = {{u"a", "a"}, {u"b", "b"}, {u"none", "none"}};
    for (const auto& [id, name] : ids) {
      tool::handle<drop_ctl> c(new drop_ctl(log, name, std::string(name) != "none"));
      c->sizes = &cursor_sizes;
      by_id(id)->behaviors = c.ptr();
    }
    data = new html::clipboard::data();
    data->set_item(new html::clipboard::text_item(tool::ustring(u"dragged")));
  }
  void TearDown() override {
    for (const char16_t* id : {u"a", u"b", u"none"})
      if (html::element* e = by_id(id)) e->behaviors = nullptr;
    HostDocument::TearDown();
  }
  std::string take_log() {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
    log.clear();
    return out;
  }
  std::vector<std::string> log;
  std::vector<gool::size> cursor_sizes;
  tool::handle<html::clipboard::data> data;
};

TEST_F(DragDrop, TargetsFollowThePointer) {
  struct row {
    const char* what;
    int step;  // 0 enter, 1 over, 2 drop, 3 leave
    gool::point at;
    const char* events;
    const char16_t* target;
  };
  const row rows[] = {
      {"enter over a descendant of an acceptor", 0, {5, 10}, "a:0", u"a"},
      {"over the same acceptor", 1, {5, 30}, "a:2", u"a"},
      {"to the next acceptor: leave, enter, then drag", 1, {5, 60}, "a:1 b:0 b:2", u"b"},
      {"over an element nobody accepts", 1, {5, 110}, "b:1", nullptr},
      {"back, then a drop", 2, {5, 70}, "b:0 b:3", nullptr},
      {"enter again, then the loop cancels", 0, {5, 10}, "a:0", u"a"},
      {"cancel", 3, {0, 0}, "a:1", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    switch (r.step) {
      case 0:
        v->on_drag_enter(3, data.ptr(), r.at, nullptr);
        break;
      case 1:
        v->on_drag_over(3, data.ptr(), r.at, nullptr);
        break;
      case 2:
        EXPECT_TRUE(v->on_drop(3, data.ptr(), r.at, nullptr));
        break;
      default:
        v->on_drag_cancel(nullptr);
        break;
    }
    EXPECT_EQ(take_log(), r.events);
    EXPECT_EQ(v->drop_target(), r.target ? by_id(r.target) : nullptr);
  }
  // A drop with nothing under the point is refused without events.
  EXPECT_FALSE(v->on_drop(3, data.ptr(), {5000, 5000}, nullptr));
  EXPECT_EQ(take_log(), "");
}

// Logs the "dragenter" and "dragleave" an ancestor sees on their way to or from other elements, in
// both phases ("who:s1" sinking, "who:1" bubbling).
class passing_ctl : public html::ctl {
 public:
  passing_ctl(std::vector<std::string>& log, std::string who) : log_(log), who_(who) {}
  bool on_exchange(html::view*, html::element* el, html::event_exchange* e) override {
    uint32_t code = e->code & html::EVENT_TYPE_MASK;
    if (e->target.ptr() != el && (code == 0 || code == 1))
      log_.push_back(who_ + ":" + ((e->code & html::SINKING) ? "s" : "") + std::to_string(code));
    return false;
  }

 private:
  std::vector<std::string>& log_;
  std::string who_;
};

// Moving from one drop target to another, the leaving and the entering stop below the nearest
// element that holds both the point and the hovered element; with nothing hovered they reach the top.
TEST_F(DragDrop, LeavingAndEnteringStopAtTheCommonAncestor) {
  load("<html><body style='margin:0'><div id=outer><div id=both>"
       "<div id=a style='height:50px'>a</div><div id=b style='height:50px'>b</div>"
       "</div></div><div id=elsewhere style='height:50px'>elsewhere</div></body></html>");
  fit_to_window();
  by_id(u"a")->behaviors = new drop_ctl(log, "a", true);
  by_id(u"b")->behaviors = new drop_ctl(log, "b", true);
  by_id(u"both")->behaviors = new passing_ctl(log, "both");
  by_id(u"outer")->behaviors = new passing_ctl(log, "outer");
  struct row {
    const char* what;
    const char16_t* hovered;
    const char* events;
  } rows[] = {
      {"hovering inside the pair: their holder hears nothing", u"a", "a:1 b:0 b:2"},
      {"hovering outside: every ancestor hears both", u"elsewhere",
       "outer:s1 both:s1 a:1 both:1 outer:1 outer:s0 both:s0 b:0 both:0 outer:0 b:2"},
      {"nothing hovered: the walks reach the top", nullptr,
       "outer:s1 both:s1 a:1 both:1 outer:1 outer:s0 both:s0 b:0 both:0 outer:0 b:2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    v->set_hover_element(r.hovered ? by_id(r.hovered) : nullptr);
    v->on_drag_enter(3, data.ptr(), {5, 10}, nullptr);
    take_log();
    v->on_drag_over(3, data.ptr(), {5, 60}, nullptr);
    EXPECT_EQ(take_log(), r.events);
    v->on_drag_cancel(nullptr);
    take_log();
  }
  v->set_hover_element(nullptr);
  for (const char16_t* id : {u"both", u"outer"}) by_id(id)->behaviors = nullptr;
}

TEST_F(DragDrop, DraggingAnElementThroughTheLoop) {
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  // The input the loop will read: over "a", over "b", released there.
  sys::headless::mouse_move(origin.x + 5, origin.y + 10);
  sys::headless::mouse_move(origin.x + 5, origin.y + 70);
  sys::headless::mouse_up(0);
  uint32_t chosen = 99;
  HCURSOR before = GetCursor();
  ASSERT_TRUE(v->drag_element(by_id(u"source"), data.ptr(), 3, &chosen));
  EXPECT_EQ(take_log(), "a:0 a:1 b:0 b:2 b:3");
  EXPECT_EQ(chosen, 2u);  // a move without Ctrl
  EXPECT_FALSE(v->drag_running());
  // While it ran the pointer carried a picture of the dragged element (40 x 20, held where it was
  // taken); the cursor of before is back.
  ASSERT_FALSE(cursor_sizes.empty());
  for (const gool::size& seen : cursor_sizes) EXPECT_EQ(seen, (gool::size{40, 20}));
  cursor_sizes.clear();
  EXPECT_EQ(GetCursor(), before);

  // Escape cancels: the target hears "dragleave" and nothing is chosen.
  sys::headless::mouse_move(origin.x + 5, origin.y + 10);
  sys::headless::key_press(VK_ESCAPE);
  ASSERT_TRUE(v->drag_element(by_id(u"source"), data.ptr(), 3, &chosen));
  EXPECT_EQ(take_log(), "a:0 a:1");
  EXPECT_EQ(chosen, 0u);

  // An element without a box, or gone from the document, starts no drag.
  tool::handle<html::element> source = by_id(u"source");
  source->detach(0, v.ptr());
  EXPECT_FALSE(v->drag_element(source.ptr(), data.ptr(), 3, &chosen));
  EXPECT_FALSE(v->drag_element(by_id(u"a"), nullptr, 3, &chosen));
}

// Elements removed while the loop runs (by the page, from a handler): the drag goes on with the
// element it holds, events go only to elements still in the document, and the loop ends cleanly.
TEST_F(DragDrop, ElementsRemovedMidDragLeaveTheLoopSound) {
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  struct row {
    const char* what;
    const char16_t* hooked;  // the element whose event removes...
    uint32_t at_code;        // ...on this code...
    const char* removed;     // ...this element
    const char* log;
    uint32_t chosen;
  } rows[] = {
      {"the source, as the drag enters the first target", u"a", 0, "source", "a:0 a:1 b:0 b:2 b:3", 2},
      {"the source, as the drag moves over the second", u"b", 2, "source", "a:0 a:1 b:0 b:2 b:3", 2},
      {"the drop target itself", u"b", 2, "b", "a:0 a:1 b:0 b:2", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load("<html><body style='margin:0'>"
         "<div id=a style='height:50px'><span id=inside>in a</span></div>"
         "<div id=b style='height:50px'>b</div>"
         "<div id=none style='height:50px'>none</div>"
         "<div id=source style='width:40px;height:20px'>drag me</div>"
         "</body></html>");
    fit_to_window();
    pump();
    std::vector<tool::handle<drop_ctl>> controls;
    for (const char16_t* id : {u"a", u"b"}) {
      controls.emplace_back(new drop_ctl(log, id == std::u16string(u"a") ? "a" : "b", true));
      by_id(id)->behaviors = controls.back().ptr();
    }
    std::string removal = std::string("document.getElementById('") + r.removed + "').remove(); 1";
    controls[r.hooked == std::u16string(u"a") ? 0 : 1]->on_code = [&, removal, code = r.at_code](uint32_t got) {
      if (got == code) EXPECT_EQ(run(removal), "1");
    };
    tool::handle<html::element> source = by_id(u"source");
    sys::headless::mouse_move(origin.x + 5, origin.y + 10);
    sys::headless::mouse_move(origin.x + 5, origin.y + 70);
    sys::headless::mouse_up(0);
    uint32_t chosen = 99;
    {
      // As from a press that started the drag: inside the input's event scope.
      html::host_view::event_scope input(v.ptr(), nullptr, false, false);
      ASSERT_TRUE(v->drag_element(source.ptr(), data.ptr(), 3, &chosen));
    }
    EXPECT_EQ(take_log(), r.log);
    EXPECT_EQ(chosen, r.chosen);
    EXPECT_FALSE(v->drag_running());
    EXPECT_EQ(by_id(std::string(r.removed) == "b" ? u"b" : u"source"), nullptr);
    for (const char16_t* id : {u"a", u"b"})
      if (html::element* e = by_id(id)) e->behaviors = nullptr;
    pump();
  }
}

// The pictures a drag shows: the content faded, the arrow over it at the pointer, the copy and
// no-entry signs from the arrow's middle; the canvas covers content and arrow whichever sticks out.
TEST_F(DragDrop, PicturesPutContentArrowAndSignsOnOneCanvas) {
  auto filled = [](gool::size sz, gool::argb c) {
    tool::handle<gool::bitmap> b(new gool::bitmap(sz, true, true));
    b->fill(c);
    return b;
  };
  tool::handle<gool::bitmap> content = filled({10, 10}, gool::argb(0, 0, 255)),
                             arrow = filled({4, 6}, gool::argb(255, 0, 0)),
                             copy_sign = filled({2, 2}, gool::argb(0, 255, 0)),
                             none_sign = filled({2, 2}, gool::argb(255, 255, 0));
  struct row {
    const char* what;
    gool::point offset, arrow_hot;
    gool::size canvas;
    gool::point hot_spot;
  } rows[] = {
      {"pointer inside the content", {5, 5}, {0, 0}, {10, 11}, {5, 5}},
      {"pointer at the content's corner, arrow hot spot inside it", {0, 0}, {2, 3}, {12, 13}, {2, 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mswin::drag_pictures out;
    ASSERT_TRUE(mswin::compose_drag_pictures(content.ptr(), r.offset, arrow.ptr(), r.arrow_hot, copy_sign.ptr(),
                                             none_sign.ptr(), out));
    EXPECT_EQ(out.hot_spot, r.hot_spot);
    gool::point arrow_at{r.hot_spot.x - r.arrow_hot.x, r.hot_spot.y - r.arrow_hot.y};
    gool::point content_at{r.hot_spot.x - r.offset.x, r.hot_spot.y - r.offset.y};
    gool::point sign_at{arrow_at.x + 2, arrow_at.y + 3};
    struct probe {
      gool::bitmap* picture;
      gool::point at;
      uint8_t red, green, blue, alpha;
    } probes[] = {
        {out.plain.ptr(), arrow_at, 255, 0, 0, 255},
        {out.plain.ptr(), sign_at, 255, 0, 0, 255},  // no sign on the plain one
        {out.copy.ptr(), sign_at, 0, 255, 0, 255},
        {out.none.ptr(), sign_at, 255, 255, 0, 255},
        {out.plain.ptr(), {content_at.x + 9, content_at.y + 9}, 0, 0, 96, 96},  // faded, premultiplied
    };
    for (const probe& p : probes) {
      ASSERT_NE(p.picture, nullptr);
      ASSERT_EQ(p.picture->size(), r.canvas);
      gool::argb px = p.picture->view().at(p.at.x, p.at.y);
      EXPECT_NEAR(px.alpha, p.alpha, 2) << p.at.x << "," << p.at.y;
      EXPECT_NEAR(px.red, p.red, 2);
      EXPECT_NEAR(px.green, p.green, 2);
      EXPECT_NEAR(px.blue, p.blue, 2);
    }
  }
  mswin::drag_pictures out;
  EXPECT_FALSE(mswin::compose_drag_pictures(content.ptr(), {0, 0}, nullptr, {0, 0}, nullptr, nullptr, out));
  tool::handle<gool::bitmap> empty(new gool::bitmap(gool::size{0, 0}, true, true));
  EXPECT_FALSE(mswin::compose_drag_pictures(empty.ptr(), {0, 0}, arrow.ptr(), {0, 0}, nullptr, nullptr, out));
}

// Scripts drag with Window.performDrag: the data object reaches the drop zone's "drop" handler as
// the event's data, and the call answers the effect the drop chose.
class ScriptDrag : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body style='margin:0'>"
         "<div id=source style='width:40px;height:20px'>drag me</div>"
         "<div id=zone style='height:50px'>zone</div>"
         "<div id=empty style='height:0'></div>"
         "<script>"
         "var zone = document.getElementById('zone');"
         "zone.on('dragaccept', function () { return true });"
         "zone.on('drop', function (e) { globalThis.dropped = JSON.stringify(e.data); return true });"
         "</script></body></html>");
    fit_to_window();
    ShowWindow(w, SW_SHOWNORMAL);
    pump();
    origin = {0, 0};
    ClientToScreen(w, &origin);
  }
  std::string script(const std::string& code) { return run(test_support::caught_script(code)); }
  POINT origin{};
};

TEST_F(ScriptDrag, PerformDragCarriesTheDataToTheDropZone) {
  enum input { DROP_ON_ZONE, DROP_OUTSIDE, ESCAPE, NO_INPUT };
  struct row {
    const char* what;
    const char* call;
    input user;
    const char* answer;
    const char* dropped;
  };
  const row rows[] = {
      {"text and JSON, moved", "Window.this.performDrag({text: 'hello', json: {n: 1}}, 'move', source)", DROP_ON_ZONE,
       "move", "{\"text\":\"hello\",\"json\":{\"n\":1}}"},
      {"copy is the default", "Window.this.performDrag({text: 'a'}, undefined, source)", DROP_ON_ZONE, "copy",
       "{\"text\":\"a\"}"},
      {"any: a move without Ctrl", "Window.this.performDrag({text: 'b'}, 'any', source)", DROP_ON_ZONE, "move",
       "{\"text\":\"b\"}"},
      {"html, link and files", "Window.this.performDrag({html: '<b>x</b>', link: {url: 'http://x/', caption: 'X'},"
       " file: ['file:///tmp/a', '/tmp/b']}, 'copy', source)", DROP_ON_ZONE, "copy",
       "{\"html\":\"<b>x</b>\",\"link\":{\"url\":\"http://x/\",\"caption\":\"X\"},"
       "\"file\":[\"file:///tmp/a\",\"file:///tmp/b\"]}"},
      {"with a picture of the script's own", "Window.this.performDrag({text: 'img'}, 'copy',"
       " new Graphics.Image(8, 8, function (g) {}), 2, 3)", DROP_ON_ZONE, "copy", "{\"text\":\"img\"}"},
      {"dropped where nobody accepts", "Window.this.performDrag({text: 'c'}, 'copy', source)", DROP_OUTSIDE, "null",
       "none"},
      {"cancelled with Escape", "Window.this.performDrag({text: 'd'}, 'copy', source)", ESCAPE, "null", "none"},
      {"a source that is neither element nor image", "Window.this.performDrag({text: 'e'}, 'copy', 42)", NO_INPUT,
       "null", "none"},
      {"an element without a box", "Window.this.performDrag({text: 'e'}, 'copy', document.getElementById('empty'))",
       NO_INPUT, "null", "none"},
      {"data that is not an object", "Window.this.performDrag('text', 'copy', source)", NO_INPUT,
       "TypeError: data object expected", "none"},
      {"an image item that is no image", "Window.this.performDrag({image: 5}, 'copy', source)", NO_INPUT,
       "TypeError: image expected", "none"},
      {"a data getter that throws", "Window.this.performDrag({get text() { throw new Error('no') }}, 'copy', source)",
       NO_INPUT, "Error: no", "none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    script("globalThis.dropped = 'none'; globalThis.source = document.getElementById('source')");
    switch (r.user) {
      case DROP_ON_ZONE:
        sys::headless::mouse_move(origin.x + 5, origin.y + 30);
        sys::headless::mouse_up(0);
        break;
      case DROP_OUTSIDE:
        sys::headless::mouse_move(origin.x + 5, origin.y + 10);
        sys::headless::mouse_up(0);
        break;
      case ESCAPE:
        sys::headless::mouse_move(origin.x + 5, origin.y + 30);
        sys::headless::key_press(VK_ESCAPE);
        break;
      case NO_INPUT:
        break;
    }
    EXPECT_EQ(script(r.call), r.answer);
    EXPECT_EQ(script("dropped"), r.dropped);
    pump();
  }
  // The drop zone removes the dragged element as the drag enters it: the drag ends with an answer.
  script("zone.on('dragenter', function () { document.getElementById('source').remove() });"
         "globalThis.dropped = 'none'");
  sys::headless::mouse_move(origin.x + 5, origin.y + 30);
  sys::headless::mouse_up(0);
  std::string answer = script("Window.this.performDrag({text: 'gone'}, 'copy', document.getElementById('source'))");
  EXPECT_TRUE(answer == "copy" || answer == "null") << answer;
  EXPECT_EQ(script("document.getElementById('source')"), "null");
  pump();
  // A window that has gone refuses the call.
  EXPECT_EQ(script("var other = new Window({html: '<p>x</p>'}); var o = other; other.close(); 0"), "0");
  pump();
  EXPECT_EQ(script("o.performDrag({text: 'x'}, 'copy', null)"), "TypeError: Window was deleted");
}

}  // namespace
}  // namespace test_api
