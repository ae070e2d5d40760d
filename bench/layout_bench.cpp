// Laying out a document of 10,000 blocks (a thousand sections of ten blocks with margins, borders,
// paddings, percentage and fixed widths), a 1 MB text document of paragraphs at 800 px, a
// horizontal-wrap flow of 2,000 items, thousands of left floats and a table of 10,000 rows of 5
// cells, against litehtml rendering the same markup (the wrap as inline blocks, its nearest form).
#include <benchmark/benchmark.h>
#include <string>
#include "backends/direct2d/text_flow_analysis.h"
#include "dom/element.h"
#include "layout/text/text_flow.h"
#include "layout_fixture.h"
#ifdef HALVIR_BENCH_LITEHTML
#include <litehtml/litehtml.h>
#include <cstring>
#endif

namespace {

const std::string& sample_document() {
  static const std::string doc = [] {
    std::string s = "<html style='margin:0'><body style='margin:0'>";
    for (int i = 0; i < 1000; ++i) {
      s += "<div style='margin:10px 0;padding:4px;border:1px solid'>";
      for (int j = 0; j < 10; ++j) {
        s += j % 3 == 0   ? "<div style='height:12px;margin:6px 20px'></div>"
             : j % 3 == 1 ? "<div style='width:50%;height:8px;margin-top:4px;padding:2px'></div>"
                          : "<div style='width:300px;height:10px;margin-bottom:-2px'></div>";
      }
      s += "</div>";
    }
    return s + "</body></html>";
  }();
  return doc;
}

// Every element measured again, as after a restyle of the whole document.
void invalidate(html::element* e) {
  e->flags &= ~html::element_flags::LAYOUT_VALID;
  for (int i = 0; i < e->children.length(); ++i)
    if (html::element* c = html::as_element(e->children[i])) invalidate(c);
}

void BM_layout_first(benchmark::State& state) {
  tool::handle<html::element> root = layout_fixture::parse(sample_document());
  layout_fixture::apply_styles(root);
  for (auto _ : state) {
    invalidate(root);
    layout_fixture::layout_root(root, 800, 600);
    benchmark::DoNotOptimize(root->layout->height);
  }
  state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_layout_first)->Unit(benchmark::kMillisecond);

// The document laid out once, then again at alternating widths (the passes run, nothing is
// measured or shaped again).
void resize_loop(benchmark::State& state, const std::string& markup) {
  tool::handle<html::element> root = layout_fixture::parse(markup);
  layout_fixture::apply_styles(root);
  layout_fixture::layout_root(root, 800, 600);
  int32_t w = 800;
  for (auto _ : state) {
    w = w == 800 ? 801 : 800;
    layout_fixture::layout_root(root, w, 600);
    benchmark::DoNotOptimize(root->layout->height);
  }
}

void BM_layout_resize(benchmark::State& state) {
  resize_loop(state, sample_document());
  state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_layout_resize)->Unit(benchmark::kMillisecond);

// About 1 MB of text: paragraphs of words of varied lengths.
const std::string& text_document() {
  static const std::string doc = [] {
    static const char* words[] = {"layout", "of",        "text",  "breaks",        "lines", "at",   "spaces",
                                  "and",    "fits",      "words", "into",          "the",   "band", "between",
                                  "floats", "paragraph", "a",     "justification", "width", "glyph"};
    std::string s = "<html style='margin:0'><body style='margin:0;font-size:16px;font-family:DejaVu Sans'>";
    uint32_t seed = 1;
    while (s.size() < 1000000) {
      s += "<p style='margin:0 0 8px'>";
      for (int w = 0; w < 90; ++w) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 20];
        s += ' ';
      }
      s += "</p>";
    }
    return s + "</body></html>";
  }();
  return doc;
}

// Text flows analysed again, as after a change of their content.
void drop_flows(html::element* e) {
  if (auto* f = tool::type_cast<html::tflow::text_flow>(e->layout.ptr())) f->reset();
  e->layout->min_width = e->layout->min_height = html::UNDEFINED_SIZE;
  for (int i = 0; i < e->children.length(); ++i)
    if (html::element* c = html::as_element(e->children[i])) drop_flows(c);
}

d2d::application& fonts() {
  static d2d::application app;
  d2d::install_text_layout(app);
  return app;
}

// The document measured, its texts shaped and laid out, as at its first showing.
void first_layout_loop(benchmark::State& state, const std::string& markup) {
  fonts();
  tool::handle<html::element> root = layout_fixture::parse(markup);
  layout_fixture::apply_styles(root);
  for (auto _ : state) {
    invalidate(root);
    drop_flows(root);
    layout_fixture::layout_root(root, 800, 600);
    benchmark::DoNotOptimize(root->layout->height);
  }
}

// Shaping and line layout of every paragraph.
void BM_text_layout_first(benchmark::State& state) {
  first_layout_loop(state, text_document());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text_document().size()));
}
BENCHMARK(BM_text_layout_first)->Unit(benchmark::kMillisecond);

// Lines again at a new width: the shaped flows stay.
void BM_text_layout_resize(benchmark::State& state) {
  fonts();
  resize_loop(state, text_document());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text_document().size()));
}
BENCHMARK(BM_text_layout_resize)->Unit(benchmark::kMillisecond);

// Left floats of a few sizes filling rows of a 800 px body, as a gallery of thumbnails does.
std::string floats_document(int count) {
  std::string s = "<html style='margin:0'><body style='margin:0'>";
  for (int i = 0; i < count; ++i)
    s += i % 3 == 0   ? "<div style='float:left;width:60px;height:40px'></div>"
         : i % 3 == 1 ? "<div style='float:left;width:90px;height:30px;margin:2px'></div>"
                      : "<div style='float:left;width:45px;height:50px'></div>";
  return s + "</body></html>";
}

// Every float placed again: each placement looks at the floats beside its band only.
void BM_layout_floats(benchmark::State& state) {
  int count = int(state.range(0));
  tool::handle<html::element> root = layout_fixture::parse(floats_document(count));
  layout_fixture::apply_styles(root);
  for (auto _ : state) {
    invalidate(root);
    layout_fixture::layout_root(root, 800, 600);
    benchmark::DoNotOptimize(root->layout->height);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_layout_floats)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// 2,000 items of varied widths with margins, wrapping in rows of the viewport; `inline_blocks` writes
// the same items as inline blocks in a plain block, for a peer without the flow.
std::string wrap_document(bool inline_blocks) {
  std::string s = "<html style='margin:0'><body style='margin:0'>";
  // The container fills the viewport, so that a resize forms the rows again.
  s += inline_blocks ? "<div>" : "<div style='flow:horizontal-wrap'>";
  for (int i = 0; i < 2000; ++i) {
    s += "<div style='";
    if (inline_blocks) s += "display:inline-block;";
    s += "width:" + std::to_string(20 + i % 7 * 9) + "px;height:" + std::to_string(12 + i % 3 * 4) +
         "px;margin:2px 3px'></div>";
  }
  return s + "</div></body></html>";
}

const std::string& wrap_flow_document() {
  static const std::string doc = wrap_document(false);
  return doc;
}

void BM_wrap_layout_first(benchmark::State& state) {
  tool::handle<html::element> root = layout_fixture::parse(wrap_flow_document());
  layout_fixture::apply_styles(root);
  for (auto _ : state) {
    invalidate(root);
    layout_fixture::layout_root(root, 800, 600);
    benchmark::DoNotOptimize(root->layout->height);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_wrap_layout_first)->Unit(benchmark::kMillisecond);

// The rows formed again at a new width.
void BM_wrap_layout_resize(benchmark::State& state) {
  resize_loop(state, wrap_flow_document());
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_wrap_layout_resize)->Unit(benchmark::kMillisecond);

// A data table: 10,000 rows of 5 cells, each cell a short text, cells with borders and paddings.
const std::string& table_document() {
  static const std::string doc = [] {
    std::string s =
        "<html style='margin:0'><body style='margin:0;font-size:12px;font-family:DejaVu Sans'>"
        "<table style='width:100%;border-spacing:0;padding:0'><tbody>";
    for (int r = 0; r < 10000; ++r) {
      s += "<tr>";
      for (int c = 0; c < 5; ++c)
        s += "<td style='padding:1px 4px;border:1px solid'>r" + std::to_string(r) + "c" + std::to_string(c) + "</td>";
      s += "</tr>";
    }
    return s + "</tbody></table></body></html>";
  }();
  return doc;
}

// Measuring, shaping the cells' texts and the passes.
void BM_table_layout_first(benchmark::State& state) {
  first_layout_loop(state, table_document());
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_table_layout_first)->Unit(benchmark::kMillisecond);

// The columns and rows again at a new width; the table is measured and its texts shaped once.
void BM_table_layout_resize(benchmark::State& state) {
  fonts();
  resize_loop(state, table_document());
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_table_layout_resize)->Unit(benchmark::kMillisecond);

#ifdef HALVIR_BENCH_LITEHTML
// A container that measures nothing: the markup holds no text.
class quiet_container : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) fm->ascent = size, fm->descent = size / 4, fm->height = size + size / 4, fm->x_height = size / 2;
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override {
    return int(std::strlen(text)) * 7;
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, 800, 600);
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 800;
    media.height = media.device_height = 600;
    media.color = 8;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture = "";
  }
};

litehtml::context& litehtml_context() {
  static litehtml::context ctx = [] {
    litehtml::context c;
    c.load_master_stylesheet(
        "html, body, div, p { display: block; } table { display: table; } tbody { display: table-row-group; }"
        "tr { display: table-row; } td { display: table-cell; }");
    return c;
  }();
  return ctx;
}

// The markup parsed once, then rendered at alternating widths.
void litehtml_resize_loop(benchmark::State& state, const std::string& markup) {
  quiet_container container;
  litehtml::document::ptr doc =
      litehtml::document::createFromString(markup.c_str(), &container, &litehtml_context());
  int w = 800;
  for (auto _ : state) {
    w = w == 800 ? 801 : 800;
    benchmark::DoNotOptimize(doc->render(w));
  }
}

void BM_litehtml_render(benchmark::State& state) {
  litehtml_resize_loop(state, sample_document());
  state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_litehtml_render)->Unit(benchmark::kMillisecond);

// The text document; the container measures text as 7 px per byte and draws nothing.
void BM_litehtml_text_render(benchmark::State& state) {
  litehtml_resize_loop(state, text_document());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text_document().size()));
}
BENCHMARK(BM_litehtml_text_render)->Unit(benchmark::kMillisecond);

void BM_litehtml_floats(benchmark::State& state) {
  int count = int(state.range(0));
  litehtml_resize_loop(state, floats_document(count));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_litehtml_floats)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_litehtml_inline_block_render(benchmark::State& state) {
  static const std::string doc = wrap_document(true);
  litehtml_resize_loop(state, doc);
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_litehtml_inline_block_render)->Unit(benchmark::kMillisecond);

// The data table; the container measures each cell's text as 7 px per byte.
void BM_litehtml_table_render(benchmark::State& state) {
  litehtml_resize_loop(state, table_document());
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_litehtml_table_render)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
