// A stand-in for the view's image and cursor records: records are made per URL (the same URL gives
// the same record) and remember what they were made from.
#pragma once
#include <map>
#include <string>
#include "dom/ports/style_resources.h"

namespace test_support {

class fake_image_rec : public html::image_rec {
 public:
  explicit fake_image_rec(std::string k) : key(std::move(k)) {}
  void drop_device_caches() override {}
  std::string key;  // the URL, or "map:name#part"
};

class fake_cursor : public gool::cursor {
 public:
  std::string url;  // empty for stock cursors
  int stock = -1;
  bool has_hot_spot = false;
  int x = 0, y = 0;
};

class fake_style_resources : public html::style_resources {
 public:
  tool::handle<html::image_rec> image_record(html::element* document, tool::chars url) override;
  tool::handle<html::image_rec> image_map_record(html::element* document, tool::wchars map,
                                                 tool::wchars part) override;
  tool::handle<gool::cursor> url_cursor(html::element* document, tool::chars url, bool has_hot_spot, int x,
                                        int y) override;
  tool::handle<gool::cursor> stock_cursor(int id) override;
  tool::handle<gool::cursor> inherit_cursor() override;

  std::map<std::string, tool::handle<html::image_rec>> images;
  tool::handle<gool::cursor> inherit = new fake_cursor();
};

// Installs a fake for the lifetime of the object and removes it afterwards.
class scoped_style_resources {
 public:
  scoped_style_resources() { html::install_style_resources(&fake); }
  ~scoped_style_resources() { html::install_style_resources(nullptr); }
  fake_style_resources fake;
};

}  // namespace test_support
