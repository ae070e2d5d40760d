// The element members scripts use on a page the engine styles, lays out and shows: styles read
// and written, geometry in device-independent pixels, scrolling and occlusion, character marks
// and the selection of a text control.
#include <gtest/gtest.h>

#include <string>
#include "host_document.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

class ScriptDom : public test_api::HostDocument {
 protected:
  // The completion value of the script run in the page's context, as text.
  std::string run(const std::string& code) {
    html::element* d = v->document();
    auto* cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
    if (!cx) return "no context";
    JSValue r = JS_UNDEFINED;
    if (!cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("check.js"), &r)) {
      JS_FreeValue(cx->ctx(), r);
      return "exception";
    }
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
};

TEST_F(ScriptDom, StylesReadAndWritten) {
  load("<html><body><p id=p style='color:red;width:10px'>x</p><p id=q style='a:1;b:2;a:3'>y</p></body></html>");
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
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.name;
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

}  // namespace
