#include "fake_style_resources.h"
#include "base/utf.h"

namespace test_support {

namespace {
tool::handle<html::image_rec> record(std::map<std::string, tool::handle<html::image_rec>>& images,
                                     const std::string& key) {
  tool::handle<html::image_rec>& r = images[key];
  if (!r) r = new fake_image_rec(key);
  return r;
}
}  // namespace

tool::handle<html::image_rec> fake_style_resources::image_record(html::element*, tool::chars url) {
  return record(images, std::string(url.start, url.length));
}

tool::handle<html::image_rec> fake_style_resources::image_map_record(html::element*, tool::wchars map,
                                                                     tool::wchars part) {
  return record(images, std::string("map:") + tool::ustring_to_utf8(map).c_str() + "#" +
                            tool::ustring_to_utf8(part).c_str());
}

tool::handle<gool::cursor> fake_style_resources::url_cursor(html::element*, tool::chars url,
                                                            bool has_hot_spot, int x, int y) {
  fake_cursor* c = new fake_cursor();
  c->url.assign(url.start, url.length);
  c->has_hot_spot = has_hot_spot;
  c->x = x;
  c->y = y;
  return c;
}

tool::handle<gool::cursor> fake_style_resources::stock_cursor(int id) {
  fake_cursor* c = new fake_cursor();
  c->stock = id;
  return c;
}

tool::handle<gool::cursor> fake_style_resources::inherit_cursor() { return inherit; }

}  // namespace test_support
