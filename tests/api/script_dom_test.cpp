// The element members scripts use on a page the engine styles, lays out and shows: styles read
// and written, geometry in device-independent pixels, scrolling and occlusion, character marks
// and the selection of a text control.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include "host_document.h"
#include "sys/user/headless.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

class ScriptDom : public test_api::HostDocument {};

TEST_F(ScriptDom, StylesReadAndWritten) {
  load("<html><body><p id=p style='color:red;width:10px'>x</p><p id=q style='a:1;b:2;a:3'>y</p>"
       "<ul><li id=pic style='background-image:url(halvir:icon-copy-sign.png);list-style-image:url(halvir:icon-none-sign.png)'>z</li></ul></body></html>");
  fit_to_window();
  struct {
    const char* name;
    const char* code;
    const char* expected;
  } cases[] = {
      {"a camel-case name writes a run-time declaration",
       "var s = document.$('#p').style; s.backgroundColor = 'red'; [String(s.getPropertyValue('background-color')) == String(s.backgroundColor), String(s.backgroundColor) != 'undefined'].join()",
       "true,true"},
      {"names that are no properties", "var s = document.$('#p').style; [s.getPropertyValue('no-such'), s.setProperty('no-such', 1), JSON.stringify(s.removeProperty('no-such'))].join()",
       ",false,\"\""},
      {"removeProperty rewrites the attribute", "var p = document.$('#p'); var old = p.style.removeProperty('color'); [p.getAttribute('style'), old != ''].join()",
       "width:10px,true"},
      {"cssText keeps the last of a name", "document.$('#q').style.cssText", "b:2;a:3"},
      {"a bad variable value sets nothing", "var s = document.$('#p').style; var m; try { s.variables({ good: '1px', bad: '(' }) } catch (e) { m = e.name + ': ' + e.message } [m, s.variable('good')].join()",
       "TypeError: bad variable value,"},
      {"variables set and read", "var s = document.$('#p').style; s.variable('gap', '4px'); String(s.variable('gap'))", "4px"},
      {"pixels of a length", "document.$('#p').style.pixelsOf('width')", "10"},
      {"the colour of a colour property", "var c = document.$('#q').style.colorOf('color'); [c instanceof Graphics.Color, c.a].join()", "true,1"},
      {"colours of what is no colour", "var s = document.$('#p').style; [s.colorOf('width'), s.colorOf('no-such')].join()", ","},
      {"background and marker pictures", "var s = document.$('#pic').style; s.imageOf('background-image').width", "13"},
      {"other image names and none", "var s = document.$('#pic').style; [s.imageOf('border-image'), s.imageOf('foreground-image'), document.$('#p').style.imageOf('background-image')].join()", ",,"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.name;
  // The marker's picture arrives with its load.
  run("document.$('#pic').style.imageOf('list-style-image')");
  pump();
  EXPECT_EQ(run("document.$('#pic').style.imageOf('list-style-image').width"), "13");
}

TEST_F(ScriptDom, GeometryScrollingAndOcclusion) {
  v->window()->set_resolution({192, 192});
  load("<html><body style='margin:0'><div id=box style='width:100px;height:50px'>b</div>"
       "<div id=list style='height:40px;overflow:auto'><p id=first style='height:30px;margin:0'>1</p>"
       "<p id=second style='height:30px;margin:0'>2</p><p id=last style='height:30px;margin:0'>3</p></div></body></html>");
  fit_to_window();
  // Device pixels of the box, measured by the layout, halve into the script's units at 192 dpi.
  html::element* box = by_id(u"box");
  ASSERT_NE(box, nullptr);
  gool::rect device = box->border_box(v, 4);
  std::string expected = std::to_string(device.width() / 2) + "," + std::to_string(device.height() / 2);
  EXPECT_EQ(run("var r = document.$('#box').getBoundingClientRect(); [r.width, r.height, r.x === r.left].join()"),
            expected + ",true");
  EXPECT_EQ(run("var l = document.$('#list'); [l.scrollTo(0, 0), l.scrollTop].join()"), "false,0");
  EXPECT_EQ(run("var l = document.$('#list'); [l.$('#first').state.occluded, l.$('#last').state.occluded].join()"),
            "0,15");
  // To the end of the content, in device pixels: 90 of paragraphs in 40 of list.
  EXPECT_EQ(run("var l = document.$('#list'); [l.scrollTo(0, 50), l.scrollTop, l.scrollTo(0, 50)].join()"), "true,25,false");
  EXPECT_EQ(run("var l = document.$('#list'); [l.$('#first').state.occluded, l.$('#last').state.occluded].join()"),
            "15,0");
  EXPECT_EQ(run("document.$('#box').state.box('width', 'border')"), std::to_string(device.width() / 2));
  // Targets beyond the content stop at its ends (50 device pixels down at most).
  EXPECT_EQ(run("var l = document.$('#list'); l.scrollTo(0, 1000); var end = l.scrollTop; [end, l.scrollTo(0, -7), l.scrollTop].join()"),
            "25,true,0");
  EXPECT_EQ(run("var l = document.$('#list'); l.scrollTop = 900; l.scrollTop"), "25");
}

TEST_F(ScriptDom, CharacterMarks) {
  load("<html><body><p id=p>one misspelt word</p></body></html>");
  fit_to_window();
  // Names looked for and never given spend none of the sixteen mark bits.
  EXPECT_EQ(run("var t = document.$('#p').firstChild; var r = new Range([t, 1], [t, 1]); var found = '';"
                "for (var i = 0; i < 20; ++i) found += r.setToMark('never-given-' + i); found.length"),
            "0");
  EXPECT_EQ(run("var t = document.$('#p').firstChild; var r = new Range([t, 4], [t, 11]);"
                "[r.applyMark('x'), r.marks().join(), r.clearMark('x'), r.marks().length, r.clearMark('x')].join()"),
            "true,x,true,0,true");
  EXPECT_EQ(run("var t = document.$('#p').firstChild; var r = new Range([t, 4], [t, 11]); r.applyMark(['misspell']);"
                "var c = new Range([t, 6], [t, 6]); var word = c.setToMark('misspell');"
                "var d = new Range([t, 5], [t, 5]);"
                "[word, c.startOffset, c.endOffset, d.setToMark('MISSPELL'), new Range([t, 1], [t, 1]).setToMark('misspell') === ''].join()"),
            "misspel,4,10,misspel,true");
}

TEST_F(ScriptDom, StateLayoutQueries) {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<p style='margin:0;height:10px'>r</p>";
  load("<html><body style='margin:0'><div id=box style='margin-left:30px;margin-top:20px;width:100px;height:40px'>b</div>"
       "<div id=moved style='position:relative;left:0;width:50px;height:10px;transform:translate(10px,0)'></div>"
       "<div id=text style='width:200px'>one two three four five six seven eight nine ten</div>"
       "<div id=long style='height:30px;overflow:auto'>" + rows + "</div>"
       "<div id=short style='height:30px;overflow:auto'><p>1</p></div><button id=b>x</button></body></html>");
  fit_to_window();
  struct {
    const char* name;
    const char* code;
    const char* expected;
  } cases[] = {
      {"reconciliation: controls' choice, off, forced, back", "var s = document.$('#box').state; var r = [s.reconciliation];"
       "s.reconciliation = false; r.push(s.reconciliation, s.reactive); s.reactive = true; r.push(s.reconciliation);"
       "s.reconciliation = undefined; r.push(s.reconciliation, document.$('#b').state.reconciliation); r.join()",
       "true,false,false,true,true,true"},
      {"window points into the element and back", "var s = document.$('#box').state; [s.mapWindowToLocal(40, 25).join(' '), s.mapLocalToWindow(10, 5).join(' ')].join()",
       "10 5,40 25"},
      {"mapping goes through transforms", "var s = document.$('#moved').state; var r = document.$('#moved').getBoundingClientRect();"
       "[s.mapWindowToLocal(r.left + 15, r.top)[0], s.mapLocalToWindow(5, 0)[0] - r.left].join()",
       "5,15"},
      {"content height for a width, the box kept", "var e = document.$('#text'), s = e.state; var w = e.offsetWidth;"
       "[s.contentHeight(40) > s.contentHeight(2000), s.contentHeight() == s.contentHeight(Infinity), s.contentHeight('x') == s.contentHeight(), e.offsetWidth == w].join()",
       "true,true,true,true"},
      {"lengths in device pixels", "var s = document.$('#box').state; [s.pixelsIn('50%', 'horizontal'), s.pixelsIn('50%', 'vertical'), s.pixelsIn('12px'), s.pixelsIn('wide')].join()",
       "50,20,12,"},
      {"delayed measuring of long scrolling lists", "var b = document.body.state; [b.requestDelayedMeasure(), b.requestDelayedMeasure(), document.$('#short').state.requestDelayedMeasure()].join()",
       "true,false,false"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.name;
}

// A list scheduled for measuring is measured when its timer fires, and may be scheduled again.
TEST_F(ScriptDom, DelayedMeasureFiresOnItsTimer) {
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += "<p>r</p>";
  load("<html><body><div id=long style='height:30px;overflow:auto'>" + rows + "</div></body></html>");
  fit_to_window();
  EXPECT_EQ(run("var s = document.$('#long').state; [s.requestDelayedMeasure(), s.requestDelayedMeasure()].join()"), "true,false");
  bool again = false;
  for (int i = 0; i < 50 && !again; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pump();
    again = run("document.$('#long').state.requestDelayedMeasure()") == "true";
  }
  EXPECT_TRUE(again);
}

// Patching from virtual nodes keeps the children of an element whose state turns reconciliation
// off; its own attributes still follow.
TEST_F(ScriptDom, ReconciliationOffKeepsChildren) {
  load("<html><body><ul id=l></ul></body></html>");
  fit_to_window();
  EXPECT_EQ(run("var l = document.$('#l'); l.content(<ul><li>a</li><li>b</li></ul>); var u = l.firstChild;"
                "u.state.reconciliation = false; u.patch(<ul title='t'><li>x</li></ul>);"
                "[u.children.length, u.firstChild.textContent, u.getAttribute('title')].join()"),
            "2,a,t");
}

// A popup built from a VNode belongs to the document outside the tree, with its owner as parent;
// without options the VNode's attributes place it.
TEST_F(ScriptDom, PopupFromAVirtualNode) {
  load("<html><body><button id=owner>o</button></body></html>");
  fit_to_window();
  EXPECT_EQ(run("var o = document.$('#owner'); var p = o.popup(<menu class='m' x={5} y={6}><li>one</li></menu>);"
                "[p.tagName, p.className, p.parentElement === o, o.childNodes.length, p.firstChild.textContent].join()"),
            "MENU,m,true,1,one");
  EXPECT_EQ(run("var e; try { document.$('#owner').popup(42) } catch (x) { e = x.name + ': ' + x.message } e"),
            "TypeError: expecting element to popup");
}

// Script painters of layers: a function that answers true draws the layer in place of the
// engine, one that answers false (or throws) leaves it to the engine; a component's class methods
// are found when its element is mounted.
TEST_F(ScriptDom, ScriptPaintersOfLayers) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=taken style='width:40px;height:20px;background:red'></div>"
       "<div id=left style='width:40px;height:20px;background:red'></div>"
       "<div id=thrown style='width:40px;height:20px;background:red'></div><div id=host></div>"
       "<script>class Plain extends Element { paintBackground() { return true } render() { return <p style='margin:0;width:40px;height:20px;background:blue' /> } }"
       "document.$('#host').content(<Plain />)</script></body></html>");
  EXPECT_EQ(run("var calls = 0; document.$('#taken').paintBackground = function () { ++calls; return this.id == 'taken' };"
                "document.$('#left').paintBackground = () => false;"
                "document.$('#thrown').paintBackground = () => { throw new Error('painter failed') };"
                "typeof document.$('#taken').paintBackground"),
            "function");
  ASSERT_TRUE(draw());  // styles the component's element, which is mounted after
  ASSERT_TRUE(draw());
  EXPECT_EQ(pixel(10, 10), 0xFFFFFFu) << "the script took the background";
  EXPECT_EQ(pixel(10, 30), 0xFF0000u) << "the script left the background";
  EXPECT_EQ(pixel(10, 50), 0xFF0000u) << "a throwing painter draws nothing";
  EXPECT_EQ(pixel(10, 70), 0xFFFFFFu) << "the component's class paints its background";
  EXPECT_NE(run("calls"), "0");
  // A later assignment replaces the property only: the layer keeps the flag the setter gave it.
  EXPECT_EQ(run("document.$('#taken').paintBackground = 5; document.$('#taken').paintBackground"), "5");
}

// Elements whose scripts listen hear "sizechange" once per change of their size, after layout,
// through their subscriptions and their onsizechange handler; others are not told.
TEST_F(ScriptDom, SizeChangesReachListeningElements) {
  load("<html><body style='margin:0'><div id=wide style='width:50%;height:10px'></div>"
       "<div id=fixed style='width:40px;height:10px'></div><div id=quiet style='width:50%;height:10px'></div>"
       "<script>var heard = [];"
       "document.$('#wide').on('sizechange', function() { heard.push('on:' + this.clientWidth) });"
       "document.$('#wide').onsizechange = function() { heard.push('prop') };"
       "document.$('#fixed').onsizechange = function() { heard.push('fixed') };</script></body></html>");
  v->window()->on_size(200, 100);
  pump();
  run("heard = []");
  v->window()->on_size(300, 100);
  v->update_now(false);
  v->window()->on_size(320, 100);
  pump();
  EXPECT_EQ(run("heard.join()"), "on:160,prop");
  run("heard = []");
  v->window()->on_size(320, 200);
  pump();
  EXPECT_EQ(run("heard.join()"), "") << "a height change of the window leaves these sizes alone";
}

// An element that listens hears "visualstatechange" when its own style shows or hides it, with
// the reason 1 for shown and 0 for hidden.
TEST_F(ScriptDom, VisibilityChangesReachListeningElements) {
  load("<html><body><div id=box>b</div><div id=other>o</div>"
       "<script>var heard = [];"
       "document.$('#box').on('visualstatechange', function(e) { heard.push('on:' + e.reason) });"
       "document.$('#other').onclick = function() {};</script></body></html>");
  fit_to_window();
  pump();
  run("heard = []");
  run("document.$('#box').style.display = 'none'; document.$('#other').style.display = 'none'");
  pump();
  EXPECT_EQ(run("heard.join()"), "on:0");
  run("heard = []; document.$('#box').style.display = 'block'");
  pump();
  EXPECT_EQ(run("heard.join()"), "on:1");
  run("heard = []; document.$('#box').style.visibility = 'hidden'");
  pump();
  EXPECT_EQ(run("heard.join()"), "on:0");
}

// Rules on a sibling's state further back ("~") follow that state.
TEST_F(ScriptDom, SiblingRulesFollowAnEarlierSiblingsState) {
  load("<html><head><style>#c:hover ~ p { color: red } #c:hover ~ span ~ i { color: blue }</style></head>"
       "<body style='margin:0'><div id=c style='height:20px'>c</div><b>b</b><span>s</span><i id=i>i</i><p id=p>p</p></body></html>");
  fit_to_window();
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  auto colours = [&] {
    html::element* p = by_id(u"p");
    html::element* i = by_id(u"i");
    html::style* ps = html::as_style_record(p->used_style_for(v));
    html::style* is = html::as_style_record(i->used_style_for(v));
    return std::string(tool::to_string(html::get_style_property(*ps, html::css_property::PROP_COLOR)).c_str()) + "," +
           tool::to_string(html::get_style_property(*is, html::css_property::PROP_COLOR)).c_str();
  };
  std::string plain = colours();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  sys::headless::mouse_move(origin.x + 5, origin.y + 5);
  pump();
  EXPECT_EQ(colours(), "rgb(255,0,0),rgb(0,0,255)");
  sys::headless::mouse_move(origin.x + 5, origin.y + 150);
  pump();
  EXPECT_EQ(colours(), plain);
}

}  // namespace
