// Script drawing on pages the engine shows: the "graphics" canvas, element paint handlers, and the
// drawing classes (colours, paths, images, brushes) with their errors.
#include <gtest/gtest.h>

#include <string>
#include "host_document.h"
#include "support/caught_script.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

class ScriptGraphics : public test_api::HostDocument {
 protected:
  // The value of the code run in the page, or the exception it threw as "Name: message".
  std::string run(const std::string& code) { return HostDocument::run(test_support::caught_script(code)); }
  // The pixel at a point of the element's border box, from the last drawing.
  uint32_t at(const char16_t* id, int32_t dx, int32_t dy) {
    gool::rect b = box_of(id);
    return pixel(b.left + dx, b.top + dy);
  }
};

TEST_F(ScriptGraphics, CanvasShowsWhatWasDrawnSinceTheLastPaint) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=c style='behavior:graphics;width:40px;height:20px'></div></body></html>");
  fit_to_window();
  EXPECT_EQ(run("var g = document.$('#c').getContext('2d'); g.fillStyle = 'rgb(255,0,0)'; g.fillRect(0, 0, 10, 10);"
                "[g !== document.$('#c').getContext('2d'), String(document.$('#c').getContext('2D')), String(document.$('#c').getContext())].join()"),
            "true,null,null");
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"c", 5, 5), 0xFF0000u);
  EXPECT_EQ(at(u"c", 25, 5), 0xFFFFFFu);
  // Drawn again after the paint: only the new square shows.
  EXPECT_EQ(run("g.fillRect(20, 0, 10, 10); 1"), "1");
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"c", 5, 5), 0xFFFFFFu);
  EXPECT_EQ(at(u"c", 25, 5), 0xFF0000u);
  // Nothing drawn since: the same picture again.
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"c", 25, 5), 0xFF0000u);
  // canvasUpdate hands the painter the canvas's Graphics; clearRect rounds to whole pixels.
  EXPECT_EQ(run("document.$('#c').canvasUpdate(function (g) { g.fillStyle = Color.RGB(0, 0, 255); g.fillRect(0, 0, 40, 20);"
                "g.clearRect(0.4, 0.6, 10.5, 10.5) })"),
            "true");
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"c", 5, 5), 0xFFFFFFu);    // cleared: the page shows through
  EXPECT_EQ(at(u"c", 5, 0), 0x0000FFu);    // row 0 kept
  EXPECT_EQ(at(u"c", 11, 5), 0x0000FFu);   // column 11 kept
  EXPECT_EQ(at(u"c", 10, 11), 0xFFFFFFu);  // (10, 11) is inside (0,1)-(11,12)
  EXPECT_EQ(run("document.$('#c').canvasUpdate(5)"), "TypeError: function expected");
  EXPECT_EQ(run("document.$('#c').canvasUpdate(function () { throw new RangeError('painter failed') })"),
            "RangeError: painter failed");
}

TEST_F(ScriptGraphics, PaintHandlersDrawOnTheElement) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=a style='width:30px;height:30px'></div><div id=b style='width:30px;height:30px'></div>"
       "<div id=t style='width:30px;height:30px'></div></body></html>");
  fit_to_window();
  EXPECT_EQ(run("document.$('#a').paintContent = function (g) { g.fillStyle = '#00ff00'; g.beginPath(); g.rect(0, 0, 20, 20);"
                "g.fill(); g.pushLayer(0, 0, 5, 5); g.save(); return true };"
                "document.$('#b').paintContent = function (g) { throw new Error('broken painter') };"
                "document.$('#t').paintContent = function (g) { var r = []; try { g.pushLayer() } catch (e) { r.push(e.message) }"
                "try { g.pushLayer(0, 0, '10', 10) } catch (e) { r.push(e.message) }"
                "try { g.pushLayer(new Graphics.Path('M0,0 L1,1'), 'a') } catch (e) { r.push(e.message) }"
                "document.body.setAttribute('data-r', r.join('|')) }; 1"),
            "1");
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"a", 10, 10), 0x00FF00u);
  EXPECT_EQ(at(u"a", 25, 25), 0xFFFFFFu);
  EXPECT_EQ(run("document.body.getAttribute('data-r')"),
            "unrecognized parameters|width shall be a number|opacity shall be a float");
  // The throwing painter was reported and the page still painted.
  EXPECT_EQ(at(u"b", 10, 10), 0xFFFFFFu);
}

TEST_F(ScriptGraphics, ColoursPathsAndImages) {
  load("<html><body></body></html>");
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"String(Color.RGB(255, 0, 0, 128))", "#ff000080"},
      {"String(Color.RGB(255, 0, 0))", "#ff0000"},
      {"Math.round(Color.rgb(1, 0.5, 0).g * 255)", "127"},
      {"Color.rgb(1, 0.5, 0).toString('rgb')", "rgb(255,127,0)"},
      {"new Graphics.Color('#102030').toString('RGBA')", "#102030ff"},
      {"new Graphics.Color({})", "TypeError: Cannot coerce value to color"},
      {"Color.RGB(255, 0, 0, 128).valueOf()", "2130706687"},
      {"new Graphics.Path('M0,0 L10,0 L10,10 Z').bounds().join()", "0,0,10,10"},
      {"new Graphics.Path('X0,0')", "TypeError: wrong path initialization format"},
      {"new Graphics.Path(5).bounds().join()", "0,0,0,0"},
      {"new Graphics.Path('M0,0 L10,0 L10,10 Z').combine('UNION', new Graphics.Path())", "TypeError: wrong path combining mode"},
      {"var p = new Graphics.Path('M0,0 L10,0 L10,10 Z'); [p.isPointInside(8, 2), p.isPointInside(2, 8)].join()", "true,false"},
      {"new Graphics.Image(2, 3, function (g) {}).toBytes('raw').byteLength", "24"},
      {"new Graphics.Image(2, 3, function (g) {}).toBytes('gif')", "TypeError: unknown packaging"},
      {"new Graphics.Image(0, 10, function () {})", "RangeError: dimensions are less or equal to zero"},
      {"new Graphics.Image(100, 50)", "TypeError: no element and no painter callback provided"},
      {"new Graphics.Image(1e9, 1e9, function () {})", "RangeError: image is too large"},
      {"new Graphics.Image(2, 2, function () { throw new URIError('painter') })", "URIError: painter"},
      {"var i = new Graphics.Image(4, 4, 'red', function (g) {}); i.colorAt(1, 1).toString()", "#ff0000"},
      {"var i = new Graphics.Image(4, 4, function (g) { g.fillStyle = 'blue'; g.fillRect(0, 0, 2, 4) }); "
       "[i.colorAt(0, 0).toString(), i.colorAt(3, 0).toString()].join()",
       "#0000ff,#00000000"},
      // Two opaque pixels under "xor" leave alpha 0.
      {"var a = new Graphics.Image(2, 2, 'red', function () {}), b = new Graphics.Image(2, 2, 'blue', function () {});"
       "a.compose(b, 'xor').colorAt(0, 0).a",
       "0"},
      {"a.compose(b, 'SRC-OVER')", "TypeError: unknown operation"},
      {"a.compose(5, 'copy')", "TypeError: not an image"},
      {"a.compose(b, 'copy', 1, 1).colorAt(1, 1).toString() + ' ' + a.colorAt(0, 0).toString()", "#0000ff #00000000"},
      {"Graphics.Image.fromBytes(new ArrayBuffer(8))", "undefined"},
      {"var p2 = new Graphics.Image(3, 2, 'lime', function () {}); Graphics.Image.fromBytes(p2.toBytes('png')).colorAt(2, 1).toString()",
       "#00ff00"},
      {"Graphics.Brush.createLinearGradient(0, 0, 10, 0).addColorStop(0, 'red') instanceof Graphics.Brush", "true"},
      {"Graphics.Brush.createSolid('red').addColorStop(0, 'red')", "TypeError: not a gradient brush"},
      {"Object.prototype.toString.call(new Graphics.Color(1))", "[object Graphics.Color]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(ScriptGraphics, BadInputDrawsNothing) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=huge style='behavior:graphics' width=100000 height=100000></div>"
       "<div id=c style='behavior:graphics;width:20px;height:20px'></div><div id=k style='height:10px'></div>"
       "</body></html>");
  fit_to_window();
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      // A canvas beyond the image limits has no pixels: its drawing calls do nothing.
      {"var h = document.$('#huge').getContext('2d'); h.fillStyle = 'red'; h.fillRect(0, 0, 10, 10) instanceof Graphics", "true"},
      {"var g = document.$('#c').getContext('2d'); g.fillStyle = 'red';"
       "[g.fillRect(NaN, 0, 10, 10), g.clearRect(0, Infinity, 1, 1), g.moveTo(NaN, 1), g.arc(0, 0, NaN, 0, 1)].length",
       "4"},
      {"g.fillRect({valueOf() { throw new EvalError('no number') }}, 0, 1, 1)", "EvalError: no number"},
      {"new Graphics().fillRect(0, 0, 1, 1)", "TypeError: Graphics expected"},
      {"var kept; document.$('#k').paintContent = function (g) { kept = g }; 1", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"c", 5, 5), 0xFFFFFFu);
  // A Graphics kept after its paint handler returned draws nowhere.
  EXPECT_EQ(run("kept.fillRect(0, 0, 5, 5) instanceof Graphics"), "true");
}

}  // namespace
