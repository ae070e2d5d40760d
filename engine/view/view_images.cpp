#include "base/utf.h"
#include "view/view_images.h"
#include "dom/document.h"
#include "dom/document_images.h"
#include "dom/image_map.h"
#include "dom/ports/request.h"
#include "dom/ports/style_resources.h"
#include "style/sheets/master_style.h"

namespace html {

namespace {

// A cursor the style names: a stock shape by number, or an image with its hot spot.
class style_cursor : public gool::cursor {
 public:
  int stock = -1;
  tool::weak_handle<element> doc;
  image_use use;
  int x = 0, y = 0;
  bool has_hot_spot = false;
  // The cursor of the image, once it arrived and decoded.
  tool::handle<gool::cursor> made;
  ~style_cursor() override {
    if (tool::handle<element> d = doc.lock(); d && use.rec) release_image(as_document(d.ptr()), use);
  }
};

class document_image_services : public style_resources, public document_data_handler {
 public:
  tool::handle<image_rec> image_record(element* doc, tool::chars url) override {
    document* d = as_document(doc);
    if (!d) return nullptr;
    return image_for_url(d, url).rec;
  }

  tool::handle<image_rec> image_map_record(element* doc, tool::wchars map, tool::wchars part) override {
    document* d = as_document(doc);
    if (!d) return nullptr;
    tool::handle<document> master = master_style_document();
    return fragment_image(d, map, part, master);
  }

  tool::handle<gool::cursor> url_cursor(element* doc, tool::chars url, bool has_hot_spot, int x,
                                        int y) override {
    document* d = as_document(doc);
    if (!d || url.length == 0) return nullptr;
    // Made at once and filled when the image is first resolved for a view.
    tool::handle<style_cursor> c(new style_cursor());
    c->use = image_for_url(d, url);
    if (!c->use.rec) return nullptr;
    c->doc = doc;
    c->x = has_hot_spot ? x : 0;
    c->y = has_hot_spot ? y : 0;
    c->has_hot_spot = has_hot_spot;
    return c.ptr();
  }

  tool::handle<gool::cursor> stock_cursor(int id) override {
    if (id < 0 || id > 16) return nullptr;
    static tool::handle<style_cursor> stock[17];
    if (!stock[id]) {
      stock[id] = new style_cursor();
      stock[id]->stock = id;
    }
    return stock[id].ptr();
  }

  tool::handle<gool::cursor> inherit_cursor() override {
    static tool::handle<style_cursor> inherit(new style_cursor());
    return inherit.ptr();
  }

  void on_image_data(document* d, view* v, request* rq) override { take_image_data(d, v, rq); }
  // Style sheets take their data through their own request's callback.
  void on_style_data(document*, view*, request*) override {}
  void on_cursor_data(document*, view*, request*) override {}
};

}  // namespace

int stock_cursor_number(const gool::cursor* c) {
  auto* sc = dynamic_cast<const style_cursor*>(c);
  return sc ? sc->stock : -1;
}

HCURSOR image_cursor_handle(const gool::cursor* c, view* v, element*) {
  auto* sc = dynamic_cast<const style_cursor*>(c);
  // A cursor a script made from a picture is ready as it is.
  if (!sc) return c ? c->handle() : nullptr;
  if (!sc->use.rec) return nullptr;
  auto* mine = const_cast<style_cursor*>(sc);
  if (mine->made) return mine->made->handle();
  tool::handle<element> d = sc->doc.lock();
  if (!d || !v) return nullptr;
  // Loaded at once the first time it is shown, through the document's cursor table (which shares
  // the image table's picture when it has one); a URL that makes no cursor is tried once only.
  gool::point hot{sc->x, sc->y};
  tool::handle<gool::cursor> made =
      cursor_for_url(as_document(d.ptr()), v, sc->use.rec->url(), sc->has_hot_spot ? &hot : nullptr);
  mine->made = made ? made : tool::handle<gool::cursor>(new gool::cursor());
  return mine->made->handle();
}

void install_document_images() {
  static document_image_services services;
  install_style_resources(&services);
  install_document_data_handler(&services);
}

}  // namespace html
