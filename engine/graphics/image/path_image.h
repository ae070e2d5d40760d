// Path images: vector icons given as path text ("path:" URLs), drawn in the shape colours of the
// surface's current drawing style and scaled to the box they are drawn into. The text is SVG path
// data extended with box-relative coordinates ("%", "*", and far-edge negatives after "E").
#pragma once
#include <cstdint>
#include "base/string.h"
#include "graphics/image/image.h"

namespace gool {

class application;
class path;

class path_image : public image {
 public:
  HALVIR_TYPE_TOKEN(path_image, image)

  explicit path_image(const tool::string& text) : text_(text) {}

  bool is_valid() const override { return true; }
  bool has_alpha() const override { return true; }
  bool is_path_drawn() const override { return true; }
  tool::handle<image> create_compatible(gool::size) override { return nullptr; }
  void draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity) override;
  void draw_tiled(graphics* surface, const rect& dst, const rect& src, point offset, gool::size tile) override;
  // 10 x 10 for box-relative paths, else the path's bounds.
  gool::size size() const override;
  void drop_device_resources() override;

  // The path built for the application (null: the process one) and box size; box-relative paths
  // are rebuilt when the size changes.
  path* get_path(application* app, gool::size box);
  bool box_relative() const { return box_relative_; }
  const tool::string& text() const { return text_; }

  // Parses path data into `out` (reset first) for a box of w x h. Answers whether box-relative
  // coordinates were used; false also when the text is malformed, keeping what was added so far.
  static bool parse_path_data(tool::chars text, path* out, gool::size box);

 private:
  tool::string text_;
  tool::handle<path> path_;
  application* app_ = nullptr;
  gool::size box_;
  bool box_relative_ = false;
};

}  // namespace gool
