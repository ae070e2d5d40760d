// Script drawing on pages the engine shows: the "graphics" canvas, element paint handlers, and the
// drawing classes (colours, paths, images, brushes) with their errors.
#include <gtest/gtest.h>

#include <string>
#include <chrono>
#include <thread>
#include "host_document.h"
#include "support/caught_script.h"
#include "support/temp_dir.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

class ScriptGraphics : public test_api::HostDocument {
 protected:
  // The value of the code run in the page, or the exception it threw as "Name: message".
  std::string run(const std::string& code) { return HostDocument::run(test_support::caught_script(code)); }
  // Runs the code, then pumps the window until the global `done` is true (or 10 s pass); answers
  // the global `result`.
  std::string run_until_done(const std::string& code) {
    run("globalThis.done = false; globalThis.result = undefined;");
    std::string started = run(code);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run("done") != "true" && std::chrono::steady_clock::now() < until) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return run("String(result)");
  }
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

TEST_F(ScriptGraphics, ContentPainterComesBeforeTheControls) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=k style='behavior:graphics;width:20px;height:20px'></div>"
       "<div id=p style='behavior:graphics;width:20px;height:20px'></div></body></html>");
  fit_to_window();
  // Both canvases are drawn red; the painter of #k takes the layer (true), the one of #p does not.
  EXPECT_EQ(run("['k', 'p'].forEach(function (id) { var g = document.$('#' + id).getContext('2d');"
                "g.fillStyle = 'rgb(255,0,0)'; g.fillRect(0, 0, 20, 20) });"
                "document.$('#k').paintContent = function (g) { g.fillStyle = 'rgb(0,255,0)'; g.fillRect(0, 0, 10, 10); return true };"
                "document.$('#p').paintContent = function (g) { g.fillStyle = 'rgb(0,255,0)'; g.fillRect(0, 0, 10, 10); return false }; 1"),
            "1");
  ASSERT_TRUE(draw());
  EXPECT_EQ(at(u"k", 5, 5), 0x00FF00u);
  EXPECT_EQ(at(u"k", 15, 15), 0xFFFFFFu);  // the canvas was not drawn
  EXPECT_EQ(at(u"p", 15, 15), 0xFF0000u);  // the canvas drew after the painter, over it
  EXPECT_EQ(at(u"p", 5, 5), 0xFF0000u);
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

TEST_F(ScriptGraphics, TextIsMeasuredStyledAndDrawn) {
  load("<html><head><style>.big { font: 40px sans-serif } .w { font: 10px sans-serif }</style></head>"
       "<body style='margin:0;background:white'>"
       "<div id=c style='behavior:graphics;width:100px;height:60px'></div></body></html>");
  fit_to_window();
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"new Graphics.Text(5)", "TypeError: wrong text initialization parameters"},
      {"new Graphics.Text('a', 1)", "TypeError: wrong text initialization parameters"},
      {"new Graphics.Text()", "TypeError: wrong text initialization parameters"},
      {"var t = new Graphics.Text('a', ''); [t.class, Object.prototype.toString.call(t)].join()", ",[object Graphics.Text]"},
      {"t.font = '12px serif'; [t.style, t.font].join('|')", "font:12px serif|12px serif"},
      {"t.style = 'color:red'; [t.style, t.font].join('|')", "color:red|"},
      // One word: it cannot wrap, so its narrowest and widest widths are equal.
      {"var w = new Graphics.Text('word', 'w').width(); [w.length, w[0] > 10, w[0] === w[1], w[2] === w[0]].join()",
       "3,true,true,true"},
      {"new Graphics.Text('two words', 'w').width(100) instanceof Graphics.Text", "true"},
      {"new Graphics.Text('x', 'w').width('100').length", "3"},
      {"var m = new Graphics.Text('one', 'w'); [m.lines, m.lineMetrics(-1).length, m.lineMetrics(1).length,"
       "m.lineMetrics(0).length, m.lineChars(0), m.lineChars(1)].join('|')",
       "1|0|0|3|one|"},
      // Wrapped to a narrow width it breaks into one line per word; lines follow each other down.
      {"var n = new Graphics.Text('aa bb cc', 'w').width(5); [n.lines, n.lineChars(1).trim(),"
       "n.lineMetrics(1)[0] >= n.lineMetrics(0)[0] + n.lineMetrics(0)[1] - 0.01].join()",
       "3,bb,true"},
      // A class the page's style sheet knows sets the font the text is measured with.
      {"new Graphics.Text('M', 'big').height()[0] > 2 * new Graphics.Text('M', 'w').height()[0]", "true"},
      {"var h = new Graphics.Text('x', 'w'); h.height(50) instanceof Graphics.Text && h.height()[1]", "50"},
      {"var s = new Graphics.Text('old', 'w'); s.chars = 'new text'; s.chars", "new text"},
      {"Object.create(Graphics.Text.prototype).lines", "0"},
      {"var g = document.$('#c').getContext('2d'); g.draw(new Graphics.Text('x'), {fill: {}})",
       "TypeError: Cannot coerce value to color"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  // Drawn on the canvas in the fill colour, its box placed by the alignment: 3 puts the point at
  // the box's bottom-right, so the text lies above and left of it.
  EXPECT_EQ(run("var g = document.$('#c').getContext('2d');"
                "g.draw(new Graphics.Text('\u2588\u2588', 'big'), {x: 100, y: 60, fill: 'rgb(0,0,255)', alignment: 3}); 1"),
            "1");
  ASSERT_TRUE(draw());
  int blue = 0, other = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t p = at(u"c", x, y);
      if (p == 0x0000FFu) ++blue;
      else if (p != 0xFFFFFFu && (p & 0xFF) < 0x80) ++other;
    }
  EXPECT_GT(blue, 200);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(at(u"c", 2, 2), 0xFFFFFFu);  // the top-left corner stays clear of a right-aligned text
  // fillText lays its text out in the page too: drawn in the fill colour, its box's top-left at
  // the point.
  EXPECT_EQ(run("var f = document.$('#c').getContext('2d'); f.font = '40px sans-serif'; f.fillStyle = 'rgb(0,128,0)';"
                "f.fillText('\u2588\u2588', 0, 0); 1"),
            "1");
  ASSERT_TRUE(draw());
  int green = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) green += at(u"c", x, y) == 0x008000u;
  EXPECT_GT(green, 200);
}

TEST_F(ScriptGraphics, ImagesLoadedFromUrlsAndDrawnFromElements) {
  // A 3x2 PNG of opaque red, beside the page so that a relative URL finds it.
  static const char red_png[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x06"
      "\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x86\x19\x90"
      "\x39\x00\x9b\x7e\x0b\xf5\x72\xb0\xb9\x3c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  test_support::temp_dir dir;
  dir.write("red.png", std::string(red_png, sizeof red_png - 1));
  dir.write("notes.txt", "no picture");
  std::string page = "<html><body style='margin:0;background:white'>"
                     "<div id=e style='width:20px;height:10px;background:rgb(0,0,255);border:2px solid rgb(255,0,0)'></div>"
                     "</body></html>";
  std::string base8 = "file://" + dir / "";
  std::u16string base(base8.begin(), base8.end());
  ASSERT_EQ(api()->load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), base.c_str()), 1);
  fit_to_window();
  struct {
    const char* code;
    const char* expected;
  } loads[] = {
      {"Graphics.Image.load('red.png').then(i => { result = [i.width, i.height, i.colorAt(2, 1), i.src.endsWith('/red.png')]"
       ".join(); done = true })",
       "3,2,#ff0000,true"},
      {"Graphics.Image.load('missing.png').then(() => { result = 'loaded'; done = true },"
       "e => { result = String(e).replace(/[0-9]+$/, 'N'); done = true })",
       "load failure N"},
      {"Graphics.Image.load('notes.txt').then(() => { result = 'loaded'; done = true }, e => { result = e; done = true })",
       "unknown image format"},
  };
  for (const auto& c : loads) EXPECT_EQ(run_until_done(c.code), c.expected) << c.code;
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      // The element's border box, its borders included.
      {"var e = document.$('#e'), i = new Graphics.Image(e); [i.width, i.height, i.colorAt(0, 0), i.colorAt(12, 7)].join()",
       "24,14,#ff0000,#0000ff"},
      // Fitted into a target size, keeping its proportions.
      {"var f = new Graphics.Image(0, 0, 12, 12, e); [f.width, f.height, f.colorAt(6, 3)].join()", "12,7,#0000ff"},
      // A painter draws over the element.
      {"var p = new Graphics.Image(e, function (g) { g.fillStyle = 'rgb(0,255,0)'; g.fillRect(0, 0, 5, 5) });"
       "[p.colorAt(1, 1), p.colorAt(12, 7)].join()",
       "#00ff00,#0000ff"},
      {"new Graphics.Image(document.createElement('div')).width", "RangeError: dimensions are less or equal to zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(ScriptGraphics, LayersShapedByBoxesMasksAndFilters) {
  load("<html><body style='margin:0;background:white'>"
       "<div id=b style='width:20px;height:20px;padding:10px'></div>"
       "<div id=m style='width:20px;height:20px'></div>"
       "<div id=f style='width:20px;height:20px'></div>"
       "<div id=c style='behavior:graphics;width:20px;height:20px'></div></body></html>");
  fit_to_window();
  EXPECT_EQ(run("document.$('#b').paintContent = function (g) { g.pushLayer('content-box'); g.fillStyle = 'rgb(0,255,0)';"
                "g.fillRect(-50, -50, 200, 200); g.popLayer(); var r = [];"
                "try { g.pushLayer('Border-box') } catch (e) { r.push(e.message) }"
                "try { g.pushLayer(5) } catch (e) { r.push(e.message) }"
                "document.body.setAttribute('data-r', r.join('|')) };"
                // The mask's left half is opaque: the layer shows there only.
                "var mask = new Graphics.Image(20, 20, function (g) { g.fillStyle = 'black'; g.fillRect(0, 0, 10, 20) });"
                "document.$('#m').paintContent = function (g) { g.pushLayer(mask, true); g.fillStyle = 'rgb(255,0,0)';"
                "g.fillRect(0, 0, 20, 20) };"
                "document.$('#f').paintContent = function (g) { g.pushLayer(0, 0, 20, 20, 'grayscale(1)');"
                "g.fillStyle = 'rgb(255,0,0)'; g.fillRect(0, 0, 20, 20) };"
                "var cg = document.$('#c').getContext('2d'); var cr;"
                "try { cg.pushLayer('content-box') } catch (e) { cr = e.message } cr"),
            "layer shape is applicable only to element's graphics");
  ASSERT_TRUE(draw());
  EXPECT_EQ(run("document.body.getAttribute('data-r')"), "unknown box specifier|unrecognized parameters");
  EXPECT_EQ(at(u"b", 5, 5), 0xFFFFFFu);  // the padding stays clear
  EXPECT_EQ(at(u"b", 15, 15), 0x00FF00u);
  EXPECT_EQ(at(u"b", 35, 35), 0xFFFFFFu);
  EXPECT_EQ(at(u"m", 5, 10), 0xFF0000u);
  EXPECT_EQ(at(u"m", 15, 10), 0xFFFFFFu);
  uint32_t grey = at(u"f", 10, 10);
  EXPECT_NE(grey, 0xFF0000u);
  EXPECT_EQ(grey >> 16, grey & 0xFF) << std::hex << grey;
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
