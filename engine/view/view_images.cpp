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
  tool::handle<gool::image> image;
  int x = 0, y = 0;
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
    image_use use = image_for_url(d, url);
    c->image = use.rec ? use.rec->image : nullptr;
    c->x = has_hot_spot ? x : 0;
    c->y = has_hot_spot ? y : 0;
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

void install_document_images() {
  static document_image_services services;
  install_style_resources(&services);
  install_document_data_handler(&services);
}

}  // namespace html
