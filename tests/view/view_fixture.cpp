/*
 * Gives each test a view on a fake window and fills it with documents parsed from markup. SetUp
 * comes first, replace_view may then swap the view, and load parses into the view that is current
 * at that moment. load_laid_out adds styles and boxes to what load made. keep_fixture_styles
 * records those styles and restores them through a global hook until TearDown.
 */
#include "view_fixture.h"

#include <string>
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "layout_fixture.h"
#include "support/dom_fakes.h"

namespace view_test {

void ViewTest::SetUp() {
  ASSERT_NE(dom_test::test_null_style(), nullptr);  // the fake style services are installed
  view = new html::host_view();
  view->window()->set_window(&window);
  view->attach(0x1000 + uintptr_t(this));
}

void ViewTest::TearDown() {
  view->on_destroy();
  view->window()->set_window(nullptr);
  // The hook holds a pointer to this fixture, so it must not outlive the test.
  if (!kept_styles.empty()) dom_test::resolve_hook = nullptr;
  kept_styles.clear();
  doc = nullptr;
  view = nullptr;
}

void ViewTest::keep_fixture_styles() {
  kept_styles.clear();
  if (!doc) return;
  doc->for_each_element([this](html::element* e) {
    kept_styles[e] = e->used_style;
    return false;
  });
  dom_test::resolve_hook = [this](html::element* e, html::view*) {
    if (auto it = kept_styles.find(e); it != kept_styles.end()) e->used_style = e->computed_style = it->second;
  };
}

void ViewTest::replace_view(html::host_view* v) {
  view->window()->set_window(nullptr);
  view->attach(0);
  view = v;
  view->window()->set_window(&window);
}

html::element* ViewTest::load(const char* markup) {
  tool::handle<html::document> d(
      new html::document(tool::chars("http://example.com/index.html"), html::TAG_HTML));
  // The UTF-8 byte order mark tells the parser the encoding, so the markup needs no declaration of
  // its own.
  std::string bytes = std::string("\xEF\xBB\xBF") + markup;
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   d->document_url());
  html::parse_html(view.ptr(), in, d, d.ptr());
  doc = d.ptr();
  view->set_document(d.ptr());
  return d.ptr();
}

html::element* ViewTest::load_laid_out(const char* markup, int32_t width, int32_t height) {
  load(markup);
  // The fixture styles every element but the document itself.
  doc->used_style = doc->computed_style = layout_fixture::style_for(html::TAG_HTML, u"margin:0");
  layout_fixture::apply_styles(doc);
  layout_fixture::layout_root(doc, width, height);
  return doc.ptr();
}

html::element* ViewTest::by_id(const char* id) {
  // Widens char by char, which is right for ASCII ids only.
  std::u16string wide(id, id + std::char_traits<char>::length(id));
  return static_cast<html::document*>(doc.ptr())->find_by_id(tool::wchars(wide.data(), wide.size()));
}

}  // namespace view_test
