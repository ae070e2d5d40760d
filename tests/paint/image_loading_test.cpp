// Images of a document: records shared per URL, a failed load, and an image whose data arrives after
// the page was laid out (the element takes its natural size on the next layout).
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include "dom/document_images.h"
#include "dom/element_state.h"
#include "dom/ports/request.h"
#include "layout/block_image.h"
#include "layout/layout_style.h"
#include "layout_fixture.h"
#include "page_render.h"
#include "styled_document.h"
#include "view/view_images.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string data_dir() {
  const char* d = std::getenv("HALVIR_TEST_DATA");
  return d ? std::string(d) + "/paint/" : std::string();
}

struct loaded_page {
  tool::handle<html::document> doc;
  explicit loaded_page(const std::string& markup) {
    // The renderer installs the text shaping and painting services the layout of lines needs.
    page_render::page services("<p></p>", 1, 1);
    html::install_document_images();
    std::vector<uint8_t> bytes(markup.begin(), markup.end());
    doc = styled_document::load(bytes, (data_dir() + "page.html").c_str());
    lay_out();
  }
  // Inline content is laid out when its lines are first asked for.
  void lay_out() {
    layout_fixture::layout_root(doc, 300, 200);
    layout_fixture::dump_boxes(doc);
  }
  html::element* by_id(const char16_t* id) { return doc->find_by_id(tool::wchars(id)); }
};

TEST(document_images, one_record_per_url) {
  ASSERT_FALSE(data_dir().empty()) << "HALVIR_TEST_DATA names the fixtures folder";
  loaded_page p("<html><body></body></html>");
  html::document* d = p.doc;
  html::image_use a = html::image_for_url(d, "images/wide.png");
  html::image_use b = html::image_for_url(d, "images/wide.png");
  EXPECT_EQ(a.rec.ptr(), b.rec.ptr());
  EXPECT_EQ(a.base.ptr(), nullptr);
  // A fragment makes two records: the file's and the fragment's.
  html::image_use f = html::image_for_url(d, "images/wide.png#part");
  EXPECT_NE(f.rec.ptr(), a.rec.ptr());
  EXPECT_EQ(f.base.ptr(), a.rec.ptr());
  EXPECT_EQ(html::image_for_url(d, "").rec.ptr(), html::empty_image_record());
  // Resolving loads once; a second resolution asks for nothing.
  EXPECT_FALSE(html::resolve_image(d, a, nullptr, d));
  ASSERT_TRUE(a.rec->image);
  EXPECT_EQ(a.rec->image->size(), gool::size(40, 20));
  EXPECT_TRUE(a.rec->requested());
}

TEST(document_images, elements_with_one_source_share_its_record) {
  loaded_page p(
      "<html><body>x <img id='a' src='images/wide.png'><img id='b' src='images/wide.png'></body></html>");
  html::block_image_data* a = html::image_data_of(p.by_id(u"a"));
  html::block_image_data* b = html::image_data_of(p.by_id(u"b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->use.rec.ptr(), b->use.rec.ptr());
  EXPECT_EQ(p.by_id(u"a")->layout->width, 40);
}

TEST(document_images, broken_source_stays_incomplete_and_empty) {
  loaded_page p("<html><body>x <img id='a' src='images/none.png'></body></html>");
  html::element* img = p.by_id(u"a");
  html::block_image_data* d = html::image_data_of(img);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->use.rec->requested());
  EXPECT_FALSE(d->use.rec->image);
  EXPECT_TRUE(img->state & html::state_bits::INCOMPLETE);
  EXPECT_EQ(img->layout->width, 0);
  EXPECT_EQ(html::block_image_foreground(img), nullptr);
}

TEST(document_images, data_arriving_after_layout_sizes_the_element) {
  loaded_page p("<html><body>x <img id='a' src='images/later.png'></body></html>");
  html::element* img = p.by_id(u"a");
  html::block_image_data* d = html::image_data_of(img);
  ASSERT_TRUE(d);
  EXPECT_EQ(img->layout->width, 0);
  tool::handle<html::request> rq(new html::request(d->use.rec->url, html::DATA_IMAGE));
  std::vector<uint8_t> png = file_bytes(data_dir() + "images/wide.png");
  ASSERT_FALSE(png.empty());
  rq->data = tool::bytes(png.data(), png.size());
  rq->complete_local(true, 200);
  html::take_image_data(p.doc, nullptr, rq);
  EXPECT_FALSE(img->state & html::state_bits::INCOMPLETE);
  ASSERT_TRUE(d->use.rec->image);
  // The natural size is measured again, now from the image.
  EXPECT_FALSE(html::defined(img->layout->max_width));
  img->calc_intrinsic_widths(nullptr);
  EXPECT_EQ(img->layout->max_width, 40);
  EXPECT_EQ(img->layout->max_height, 20);
}

}  // namespace
