/*
 * Parses path text into a path object and draws that path fitted to a box. path_data_reader walks
 * the text once, one command per step, keeping the current point, the figure's start and the last
 * control point for later commands to build on. get_path caches the result per application and,
 * for box-relative text, per box size; size and draw both go through it. Parsing is what sets
 * box_relative_, so the flag is settled only after get_path has run.
 */
#include "graphics/image/path_image.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "graphics/ports/application.h"
#include "graphics/ports/shape_style.h"

namespace gool {

namespace {

constexpr double pi = 3.14159265358979323846;

class path_data_reader {
 public:
  path_data_reader(tool::chars text, path* out, gool::size box)
      : p_(text.start), end_(text.start + text.length), out_(out), w_(float(box.x)), h_(float(box.y)) {}

  bool run() {
    out_->reset();
    char command = 0;
    for (;;) {
      skip_spaces();
      if (p_ >= end_) return relative_box_;
      // strchr also matches its terminating zero, so a zero byte in the text is ruled out first.
      if (*p_ && std::strchr("EMmLlHhVvCcSsQqTtAaZzRr", *p_)) {
        command = *p_++;
        if (!step(command)) return false;
        // After a move, further pairs are line ends; after a close, bare numbers start a new
        // figure with an absolute move.
        if (command == 'M') command = 'L';
        if (command == 'm') command = 'l';
        if (command == 'Z' || command == 'z') command = 'M';
        continue;
      }
      // Numbers repeat the current command. Commands that take none cannot be repeated: every
      // step must consume input or end the parse.
      if (!command || command == 'E' || command == 'r') return false;
      if (!step(command)) return false;
      if (command == 'M') command = 'L';
      if (command == 'm') command = 'l';
    }
  }

 private:
  void skip_spaces() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r' || *p_ == '\f')) ++p_;
  }

  bool number(float& out) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r' || *p_ == '\f' || *p_ == ','))
      ++p_;
    // The extent is scanned on q, and p_ passes the number only once it is accepted. "10-5" reads
    // as 10 and then -5.
    const char* q = p_;
    bool negative = false;
    if (q < end_ && (*q == '+' || *q == '-')) negative = *q++ == '-';
    const char* digits = q;
    int count = 0;
    while (q < end_ && *q >= '0' && *q <= '9') ++q, ++count;
    if (q < end_ && *q == '.') {
      ++q;
      while (q < end_ && *q >= '0' && *q <= '9') ++q, ++count;
    }
    // Digits on both sides of the point are counted, so ".5" and "5." pass and a lone "." does
    // not.
    if (!count) return false;
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      const char* e = q + 1;
      if (e < end_ && (*e == '+' || *e == '-')) ++e;
      if (e < end_ && *e >= '0' && *e <= '9') {
        while (e < end_ && *e >= '0' && *e <= '9') ++e;
        q = e;
      }
    }
    double v = 0;
    // from_chars takes no leading plus, so it starts after the sign, which is applied below. That
    // turns "-0" into a negative zero, which coordinate can tell from 0.
    auto r = std::from_chars(digits, q, v, std::chars_format::general);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
    out = float(negative ? -v : v);
    p_ = q;
    return true;
  }

  // A coordinate with its box suffix; the far-edge rule applies to absolute ones.
  bool coordinate(float& out, bool horizontal, bool absolute, bool far_edge = true) {
    if (!number(out)) return false;
    float extent = horizontal ? w_ : h_;
    if (p_ < end_ && *p_ == '%') {
      ++p_;
      out = extent * out / 100;
      relative_box_ = true;
    } else if (p_ < end_ && *p_ == '*') {
      ++p_;
      out = extent * out;
      relative_box_ = true;
    }
    // In a box 20 wide, "-2" becomes 18 and "-0" becomes 20, which is why the sign bit is tested
    // and not out < 0. The rule holds from the first E, % or * in the text onward.
    if (far_edge && absolute && relative_box_ && std::signbit(out)) out += extent;
    return true;
  }

  bool pair(pointf& out, bool absolute) {
    if (!coordinate(out.x, true, absolute) || !coordinate(out.y, false, absolute)) return false;
    // current_ moves only when the whole command has been read, so all pairs of one relative curve
    // are measured from the same point.
    if (!absolute) out = out + current_;
    return true;
  }

  // One command with its numbers.
  bool step(char command) {
    bool absolute = command >= 'A' && command <= 'Z';
    pointf a, b, c;
    switch (command) {
      case 'E':
        relative_box_ = true;
        return true;
      case 'r':
        return true;
      case 'R':
        return pair(a, true);
      case 'Z':
      case 'z':
        out_->close_figure();
        current_ = last_control_ = start_;
        return true;
      case 'M':
      case 'm':
        if (!pair(a, absolute)) return false;
        out_->move_to(a, false);
        current_ = start_ = last_control_ = a;
        return true;
      case 'L':
      case 'l':
        if (!pair(a, absolute)) return false;
        line(a);
        return true;
      case 'H':
      case 'h': {
        float x;
        if (!coordinate(x, true, absolute)) return false;
        line({absolute ? x : current_.x + x, current_.y});
        return true;
      }
      case 'V':
      case 'v': {
        float y;
        if (!coordinate(y, false, absolute)) return false;
        line({current_.x, absolute ? y : current_.y + y});
        return true;
      }
      case 'C':
      case 'c':
        if (!pair(a, absolute) || !pair(b, absolute) || !pair(c, absolute)) return false;
        cubic(a, b, c);
        return true;
      case 'S':
      case 's':
        if (!pair(b, absolute) || !pair(c, absolute)) return false;
        // Mirrors the last control point about the current one: current (10, 0) and control (8, 3)
        // give (12, -3). After a move, line, arc or close the two coincide, so the result is the
        // current point itself.
        cubic(current_ * 2.f - last_control_, b, c);
        return true;
      case 'Q':
      case 'q':
        if (!pair(a, absolute) || !pair(b, absolute)) return false;
        quad(a, b);
        return true;
      case 'T':
      case 't':
        if (!pair(b, absolute)) return false;
        quad(current_ * 2.f - last_control_, b);
        return true;
      case 'A':
      case 'a': {
        float rx, ry, rotation, large, sweep;
        if (!coordinate(rx, true, absolute, false) || !coordinate(ry, false, absolute, false) ||
            !number(rotation) || !number(large) || !number(sweep) || !pair(a, absolute))
          return false;
        // An arc that ends where it starts adds nothing. The angle is read in degrees and passed
        // in radians.
        if (!(a == current_))
          out_->elliptic_arc_to(a, sizef(rx, ry), float(rotation * pi / 180), int(large) != 0,
                                int(sweep) != 0, false);
        current_ = last_control_ = a;
        return true;
      }
    }
    return false;
  }

  void line(pointf to) {
    out_->line_to(to, false);
    current_ = last_control_ = to;
  }
  void cubic(pointf c1, pointf c2, pointf end) {
    out_->cubic_to(end, c1, c2, false);
    last_control_ = c2;
    current_ = end;
  }
  void quad(pointf control, pointf end) {
    out_->quad_to(end, control, false);
    last_control_ = control;
    current_ = end;
  }

  const char* p_;
  const char* end_;
  path* out_;
  float w_, h_;
  bool relative_box_ = false;
  pointf current_, start_, last_control_;
};

}  // namespace

bool path_image::parse_path_data(tool::chars text, path* out, gool::size box) {
  return path_data_reader(text, out, box).run();
}

path* path_image::get_path(application* app, gool::size box) {
  // Only box-relative paths depend on the box; others keep their path when it changes.
  if (box_relative_ && !(box == box_)) path_.release();
  box_ = box;
  if (!app) app = get_application();
  if (path_ && app_ == app) return path_;
  path_.release();
  app_ = app;
  if (!app) return nullptr;
  path_ = app->create_path();
  if (!path_) return nullptr;
  // Malformed text leaves the part parsed so far cached, with box_relative_ false.
  box_relative_ = parse_path_data(text_(), path_, box);
  return path_;
}

gool::size path_image::size() const {
  if (box_relative_) return {10, 10};
  path* p = const_cast<path_image*>(this)->get_path(nullptr, box_);
  if (!p) return {};
  // Tested again because the get_path call above may have just found the text box-relative.
  if (box_relative_) return {10, 10};
  rectf b = p->bounds();
  return {int32_t(b.width()), int32_t(b.height())};
}

void path_image::drop_device_resources() {
  image::drop_device_resources();
  path_.release();
  app_ = nullptr;
}

void path_image::draw(graphics* g, const rectf& dst, const rect&, uint8_t opacity) {
  int32_t w = int32_t(dst.width()), h = int32_t(dst.height());
  path* p = get_path(g->application(), {w, h});
  if (!p) return;
  rectf b = p->bounds();
  float bw = box_relative_ ? 10.f : b.width(), bh = box_relative_ ? 10.f : b.height();
  shape_styler* styler = get_shape_styler();
  // !(bw > 0) also refuses NaN. The early returns all come before save_state, so each save meets
  // its restore.
  if (!g->drawing_style || !styler || w <= 0 || h <= 0 || !(bw > 0) || !(bh > 0)) return;
  g->save_state();
  g->translate(pointf(dst.left, dst.top));
  if (box_relative_) {
    styler->apply_shape_style(g, g->drawing_style, sizef(float(w), float(h)), true, opacity, 1);
  } else {
    // The stroke keeps its pixel width after scaling, and the whole stroked shape fits the box.
    float m = styler->apply_shape_style(g, g->drawing_style, sizef(float(w), float(h)), true, opacity,
                                        bw / float(w));
    // With bw = 20, m = 2 and w = 100 the scale is 100 / 22, so path and margin together span the
    // 100 pixels; the shift leaves m / 2 on each side.
    g->scale(sizef(float(w) / (bw + m), float(h) / (bh + m)));
    g->translate(pointf(m / 2 - b.left, m / 2 - b.top));
  }
  g->draw_path(p, true, true);
  g->restore_state();
}

void path_image::draw_tiled(graphics* g, const rect& dst, const rect& src, point offset, gool::size tile) {
  if (src.empty()) return;
  // The loops advance by the tile, so it must be at least 1 each way.
  if (tile.x < 1 || tile.y < 1) tile = src.dimension();
  clip_scope clip(g, dst);
  // Starts one tile early so that a positive offset up to the tile size leaves no gap: dst.left 0,
  // tile 10 and offset 3 draw at -7, 3, 13. The 64-bit counters pass the edge without overflow,
  // and the clip cuts what overhangs.
  for (int64_t y = int64_t(dst.top) - tile.y + offset.y; y < dst.bottom; y += tile.y)
    for (int64_t x = int64_t(dst.left) - tile.x + offset.x; x < dst.right; x += tile.x)
      draw_rect(g, rect(int32_t(x), int32_t(y), int32_t(x + tile.x), int32_t(y + tile.y)), src, 255);
}

}  // namespace gool
