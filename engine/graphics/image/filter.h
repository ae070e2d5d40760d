// Image filters: rewrite the premultiplied pixels of a bitmap in place (recolouring, opacity,
// mirroring...). Filters form a singly linked chain; painting copies the source bitmap and applies
// the chain from its head. Style values build the chains; a bitmap caches the last results.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/value.h"
#include "graphics/color.h"

namespace gool {

class bitmap;

enum image_filter_kind : int32_t {
  FILTER_NONE = 0,
  FILTER_COLOR_SCHEMA = 1,
  FILTER_CONTRAST_BRIGHTNESS_GAMMA = 2,
  FILTER_COLORIZE = 3,
  FILTER_OPACITY = 4,
  FILTER_HUE = 5,
  FILTER_SATURATION = 6,
  FILTER_FLIP_X = 7,
  FILTER_FLIP_Y = 8,
};

class image_filter : public tool::resource {
 public:
  tool::handle<image_filter> next;  // null at the end of the chain

  virtual int32_t kind() const = 0;
  // Same class and settings; the copy shares the rest of the chain.
  virtual tool::handle<image_filter> clone() const = 0;
  virtual int32_t schema() const { return 0; }
  // Same settings; callers compare kinds first.
  virtual bool equals(const image_filter& other) const = 0;
  virtual uint32_t hash() const = 0;
  virtual void apply(bitmap* target) const = 0;
  virtual void write(tool::stream_o<char16_t>& out) const = 0;
};

// Pairwise the same kind, schema and settings, and both chains end together.
bool image_filter_chains_equal(const image_filter* a, const image_filter* b);

class image_filter_color_t : public image_filter {
 public:
  explicit image_filter_color_t(argb c = argb(0, 0, 0, 255)) : color(c) {}
  argb color;  // straight alpha

  bool equals(const image_filter& other) const override {
    return static_cast<const image_filter_color_t&>(other).color == color;
  }
  uint32_t hash() const override;
};

// Tints by luminance: black takes the colour, white stays white, greys blend between.
class image_filter_colorize : public image_filter_color_t {
 public:
  using image_filter_color_t::image_filter_color_t;
  int32_t kind() const override { return FILTER_COLORIZE; }
  tool::handle<image_filter> clone() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Leaves the pixels as they are ("none" in a transformation list).
class image_filter_none : public image_filter {
 public:
  int32_t kind() const override { return FILTER_NONE; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter&) const override { return true; }
  uint32_t hash() const override { return 0x9E3779B9u; }
  void apply(bitmap*) const override {}
  void write(tool::stream_o<char16_t>& out) const override;
};

// Grey pixels take a palette derived from one colour.
class image_filter_color_schema_1 : public image_filter_color_t {
 public:
  using image_filter_color_t::image_filter_color_t;
  int32_t kind() const override { return FILTER_COLOR_SCHEMA; }
  int32_t schema() const override { return 1; }
  tool::handle<image_filter> clone() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Grey pixels take five colours by rising luminance.
class image_filter_color_schema_5 : public image_filter {
 public:
  argb colors[5];  // straight alpha
  int32_t kind() const override { return FILTER_COLOR_SCHEMA; }
  int32_t schema() const override { return 5; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter& other) const override;
  uint32_t hash() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

class image_filter_contrast_brightness_gamma : public image_filter {
 public:
  float contrast = 0.5f, brightness = 0.5f, gamma = 1.0f;  // these change nothing
  int32_t kind() const override { return FILTER_CONTRAST_BRIGHTNESS_GAMMA; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter& other) const override;
  uint32_t hash() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Scales every pixel's alpha; 1 changes nothing (not even the bitmap's alpha flag).
class image_filter_opacity : public image_filter {
 public:
  explicit image_filter_opacity(float o = 1) : opacity(o) {}
  float opacity;
  int32_t kind() const override { return FILTER_OPACITY; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter& other) const override;
  uint32_t hash() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Every pixel takes this hue (degrees), keeping its saturation and value.
class image_filter_hue : public image_filter {
 public:
  explicit image_filter_hue(float h = 0) : hue(h) {}
  float hue;
  int32_t kind() const override { return FILTER_HUE; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter& other) const override;
  uint32_t hash() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Every pixel takes this saturation (0..1), keeping its hue and value.
class image_filter_saturation : public image_filter {
 public:
  explicit image_filter_saturation(float s = 0) : saturation(s) {}
  float saturation;
  int32_t kind() const override { return FILTER_SATURATION; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter& other) const override;
  uint32_t hash() const override;
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Mirrors left to right.
class image_filter_flip_x : public image_filter {
 public:
  int32_t kind() const override { return FILTER_FLIP_X; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter&) const override { return true; }
  uint32_t hash() const override { return 0x7F4A7C15u; }
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// Mirrors top to bottom; the middle row of an odd height stays.
class image_filter_flip_y : public image_filter {
 public:
  int32_t kind() const override { return FILTER_FLIP_Y; }
  tool::handle<image_filter> clone() const override;
  bool equals(const image_filter&) const override { return true; }
  uint32_t hash() const override { return 0x94D049BBu; }
  void apply(bitmap* target) const override;
  void write(tool::stream_o<char16_t>& out) const override;
};

// The text of a filter as written in a style sheet.
tool::ustring image_filter_text(const image_filter& f);

// Argument readers of the filter makers. Angles: an angle value in radians, numbers in degrees,
// a long integer 0, anything else the default.
float value_to_angle(const tool::value& v, float def);
// A percentage length as a fraction ("50%" gives 0.5), a float as itself, anything else the default.
float value_to_fraction(const tool::value& v, float def);

}  // namespace gool
