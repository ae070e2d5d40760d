// Stock images: built-in vector glyphs ("stock:" URLs) such as arrows, chevrons, a check mark, a
// cross, a disk and a block, each solid and hollow. They have no pixels and draw with the shape
// colours of the surface's drawing style; their natural size is a few device-independent pixels.
#pragma once
#include <cstdint>
#include "base/hash_table.h"
#include "base/scope.h"
#include "base/string.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/image.h"

namespace gool {

class stock_image : public image {
 public:
  HALVIR_TYPE_TOKEN(stock_image, image)
  tool::chars class_name() const override { return tool::chars("stock_image", 11); }

  static constexpr int32_t hollow = 100;  // the hollow form's id is its solid id + 100

  int32_t id() const { return id_; }
  bool is_valid() const override { return true; }
  bool has_alpha() const override { return true; }
  bool is_path_drawn() const override { return true; }
  gool::size size() const override;
  tool::handle<image> mirrored() override;
  void draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity) override;

 private:
  friend tool::handle<stock_image> stock_image_of(int32_t id);
  explicit stock_image(int32_t id);
  int32_t id_;
};

// The shared image of a name, or null for an unknown name (case-sensitive).
tool::handle<stock_image> get_stock_image(tool::chars name);
// The shared image of an id (0-19 solid, 100-119 hollow), or null.
tool::handle<stock_image> stock_image_of(int32_t id);

// Bitmaps by wide-string key, made once per key by make_bitmap (shell file icons build on it).
class bitmap_list {
 public:
  bitmap_list() : map_(32) {}
  virtual ~bitmap_list() = default;
  virtual tool::handle<bitmap> make_bitmap(const tool::ustring& key, bool flag) = 0;
  // Under the lock: a new key gets make_bitmap's result, null included, and keeps it.
  tool::handle<bitmap> get(const tool::ustring& key, bool flag);

 protected:
  // Held by get around make_bitmap; makers may take it again (it nests).
  tool::critical_section lock_;

 private:
  tool::hash_table<tool::ustring, tool::handle<bitmap>> map_;
};

}  // namespace gool
