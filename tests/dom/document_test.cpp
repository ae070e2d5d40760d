#include "dom/document.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <thread>
#include "dom/attribute_names.h"
#include "dom/ports/request.h"
#include "dom/svg_document.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::make;
using html::document;
using html::element;

namespace {

tool::handle<document> new_document(const char* url = "http://example.com/app/main.html") {
  return new document(tool::chars(url), html::TAG_HTML);
}

class fake_request : public html::request {
 public:
  fake_request(const char* u, int type) : url_(u), type_(type) {}
  tool::string url() const override { return url_; }
  int data_type() const override { return type_; }

 private:
  tool::string url_;
  int type_;
};

class fake_image : public html::image_rec {
 public:
  void drop_device_caches() override { ++drops; }
  int drops = 0;
};

class fake_app : public html::application_port {
 public:
  tool::bytes builtin_resource(tool::chars path) override {
    static const char sheet[] = "html{}";
    if (path == tool::chars("master.css")) return tool::bytes(reinterpret_cast<const uint8_t*>(sheet), 6);
    return tool::bytes();
  }
};

class counting_handler : public html::document_data_handler {
 public:
  void on_image_data(document*, html::view*, html::request*) override { ++images; }
  void on_style_data(document*, html::view*, html::request*) override { ++styles; }
  void on_cursor_data(document*, html::view*, html::request*) override { ++cursors; }
  int images = 0, styles = 0, cursors = 0;
};

int host_calls = 0;
bool host_loader(html::request* rq) {
  ++host_calls;
  rq->data.push(uint8_t('x'));
  return true;
}

}  // namespace

// Relative references against the page's URL, given to the constructor or as the base URL. A page
// named by a path resolves beside itself, a relative path being taken from the working folder.
TEST(Document, ResolvesReferencesBesideThePage) {
  const std::string cwd = std::filesystem::current_path().lexically_normal().string();
  const std::string here = "file://" + cwd + (cwd.back() == '/' ? "" : "/");
  struct row {
    const char* base;
    const char* relative;
    std::string resolved;
  } const rows[] = {
      {"/home/app/page.html", "img/x.png", "file:///home/app/img/x.png"},
      {"/home/app/page.html", "../x.png", "file:///home/x.png"},
      {"/home/app/page.html", "./a/../b/./c.png", "file:///home/app/b/c.png"},
      {"/home/app/page.html", "/abs.png", "file:///abs.png"},
      {"/home/app/page.html", "http://h/p", "http://h/p"},
      {"/home/app/page.html", "data:text/plain,a/b", "data:text/plain,a/b"},
      {"/home/app/page.html", "x.css?v=2#top", "file:///home/app/x.css?v=2#top"},
      {"/home/app/page.html?q=1#f", "x.css", "file:///home/app/x.css"},
      {"file:///a/b.html", "c.png", "file:///a/c.png"},
      {"file:///a/b.html", "../../c.png", "file:///c.png"},
      {"http://example.com/app/main.html", "img/x.png", "http://example.com/app/img/x.png"},
      {"http://example.com/app/main.html", "/x.css", "http://example.com/x.css"},
      {"http://example.com/app/main.html", "//cdn.example.com/x.js", "http://cdn.example.com/x.js"},
      {"https://example.com:8443/a/", "b", "https://example.com:8443/a/b"},
      {"pages/page.html", "img/x.png", here + "pages/img/x.png"},
      {"pages/page.html", "../x.png", here + "x.png"},
      {"./pages/../page.html", "x.css", here + "x.css"},
      {"page.html", "/abs.png", "file:///abs.png"},
      {"page.html", "http://h/p", "http://h/p"},
  };
  for (const row& r : rows) {
    tool::handle<document> d = new_document(r.base);
    EXPECT_EQ(std::string(d->resolve_url(tool::chars(r.relative)).c_str()), r.resolved)
        << r.base << " + " << r.relative;
    tool::handle<document> b = new_document();
    b->set_base_url(tool::chars(r.base));
    EXPECT_EQ(std::string(b->resolve_url(tool::chars(r.relative)).c_str()), r.resolved)
        << "base " << r.base << " + " << r.relative;
  }
}

// The URL a page opened by its path reports: absolute paths as today, relative ones from the working
// folder; URLs with a scheme as given.
TEST(Document, PageNamedByAPathHasAnAbsoluteFileUrl) {
  const std::string cwd = std::filesystem::current_path().lexically_normal().string();
  const std::string here = "file://" + cwd + (cwd.back() == '/' ? "" : "/");
  struct row {
    const char* given;
    std::string url;
  } const rows[] = {
      {"/home/app/page.html", "file:///home/app/page.html"},
      {"tests/x.html", here + "tests/x.html"},
      {"tests/x.html#part", here + "tests/x.html#part"},
      {"file:///home/app/page.html", "file:///home/app/page.html"},
      {"http://example.com/app/main.html", "http://example.com/app/main.html"},
      {"halvir:master.css", "halvir:master.css"},
      {"", ""},
  };
  for (const row& r : rows) {
    tool::handle<document> d = new_document(r.given);
    EXPECT_EQ(std::string(d->document_url().c_str()), r.url) << r.given;
    d->set_url(tool::chars(r.given));
    EXPECT_EQ(std::string(d->document_url().c_str()), r.url) << "set_url " << r.given;
  }
}

TEST(Document, Construction) {
  tool::handle<document> d = new_document();
  EXPECT_EQ(d->url().hostname, tool::string("example.com"));
  // no base URL: the document URL answers
  EXPECT_EQ(&d->base_url(), &d->url());
  d->set_base_url(tool::chars("http://cdn.example.com/lib/"));
  EXPECT_EQ(d->base_url().hostname, tool::string("cdn.example.com"));
  EXPECT_EQ(d->resolve_url(tool::chars("x.css")), tool::string("http://cdn.example.com/lib/x.css"));
  EXPECT_TRUE(d->is_document());
  EXPECT_EQ(d->get_document(), d.ptr());
  EXPECT_EQ(d->flow_kind(), 1);
  EXPECT_EQ(d->class_name(), tool::chars("document"));
  EXPECT_TRUE(tool::type_cast<html::block_vertical>(d.ptr()));
  EXPECT_TRUE(tool::type_cast<html::block>(d.ptr()));
  EXPECT_TRUE(d->style_bag());
  EXPECT_EQ(d->load_state, html::DOC_NOT_LOADED);
  EXPECT_EQ(d->next_style_unit(), 65);
  EXPECT_EQ(d->next_style_unit(), 66);
  EXPECT_FALSE(d->is_loading());
  EXPECT_EQ(tool::handle<document>(new document(tool::chars(""), 0xFFFFFFFE))->tag, 0u);

  tool::handle<html::svg_document> svg(new html::svg_document(tool::chars("file:///a.svg"), html::TAG_SVG));
  EXPECT_EQ(svg->flow_kind(), 16);
  EXPECT_TRUE(svg->is_svg_root());
  EXPECT_FALSE(d->is_svg_root());
  EXPECT_EQ(svg->class_name(), tool::chars("svg_document"));
  EXPECT_TRUE(tool::type_cast<document>(svg.ptr()));
  EXPECT_TRUE(tool::type_cast<html::svg_document_layout_data>(svg->layout.ptr()));
}

TEST(Document, SvgBaseStyle) {
  dom_test::fake_view v;
  tool::handle<dom_test::fake_style> view_default(new dom_test::fake_style(html::DISPLAY_BLOCK));
  v.root_style = view_default;
  tool::handle<html::svg_document> svg(new html::svg_document(tool::chars(""), html::TAG_SVG));
  EXPECT_EQ(svg->base_style(&v), view_default.ptr());
  tool::handle<element> frame = dom_test::make_with_display(html::TAG_FRAME, html::DISPLAY_INLINE);
  add(frame, svg);
  EXPECT_EQ(svg->base_style(&v), frame->used_style.ptr());
  svg->root_style = new dom_test::fake_style(html::DISPLAY_INLINE_BLOCK);
  EXPECT_EQ(svg->base_style(&v), svg->root_style.ptr());
}

TEST(Document, ViewAndAttachment) {
  dom_test::fake_view v;
  tool::handle<fake_app> app(new fake_app());
  v.app = app;
  tool::handle<document> top = new_document();
  EXPECT_FALSE(top->is_attached());
  EXPECT_EQ(top->get_view(), nullptr);
  top->script = new html::script_context();
  top->set_view(&v);
  EXPECT_TRUE(top->is_attached());
  EXPECT_TRUE(top->is_view_root());
  EXPECT_EQ(top->get_view(), &v);
  EXPECT_EQ(top->application.ptr(), app.ptr());
  EXPECT_TRUE(top->script);

  // a document in a frame answers the frame's view
  element* frame = add(top, make(html::TAG_FRAME));
  tool::handle<document> inner = new_document("http://example.com/inner.html");
  add(frame, inner);
  EXPECT_EQ(inner->get_view(), &v);
  EXPECT_TRUE(inner->is_attached());
  EXPECT_FALSE(inner->is_view_root());
  EXPECT_EQ(inner->containing_document(), top.ptr());
  EXPECT_EQ(inner->containing_element(), frame);
  inner->index = -1;
  EXPECT_FALSE(inner->is_attached());
  inner->index = 0;

  top->set_view(nullptr);
  EXPECT_FALSE(top->script);
  EXPECT_FALSE(top->is_attached());
  {
    dom_test::fake_view gone;
    top->set_view(&gone);
    EXPECT_TRUE(top->is_view_root());
  }
  EXPECT_EQ(top->get_view(), nullptr);  // the view died
  frame->remove_child(inner);
}

TEST(Document, DebugModeIsInherited) {
  dom_test::fake_view v;
  tool::handle<document> top = new_document();
  element* frame = add(top, make(html::TAG_FRAME));
  tool::handle<document> inner = new_document();
  add(frame, inner);
  EXPECT_FALSE(inner->inherited_flag());  // no view at the top
  top->set_view(&v);
  v.debug = true;
  EXPECT_TRUE(inner->inherited_flag());
  v.debug = false;
  top->debug = true;
  EXPECT_TRUE(inner->inherited_flag());
  top->debug = false;
  EXPECT_FALSE(inner->inherited_flag());
  inner->debug = true;
  EXPECT_TRUE(inner->inherited_flag());
  EXPECT_FALSE(top->inherited_flag());
}

TEST(Document, CopySharesRecordsAndKeepsLastingStates) {
  dom_test::fake_view v;
  tool::handle<document> src = new_document();
  src->set_view(&v);
  tool::handle<fake_image> img(new fake_image());
  src->images[tool::string("a.png")] = img.ptr();
  src->image_maps.get_or_add(tool::ustring(u"map")) = new html::image_map();
  src->define_entity(tool::chars("brand"), u"Halvir");
  src->ids.get_or_add(tool::ustring(u"x"));
  src->conduits.intern_object(new tool::eval::conduit());
  src->style_unit_counter = 70;
  src->state = html::state_bits::DISABLED | html::state_bits::READ_ONLY | html::state_bits::HOVER |
               html::state_bits::FOCUS | html::state_bits::CHECKED;
  src->attributes.set(html::ATTR_LANG, tool::ustring(u"de"));
  add(add(src, make(html::TAG_BODY)), make(html::TAG_DIV, u"d"));

  tool::handle<html::node> c = src->clone_node();
  document* copy = html::as_document(html::as_element(c.ptr()));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->is_copy);
  EXPECT_EQ(copy->url().href, src->url().href);
  EXPECT_EQ(copy->next_style_unit(), 71);
  EXPECT_EQ(copy->load_state, html::DOC_NOT_LOADED);
  EXPECT_EQ(copy->get_view(), &v);
  EXPECT_EQ(copy->state, html::state_bits::DISABLED | html::state_bits::READ_ONLY);
  EXPECT_EQ(copy->attributes.find(html::ATTR_LANG), tool::ustring(u"de"));
  EXPECT_TRUE(copy->ids.is_empty());
  EXPECT_EQ(copy->conduits.size(), 0);  // a fresh pool
  tool::ustring brand;
  EXPECT_TRUE(copy->entity(tool::chars("brand"), brand));
  EXPECT_EQ(copy->image_maps.size(), 1);
  ASSERT_EQ(copy->children.length(), 1);
  EXPECT_EQ(copy->children[0]->parent_ptr(), copy);
  EXPECT_EQ(copy->find_by_id(u"d")->get_document(), copy);
  EXPECT_NE(copy->find_by_id(u"d"), src->find_by_id(u"d"));

  src = nullptr;  // the source goes; the copy's image stays usable
  tool::handle<html::image_rec> kept;
  ASSERT_TRUE(copy->images.find(tool::string("a.png"), kept));
  copy->drop_device_caches();
  EXPECT_EQ(img->drops, 1);

  tool::handle<html::svg_document> svg(new html::svg_document(tool::chars(""), html::TAG_SVG));
  tool::handle<element> svg_copy = svg->clone(true, true);
  EXPECT_TRUE(tool::type_cast<html::svg_document>(svg_copy.ptr()));
}

TEST(Document, UnloadEmptiesTablesButKeepsEntitiesAndIds) {
  dom_test::fake_view v;
  tool::handle<document> d = new_document();
  d->set_view(&v);
  d->script = new html::script_context();
  element* body = add(d, make(html::TAG_BODY));
  add(body, make(html::TAG_DIV, u"a"))->script_object = new html::script_ref();
  d->images[tool::string("a.png")] = new fake_image();
  d->image_maps.get_or_add(tool::ustring(u"m")) = new html::image_map();
  d->cursors.get_or_add(tool::string("c.cur"));
  tool::handle<element> popup = make(html::TAG_POPUP);
  popup->script_object = new html::script_ref();
  d->adopt_detached(popup);
  EXPECT_EQ(popup->index, -2);
  EXPECT_EQ(popup->parent_ptr(), d.ptr());
  d->define_entity(tool::chars("e"), u"E");
  ASSERT_TRUE(d->find_by_id(u"a"));
  d->begin_evaluation(body, nullptr);
  tool::handle<tool::eval::conduit> style_code(new tool::eval::conduit());
  EXPECT_EQ(d->conduits.intern_object(style_code).ptr(), style_code.ptr());
  EXPECT_EQ(d->conduits.intern_object(style_code).ptr(), style_code.ptr());  // kept once
  EXPECT_EQ(d->conduits.size(), 1);
  EXPECT_EQ(style_code->get_ref_count(), 2);  // the document keeps it

  d->drop_script_object(&v);
  EXPECT_EQ(d->load_state, html::DOC_UNLOADED);
  EXPECT_EQ(d->images.size(), 0);
  EXPECT_TRUE(d->image_maps.is_empty());
  EXPECT_TRUE(d->cursors.is_empty());
  EXPECT_EQ(d->detached.length(), 0);
  EXPECT_EQ(d->evaluations.length(), 0);
  EXPECT_EQ(d->conduits.size(), 0);  // the compiled style expressions go with the unload
  EXPECT_EQ(style_code->get_ref_count(), 1);
  EXPECT_FALSE(d->script);
  EXPECT_FALSE(popup->script_object);
  EXPECT_FALSE(d->find_by_id(u"a")->script_object);
  EXPECT_EQ(d->entities.size(), 1);
  EXPECT_EQ(d->ids.size(), 1);
}

TEST(Document, ForEachElementForgetsPopupsMovedAway) {
  tool::handle<document> d = new_document();
  tool::handle<document> other = new_document();
  element* body = add(d, make(html::TAG_BODY));
  add(body, make(html::TAG_DIV));
  tool::handle<element> stays = make(html::TAG_POPUP);
  tool::handle<element> moves = make(html::TAG_POPUP);
  d->adopt_detached(stays);
  d->adopt_detached(moves);
  add(other, moves);  // now belongs to the other document

  std::vector<uint32_t> seen;
  EXPECT_FALSE(d->for_each_element([&](element* e) {
    seen.push_back(e->tag);
    return false;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{html::TAG_BODY, html::TAG_DIV, html::TAG_POPUP}));
  ASSERT_EQ(d->detached.length(), 1);
  EXPECT_EQ(d->detached[0].ptr(), stays.ptr());
  EXPECT_TRUE(d->for_each_element([](element* e) { return e->tag == html::TAG_POPUP; }));
}

TEST(Document, RequestBookkeeping) {
  dom_test::fake_view v;
  counting_handler handler;
  html::install_document_data_handler(&handler);
  tool::handle<document> d = new_document();
  d->set_view(&v);
  tool::handle<fake_request> image(new fake_request("a.png", html::DATA_IMAGE));
  tool::handle<fake_request> sheet(new fake_request("a.css", html::DATA_STYLE));
  d->request_started(html::DATA_IMAGE);
  d->request_started(html::DATA_STYLE);
  d->request_started(html::DATA_HTML);  // not counted
  EXPECT_EQ(d->pending_requests, 2);
  EXPECT_EQ(d->pending_style_requests, 1);
  EXPECT_TRUE(d->is_loading());

  d->on_data_arrived(&v, image);
  EXPECT_EQ(v.count("complete"), 0);
  d->on_data_arrived(&v, image);  // delivered already: the handler does not run again
  EXPECT_EQ(handler.images, 1);
  EXPECT_EQ(d->pending_requests, 1);
  d->on_data_arrived(&v, sheet);
  EXPECT_EQ(handler.styles, 1);
  EXPECT_EQ(v.count("complete"), 1);
  EXPECT_EQ(v.completed_url, tool::string("http://example.com/app/main.html"));
  EXPECT_EQ(v.count("delivered"), 3);  // the element's own delivery runs every time
  EXPECT_FALSE(d->is_loading());

  // an undefined counter goes to -1 and announces nothing
  tool::handle<document> fresh = new_document();
  tool::handle<fake_request> cursor(new fake_request("c.cur", html::DATA_CURSOR));
  fresh->on_data_arrived(&v, cursor);
  EXPECT_EQ(handler.cursors, 1);
  EXPECT_EQ(fresh->pending_requests, -1);
  EXPECT_EQ(v.count("complete"), 1);
  html::install_document_data_handler(nullptr);
}

TEST(RequestLoadSync, WithAView) {
  dom_test::fake_view v;
  tool::handle<fake_request> rq(new fake_request("http://example.com/a.css", html::DATA_STYLE));
  EXPECT_TRUE(html::request_load_sync(rq, &v, true));
  v.request_mode = dom_test::fake_view::refuse;
  EXPECT_FALSE(html::request_load_sync(tool::handle<fake_request>(new fake_request("x", 2)), &v, true));

  // the data is finished by another thread while the caller waits
  v.request_mode = dom_test::fake_view::leave_pending;
  tool::handle<fake_request> later(new fake_request("http://example.com/b.css", html::DATA_STYLE));
  std::thread worker([&] { later->complete(true); });
  EXPECT_TRUE(html::request_load_sync(later, &v, true));
  worker.join();

  // nobody finishes it: the wait runs out
  tool::handle<fake_request> never(new fake_request("http://example.com/c.css", html::DATA_STYLE));
  EXPECT_FALSE(html::request_load_sync(never, &v, true, 1));
  // without waiting, a taken request is a success
  EXPECT_TRUE(html::request_load_sync(never, &v, false));
  // a failed load is not a success
  tool::handle<fake_request> failed(new fake_request("http://example.com/d.css", html::DATA_STYLE));
  failed->complete(false);
  EXPECT_FALSE(html::request_load_sync(failed, &v, true));
}

TEST(RequestLoadSync, WithoutAView) {
  fake_app app;
  html::application_port::install(&app);
  html::set_host_load_callback(host_loader);
  host_calls = 0;
  tool::handle<fake_request> master(new fake_request("halvir:master.css", html::DATA_STYLE));
  EXPECT_TRUE(html::request_load_sync(master, nullptr, true));
  EXPECT_EQ(master->data.length(), 6);
  tool::handle<fake_request> unknown(new fake_request("halvir:nothing.css", html::DATA_STYLE));
  EXPECT_FALSE(html::request_load_sync(unknown, nullptr, true));
  EXPECT_EQ(host_calls, 0);
  tool::handle<fake_request> other(new fake_request("res:app.html", html::DATA_HTML));
  EXPECT_TRUE(html::request_load_sync(other, nullptr, true));
  EXPECT_EQ(host_calls, 1);
  html::set_host_load_callback(nullptr);
  EXPECT_FALSE(html::request_load_sync(other, nullptr, true));
  html::application_port::install(nullptr);
  EXPECT_FALSE(html::request_load_sync(master, nullptr, true));
  EXPECT_FALSE(html::request_load_sync(nullptr, nullptr, true));
}
