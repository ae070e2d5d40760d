// The built-in effects over premultiplied ARGB32 pixels. An effect's output is computed only when it
// is drawn: each effect computes its inputs, then its own pixels, in the image space that its first
// input defines (a blur with a soft border and a shadow grow it, an affine transform maps it).
#include "sys/d2d/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sys/d2d/objects.h"
#include "sys/fail.h"

namespace sys::d2d {

// Hands the surface over, so that exactly one object destroys it. The source keeps its position
// but has no surface. Without the self-assignment test, reset would destroy the surface about to
// be kept.
image_pixels& image_pixels::operator=(image_pixels&& o) noexcept {
  if (this != &o) {
    reset();
    surface = o.surface, x = o.x, y = o.y;
    o.surface = nullptr;
  }
  return *this;
}

// Leaves x and y alone, since an image without a surface has no meaningful position. Clearing the
// pointer makes a second reset harmless.
void image_pixels::reset() {
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
}

// An empty image measures 0 x 0, so callers can ask without testing the surface first.
int image_pixels::width() const { return surface ? cairo_image_surface_get_width(surface) : 0; }
int image_pixels::height() const { return surface ? cairo_image_surface_get_height(surface) : 0; }

namespace {

// Standard deviations beyond this blur no differently to the eye and cost without bound.
constexpr float deviation_limit = 250;
// Graphs deeper than this are refused (an effect fed its own output would never end).
constexpr int depth_limit = 64;
// 67,108,864 pixels, which at four bytes each is 256 MiB for one surface.
constexpr int64_t pixel_limit = int64_t(64) << 20;

// Counts the effects being computed inside one another on this thread; render_image raises it
// around each computation and lowers it afterwards.
thread_local int render_depth = 0;

// A transparent surface of w x h, or null when the size is not acceptable.
cairo_surface_t* new_surface(int64_t w, int64_t h) {
  // The sides are bounded before they are multiplied, and in 64 bits, so a huge padded or
  // transformed size is refused instead of wrapping round. The area has its own bound: 10000 x
  // 10000 is 100,000,000 pixels and is refused whatever the side limit.
  if (w <= 0 || h <= 0 || w > maximum_bitmap_size() || h > maximum_bitmap_size() || w * h > pixel_limit)
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  // Cairo reports failure with an error surface, not with null, so the status has to be read; the
  // error surface may be destroyed like any other.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// The stride is in bytes, hence the byte arithmetic before the cast. Each pixel is one native
// 32-bit word with alpha in the top byte. Callers that write through the pointer must tell cairo
// with mark_dirty.
uint32_t* row_of(cairo_surface_t* s, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                     size_t(y) * cairo_image_surface_get_stride(s));
}

// The blur widths of three box passes that approximate a Gaussian of deviation s.
void box_radii_for(float s, int r[3]) {
  // The ideal width of each of three equal boxes whose variances add up to s squared. For s = 8 it
  // is sqrt(257), about 16.03.
  double ideal = std::sqrt(12.0 * s * s / 3 + 1);
  int wl = int(std::floor(ideal));
  // Widths must be odd so that a box has a centre pixel and the image does not drift. With s = 8,
  // 16 becomes 15 and the wider box is 17.
  if (wl % 2 == 0) --wl;
  int wu = wl + 2;
  // How many passes take the narrow box so that the total variance comes closest. For s = 8 this
  // is (768 - 675 - 180 - 9) / -64 = 1.5, rounded to 2, so the radii are 7, 7 and 8.
  double m_ideal = (12.0 * s * s - 3.0 * wl * wl - 4.0 * 3 * wl - 3.0 * 3) / (-4.0 * wl - 4);
  int m = int(std::lround(m_ideal));
  for (int i = 0; i < 3; ++i) r[i] = ((i < m ? wl : wu) - 1) / 2;
}

// One box pass over n pixels `step` apart; pixels beyond the ends repeat the end pixels.
void box_line(uint32_t* line, int n, size_t step, int r, std::vector<uint32_t>& tmp) {
  if (r <= 0 || n <= 0) return;
  tmp.resize(size_t(n));
  // The line is overwritten while later windows still need the old pixels, so they are read from a
  // copy. The caller passes the same buffer for every line to save allocations.
  for (int i = 0; i < n; ++i) tmp[size_t(i)] = line[size_t(i) * step];
  auto at = [&](int i) { return tmp[size_t(std::clamp(i, 0, n - 1))]; };
  uint32_t sum[4] = {0, 0, 0, 0};
  // The window around pixel 0; its left half lies beyond the end and repeats the first pixel.
  for (int i = -r; i <= r; ++i) {
    uint32_t p = at(i);
    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
  }
  // The divisor is the window's width; adding half of it below rounds to nearest. With a width of
  // 15, a sum of 20 gives (20 + 7) / 15 = 1.
  uint32_t d = uint32_t(2 * r + 1);
  for (int i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= ((sum[c] + d / 2) / d) << (8 * c);
    line[size_t(i) * step] = out;
    // Sliding the window by one pixel adds one and drops one, so the cost of a pixel does not grow
    // with the radius.
    uint32_t in = at(i + r + 1), gone = at(i - r);
    // The difference may wrap below zero, but unsigned arithmetic brings the sum back to its true
    // value, which is never negative.
    for (int c = 0; c < 4; ++c) sum[c] += ((in >> (8 * c)) & 0xFF) - ((gone >> (8 * c)) & 0xFF);
  }
}

// One pass of a sampled Gaussian kernel (weights in 1/65536) over n pixels `step` apart.
void kernel_line(uint32_t* line, int n, size_t step, const std::vector<uint32_t>& k,
                 std::vector<uint32_t>& tmp) {
  // The kernel must have an odd length, 2r + 1, with its centre at index r.
  int r = int(k.size()) / 2;
  tmp.resize(size_t(n));
  for (int i = 0; i < n; ++i) tmp[size_t(i)] = line[size_t(i) * step];
  for (int i = 0; i < n; ++i) {
    // The weights total about 65536, so a channel sum stays near 255 * 65536 = 16,711,680, well
    // inside 32 bits. All four channels get the same weights, which keeps colours within alpha.
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int j = -r; j <= r; ++j) {
      uint32_t p = tmp[size_t(std::clamp(i + j, 0, n - 1))], wgt = k[size_t(j + r)];
      for (int c = 0; c < 4; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * wgt;
    }
    uint32_t out = 0;
    // Adding 32768 rounds to nearest before the fraction is shifted out. The cap is there because
    // a value above 255 would run into the next channel's bits.
    for (int c = 0; c < 4; ++c) out |= std::min((sum[c] + 32768) >> 16, 255u) << (8 * c);
    line[size_t(i) * step] = out;
  }
}

// A Gaussian blur in place (sampled for small deviations, three box passes for large ones); the
// edge pixels repeat beyond the surface.
void gaussian_blur(cairo_surface_t* s, float deviation) {
  // Below 0.3 the surface is left untouched; the negated comparison sends NaN the same way.
  if (!(deviation >= 0.3f)) return;
  deviation = std::min(deviation, deviation_limit);
  // Cairo must finish its pending drawing before the pixels are read and written directly;
  // mark_dirty at the end tells it that they changed.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // The distance from a pixel to the one below it, counted in pixels; the column passes use it as
  // their step.
  size_t stride = size_t(cairo_image_surface_get_stride(s)) / 4;
  uint32_t* base = row_of(s, 0);
  std::vector<uint32_t> tmp;
  // The sampled kernel costs more as it widens, the boxes do not. Just under the limit, a
  // deviation of 7.9 gives a radius of 24 and 49 weights for each pixel and direction.
  if (deviation < 8) {
    // Three deviations on either side hold nearly all of the Gaussian's weight.
    int r = int(std::ceil(deviation * 3));
    std::vector<double> g(size_t(2 * r + 1));
    double total = 0;
    for (int j = -r; j <= r; ++j)
      total += g[size_t(j + r)] = std::exp(-0.5 * j * j / (double(deviation) * deviation));
    std::vector<uint32_t> k(g.size());
    // Dividing by the total keeps flat areas at their level despite the cut-off tails. For a
    // deviation of 1 the seven samples total about 2.506, and the centre weight becomes 26152.
    for (size_t j = 0; j < g.size(); ++j) k[j] = uint32_t(std::lround(g[j] / total * 65536));
    // A Gaussian separates into a horizontal and a vertical pass, so blurring the rows and then
    // the columns gives the two-dimensional result with far fewer samples.
    for (int y = 0; y < h; ++y) kernel_line(base + size_t(y) * stride, w, 1, k, tmp);
    for (int x = 0; x < w; ++x) kernel_line(base + x, h, stride, k, tmp);
  } else {
    int r[3];
    // The narrower boxes come first in r; each radius is used for both directions, so the blur
    // stays equal across and down.
    box_radii_for(deviation, r);
    for (int pass = 0; pass < 3; ++pass) {
      for (int y = 0; y < h; ++y) box_line(base + size_t(y) * stride, w, 1, r[pass], tmp);
      for (int x = 0; x < w; ++x) box_line(base + x, h, stride, r[pass], tmp);
    }
  }
  cairo_surface_mark_dirty(s);
}

// A copy of `in` with `pad` transparent pixels around it.
bool padded(const image_pixels& in, int pad, image_pixels& out) {
  // Widened to 64 bits before the padding is added, so that new_surface sees the true size and can
  // refuse it.
  out.surface = new_surface(int64_t(in.width()) + 2 * int64_t(pad), int64_t(in.height()) + 2 * int64_t(pad));
  if (!out.surface) return false;
  cairo_t* cr = cairo_create(out.surface);
  cairo_set_source_surface(cr, in.surface, pad, pad);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The origin moves back by the padding, so the content stays where it was: an input at (10, 10)
  // padded by 9 starts at (1, 1), with its first pixel at offset 9.
  out.x = in.x - pad, out.y = in.y - pad;
  return true;
}

// Each pixel through the matrix, with straight colours; the results are clamped and premultiplied.
void apply_matrix(cairo_surface_t* s, const D2D1_MATRIX_5X4_F& m) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = row_of(s, y);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      // The colours stay 0 for a fully transparent pixel, which has no colour to recover and would
      // divide by zero.
      float a = float(p >> 24) / 255, in[4] = {0, 0, 0, a};
      // Dividing by alpha undoes the premultiplication: alpha 128 with red 64 gives a straight red
      // of 0.5. The cap absorbs colours that exceed their alpha.
      if (a > 0)
        for (int c = 0; c < 3; ++c) in[c] = std::min(float((p >> (16 - 8 * c)) & 0xFF) / 255 / a, 1.0f);
      float out[4];
      for (int j = 0; j < 4; ++j) {
        // The fifth row is added as it is, because its input is the constant 1.
        float v = m.m[4][j];
        for (int i = 0; i < 4; ++i) v += in[i] * m.m[i][j];
        // Finite matrix entries can still overflow in the sum, so an infinite or NaN result
        // becomes 0 before the clamp and the conversion to a byte.
        out[j] = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
      }
      auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
      // Colours are multiplied by the new, clamped alpha, so none can exceed it, as premultiplied
      // pixels require.
      row[x] = byte(out[3]) << 24 | byte(out[0] * out[3]) << 16 | byte(out[1] * out[3]) << 8 |
               byte(out[2] * out[3]);
    }
  }
  cairo_surface_mark_dirty(s);
}

// A 3 x 3 colour transform (output rows) as a colour matrix that keeps alpha.
D2D1_MATRIX_5X4_F colour_matrix(const float t[3][3]) {
  // Indices swap on the way: t is written with a row for each output, the matrix with a row for
  // each input. The constant row stays 0, so no offset is added.
  D2D1_MATRIX_5X4_F m{};
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in) m.m[in][out] = t[out][in];
  m.m[3][3] = 1;
  return m;
}

// Reads n consecutive floats, so it takes whole matrices and vectors through a pointer to their
// first element.
bool finite_bytes(const float* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

class effect_output;

// What every effect shares: inputs, properties as bytes of fixed sizes, and the computation.
class effect_base : public com_object<ID2D1Effect> {
 public:
  // The position in sizes is the property index, and its entry is the exact byte count. Every
  // value starts as zeros, so derived constructors set only the defaults that differ from zero.
  effect_base(UINT32 inputs, std::vector<UINT32> sizes) : inputs_(inputs), sizes_(std::move(sizes)) {
    for (UINT32 n : sizes_) values_.emplace_back(n, BYTE(0));
  }
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Effect || iid == IID_ID2D1Properties; }

  UINT32 WINAPI GetPropertyCount() override { return UINT32(sizes_.size()); }
  // The declared type is not looked at; the byte count has to match exactly. The order of the
  // tests matters: the index is checked before it is used, and the size before accepts reads the
  // bytes.
  HRESULT WINAPI SetValue(UINT32 index, D2D1_PROPERTY_TYPE, const BYTE* data, UINT32 size) override {
    if (index >= sizes_.size() || !data || size != sizes_[index] || !accepts(index, data))
      return E_INVALIDARG;
    std::memcpy(values_[index].data(), data, size);
    return S_OK;
  }
  HRESULT WINAPI GetValue(UINT32 index, D2D1_PROPERTY_TYPE, BYTE* data, UINT32 size) override {
    if (index >= sizes_.size() || !data || size != sizes_[index]) return E_INVALIDARG;
    std::memcpy(data, values_[index].data(), size);
    return S_OK;
  }
  // An index out of range is ignored, as there is no result to report it with. Nothing computed is
  // kept, so the next draw sees the new input without any invalidation.
  void WINAPI SetInput(UINT32 index, ID2D1Image* input, BOOL) override {
    if (index < inputs_.size()) inputs_[index] = input;
  }
  HRESULT WINAPI SetInputCount(UINT32 count) override {
    // Effects with a fixed number of inputs refuse even their current count.
    if (!variable_inputs() || count < 1 || count > 64) return E_INVALIDARG;
    // Shrinking drops the inputs past the new end; growing adds unset ones.
    inputs_.resize(count);
    return S_OK;
  }
  void WINAPI GetInput(UINT32 index, ID2D1Image** out) override {
    if (!out) return;
    *out = index < inputs_.size() ? inputs_[index].get() : nullptr;
    if (*out) (*out)->AddRef();
  }
  UINT32 WINAPI GetInputCount() override { return UINT32(inputs_.size()); }
  void WINAPI GetOutput(ID2D1Image** out) override;

  // The output's pixels from the inputs' pixels.
  bool compute(image_pixels& out) {
    // Pulls the pixels through the graph: render_image calls compute again for inputs that are
    // themselves effect outputs. An input that two effects share is computed once for each of
    // them.
    std::vector<image_pixels> in(inputs_.size());
    // An input that is set but cannot be rendered fails the effect, unless the effect tolerates
    // gaps; then it is left empty like an unset one.
    for (size_t i = 0; i < inputs_.size(); ++i)
      if (inputs_[i] && !render_image(inputs_[i].get(), in[i]) && needs_all_inputs()) return false;
    // Catches the unset inputs, which the loop above passes over.
    for (size_t i = 0; i < in.size(); ++i)
      if (!in[i].surface && needs_all_inputs()) return false;
    return run(in, out);
  }

 protected:
  // Copies the bytes out because the buffer need not be aligned for T. T must be no larger than
  // the property, since the size is not checked here.
  template <typename T>
  T value(UINT32 index) const {
    T v;
    std::memcpy(&v, values_[index].data(), sizeof(T));
    return v;
  }
  // Writes a default directly, without asking accepts; T has to fit the size given to the
  // constructor.
  template <typename T>
  void init(UINT32 index, const T& v) {
    std::memcpy(values_[index].data(), &v, sizeof(T));
  }
  // Called once the index and the size have been checked, so an override may read the whole value
  // without testing either.
  virtual bool accepts(UINT32, const BYTE*) const { return true; }
  virtual bool variable_inputs() const { return false; }
  virtual bool needs_all_inputs() const { return true; }
  // The images in `in` belong to this computation, so an override may move one out and change it
  // in place. Unless needs_all_inputs says otherwise, each has a surface.
  virtual bool run(std::vector<image_pixels>& in, image_pixels& out) = 0;

 private:
  std::vector<com_ptr<ID2D1Image>> inputs_;
  std::vector<UINT32> sizes_;
  std::vector<std::vector<BYTE>> values_;
};

// The image that stands for an effect's result. It holds no pixels, only the effect; render_image
// recognises the class and runs the effect at that moment, so property changes made after
// GetOutput still show.
class effect_output final : public com_object<ID2D1Image> {
 public:
  explicit effect_output(effect_base* e) : effect(e) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Image; }
  com_ptr<effect_base> effect;
};

void effect_base::GetOutput(ID2D1Image** out) {
  // Each call makes a new image object, so two outputs of one effect differ as pointers but draw
  // the same.
  if (out) *out = new effect_output(this);
}

// Both bounds are included; NaN and infinities are refused.
bool float_in(const BYTE* data, float lo, float hi) {
  float v;
  std::memcpy(&v, data, sizeof v);
  return std::isfinite(v) && v >= lo && v <= hi;
}

// The value is read as unsigned, so a negative number stored by the caller is large and refused.
bool enum_below(const BYTE* data, UINT32 limit) {
  UINT32 v;
  std::memcpy(&v, data, sizeof v);
  return v < limit;
}

class gaussian_blur_effect final : public effect_base {
 public:
  // A deviation of 3 by default; the border mode stays 0, which is the soft border.
  gaussian_blur_effect() : effect_base(1, {4, 4, 4}) { init<float>(0, 3.0f); }

 protected:
  bool accepts(UINT32 index, const BYTE* data) const override {
    if (index == D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION) return float_in(data, 0, deviation_limit);
    if (index == D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) return enum_below(data, 2);
    return enum_below(data, 3);
  }
  bool run(std::vector<image_pixels>& in, image_pixels& out) override {
    float deviation = value<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION);
    // A hard border blurs within the input's own bounds, repeating its edge pixels. A soft one
    // adds three deviations of transparent pixels first, so that the blur can fade out: at a
    // deviation of 3, a width of 100 becomes 118.
    if (value<UINT32>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD) {
      // The output keeps the input's bounds.
      out = std::move(in[0]);
    } else if (!padded(in[0], int(std::ceil(deviation * 3)), out)) {
      return false;
    }
    gaussian_blur(out.surface, deviation);
    return true;
  }
};

// The common part of the effects that recolour pixels one by one: a derived class only turns its
// properties into a matrix. The input is changed in place, which leaves the source bitmap alone
// because render_image hands out copies.
class colour_matrix_effect : public effect_base {
 public:
  colour_matrix_effect(std::vector<UINT32> sizes) : effect_base(1, std::move(sizes)) {}

 protected:
  virtual D2D1_MATRIX_5X4_F matrix() const = 0;
  bool run(std::vector<image_pixels>& in, image_pixels& out) override {
    out = std::move(in[0]);
    apply_matrix(out.surface, matrix());
    return true;
  }
};

class matrix_effect final : public colour_matrix_effect {
 public:
  // The identity matrix by default, so an effect without settings keeps the colours.
  matrix_effect() : colour_matrix_effect({sizeof(D2D1_MATRIX_5X4_F), 4, 4}) {
    D2D1_MATRIX_5X4_F m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    init(0, m);
    init<UINT32>(1, 1);
  }

 protected:
  bool accepts(UINT32 index, const BYTE* data) const override {
    // One NaN or infinity among the 20 entries refuses the whole matrix.
    if (index == D2D1_COLORMATRIX_PROP_COLOR_MATRIX) {
      D2D1_MATRIX_5X4_F m;
      std::memcpy(&m, data, sizeof m);
      return finite_bytes(&m.m[0][0], 20);
    }
    return enum_below(data, 3);
  }
  D2D1_MATRIX_5X4_F matrix() const override {
    return value<D2D1_MATRIX_5X4_F>(D2D1_COLORMATRIX_PROP_COLOR_MATRIX);
  }
};

class hue_rotation_effect final : public colour_matrix_effect {
 public:
  // No default is set: the angle stays 0, for which the matrix below is the identity.
  hue_rotation_effect() : colour_matrix_effect({4}) {}

 protected:
  bool accepts(UINT32, const BYTE* data) const override { return float_in(data, -1e6f, 1e6f); }
  D2D1_MATRIX_5X4_F matrix() const override {
    double a = double(value<float>(D2D1_HUEROTATION_PROP_ANGLE)) * 3.14159265358979 / 180;
    float c = float(std::cos(a)), s = float(std::sin(a));
    // The sine and cosine terms cancel across each row, leaving 0.213 + 0.715 + 0.072 = 1, so
    // greys keep their level at any angle. At 0 degrees the first row is 1, 0, 0.
    const float t[3][3] = {
        {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f},
        {0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f},
        {0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f}};
    return colour_matrix(t);
  }
};

// Saturation 0 is grey, 1 the image as it is; above 1 the colours are strengthened.
class saturation_effect final : public colour_matrix_effect {
 public:
  saturation_effect() : colour_matrix_effect({4}) { init<float>(0, 0.5f); }

 protected:
  bool accepts(UINT32, const BYTE* data) const override { return float_in(data, 0, 1e4f); }
  D2D1_MATRIX_5X4_F matrix() const override {
    float s = value<float>(D2D1_SATURATION_PROP_SATURATION);
    // Each row adds up to 1, so greys are unchanged. At 0 the rows are equal and give one grey; at
    // the default of 0.5, pure red becomes 0.6065 red with 0.1065 green and blue.
    const float t[3][3] = {{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s},
                           {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s},
                           {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s}};
    return colour_matrix(t);
  }
};

// The input's coverage blurred (soft border) and filled with the colour.
class shadow_effect final : public effect_base {
 public:
  // Opaque black with a deviation of 3 until the caller sets something else.
  shadow_effect() : effect_base(1, {4, sizeof(D2D1_VECTOR_4F), 4}) {
    init<float>(0, 3.0f);
    init(1, D2D1_VECTOR_4F{0, 0, 0, 1});
  }

 protected:
  bool accepts(UINT32 index, const BYTE* data) const override {
    if (index == D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION) return float_in(data, 0, deviation_limit);
    if (index == D2D1_SHADOW_PROP_COLOR) {
      D2D1_VECTOR_4F v;
      std::memcpy(&v, data, sizeof v);
      // Only finiteness is required; components outside 0 to 1 are stored as given and clamped in
      // run.
      return finite_bytes(&v.x, 4);
    }
    return enum_below(data, 3);
  }
  bool run(std::vector<image_pixels>& in, image_pixels& out) override {
    float deviation = value<float>(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION);
    // Room for the blur to fade out, three deviations on each side; the output's origin moves with
    // it.
    if (!padded(in[0], int(std::ceil(deviation * 3)), out)) return false;
    gaussian_blur(out.surface, deviation);
    D2D1_VECTOR_4F c = value<D2D1_VECTOR_4F>(D2D1_SHADOW_PROP_COLOR);
    float k[4] = {std::clamp(c.x, 0.f, 1.f), std::clamp(c.y, 0.f, 1.f), std::clamp(c.z, 0.f, 1.f),
                  std::clamp(c.w, 0.f, 1.f)};
    int w = out.width(), h = out.height();
    for (int y = 0; y < h; ++y) {
      uint32_t* row = row_of(out.surface, y);
      for (int x = 0; x < w; ++x) {
        // Only the blurred alpha is used; the input's colours have no effect. Alpha 128 under a
        // colour alpha of 0.5 gives 64, and a full red component is then stored as 64 too.
        float a = float(row[x] >> 24) / 255 * k[3];
        auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
        row[x] = byte(a) << 24 | byte(k[0] * a) << 16 | byte(k[1] * a) << 8 | byte(k[2] * a);
      }
    }
    cairo_surface_mark_dirty(out.surface);
    return true;
  }
};

class affine_transform_effect final : public effect_base {
 public:
  affine_transform_effect() : effect_base(1, {4, 4, sizeof(D2D1_MATRIX_3X2_F), 4}) {
    // Linear filtering and the identity matrix; the two other properties stay 0.
    init<UINT32>(0, D2D1_INTERPOLATION_MODE_LINEAR);
    init(2, identity_matrix);
  }

 protected:
  bool accepts(UINT32 index, const BYTE* data) const override {
    if (index == D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX) {
      D2D1_MATRIX_3X2_F m;
      std::memcpy(&m, data, sizeof m);
      return finite(m);
    }
    if (index == D2D1_2DAFFINETRANSFORM_PROP_SHARPNESS) return float_in(data, 0, 1);
    // What remains is the interpolation mode, with six values, and the border mode, with two.
    return enum_below(data, index == D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE ? 6 : 2);
  }
  bool run(std::vector<image_pixels>& in, image_pixels& out) override {
    D2D1_MATRIX_3X2_F m = value<D2D1_MATRIX_3X2_F>(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX);
    // A whole-pixel move only changes where the pixels lie.
    if (m._11 == 1 && m._12 == 0 && m._21 == 0 && m._22 == 1 && m._31 == std::floor(m._31) &&
        m._32 == std::floor(m._32) && std::fabs(m._31) < 1e7f && std::fabs(m._32) < 1e7f) {
      out = std::move(in[0]);
      // The casts are exact: the test above admits only whole numbers below 1e7 in size. An image
      // at (9, 9) moved by (5, -3) ends at (14, 6) with its pixels untouched.
      out.x += int(m._31), out.y += int(m._32);
      return true;
    }
    if (!usable_matrix(m)) return false;
    const image_pixels& src = in[0];
    float l = float(src.x), t = float(src.y), r = l + float(src.width()), b = t + float(src.height());
    // All four corners are mapped, because a rotation or a flip can make any of them the
    // outermost. They include the image's position, as the matrix acts on image space and not on
    // the surface.
    D2D1_POINT_2F c[4] = {apply(m, {l, t}), apply(m, {r, t}), apply(m, {l, b}), apply(m, {r, b})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const D2D1_POINT_2F& p : c)
      x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x)), y0 = std::min(y0, double(p.y)),
      y1 = std::max(y1, double(p.y));
    // Has to come before the conversions to int below, which are undefined for values out of
    // range.
    if (std::fabs(x0) > 1e7 || std::fabs(y0) > 1e7 || std::fabs(x1) > 1e7 || std::fabs(y1) > 1e7)
      return false;
    // Rounded outwards so that partly covered edge pixels are kept: a span from 0.25 to 10.5
    // starts at 0 and is 11 pixels wide.
    int ox = int(std::floor(x0)), oy = int(std::floor(y0));
    out.surface = new_surface(int64_t(std::ceil(x1)) - ox, int64_t(std::ceil(y1)) - oy);
    if (!out.surface) return false;
    out.x = ox, out.y = oy;
    cairo_t* cr = cairo_create(out.surface);
    // Cairo applies the latest transform to a point first, so the source goes through the matrix
    // and only then moves into the output surface.
    cairo_translate(cr, -ox, -oy);
    cairo_matrix_t cm = to_cairo(m);
    cairo_transform(cr, &cm);
    cairo_set_source_surface(cr, src.surface, src.x, src.y);
    UINT32 mode = value<UINT32>(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE);
    // Modes other than nearest neighbour are all drawn with bilinear filtering.
    cairo_pattern_set_filter(cairo_get_source(cr), mode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                       ? CAIRO_FILTER_NEAREST
                                                       : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
  }
};

// The table is indexed by the composite mode, so its order must follow the enumerators. Its 11
// entries match the limit in composite_effect::accepts.
cairo_operator_t operator_of(UINT32 mode) {
  static constexpr cairo_operator_t ops[] = {
      CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_DEST_OVER, CAIRO_OPERATOR_IN,    CAIRO_OPERATOR_DEST_IN,
      CAIRO_OPERATOR_OUT,  CAIRO_OPERATOR_DEST_OUT,  CAIRO_OPERATOR_ATOP,  CAIRO_OPERATOR_DEST_ATOP,
      CAIRO_OPERATOR_XOR,  CAIRO_OPERATOR_ADD,       CAIRO_OPERATOR_SOURCE};
  return mode < std::size(ops) ? ops[mode] : CAIRO_OPERATOR_OVER;
}

// Input 0 at the bottom, each further input composed onto it with the mode, over the inputs'
// common bounds. Inputs left unset are skipped.
class composite_effect final : public effect_base {
 public:
  // Two inputs to begin with; mode 0 selects the first operator, OVER.
  composite_effect() : effect_base(2, {4}) {}

 protected:
  bool accepts(UINT32, const BYTE* data) const override { return enum_below(data, 11); }
  bool variable_inputs() const override { return true; }
  bool needs_all_inputs() const override { return false; }
  bool run(std::vector<image_pixels>& in, image_pixels& out) override {
    // The bounds start inside out, so the first image replaces them. If no input has pixels they
    // stay that way, and the test after the loop refuses the draw.
    int64_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const image_pixels& p : in) {
      if (!p.surface) continue;
      l = std::min<int64_t>(l, p.x), t = std::min<int64_t>(t, p.y);
      r = std::max<int64_t>(r, int64_t(p.x) + p.width()), b = std::max<int64_t>(b, int64_t(p.y) + p.height());
    }
    if (r <= l || b <= t) return false;
    out.surface = new_surface(r - l, b - t);
    if (!out.surface) return false;
    out.x = int(l), out.y = int(t);
    cairo_t* cr = cairo_create(out.surface);
    bool first = true;
    for (const image_pixels& p : in) {
      if (!p.surface) continue;
      // The first image goes onto an empty surface with OVER, which copies it. Using the mode
      // there could erase it: IN against a transparent destination leaves nothing.
      cairo_set_operator(cr,
                         first ? CAIRO_OPERATOR_OVER : operator_of(value<UINT32>(D2D1_COMPOSITE_PROP_MODE)));
      cairo_set_source_surface(cr, p.surface, double(p.x - l), double(p.y - t));
      // Paints the whole output, not just this input's area. Outside its surface the source is
      // transparent, so modes such as IN also clear what lies beyond the input.
      cairo_paint(cr);
      first = false;
    }
    cairo_destroy(cr);
    return true;
  }
};

}  // namespace

// Accepts two kinds of image, this layer's bitmaps and effect outputs. On failure `out` has no
// surface, which compute relies on to recognise a missing input.
bool render_image(ID2D1Image* image, image_pixels& out) {
  out.reset();
  if (!image || render_depth >= depth_limit) return false;
  if (auto* b = dynamic_cast<bitmap_object*>(image)) {
    D2D1_SIZE_U px = b->GetPixelSize();
    // The bitmap is copied so that effects can work in place without changing the caller's image.
    out.surface = new_surface(px.width, px.height);
    if (!out.surface) return false;
    cairo_surface_flush(b->surface);
    cairo_t* cr = cairo_create(out.surface);
    // SOURCE replaces the pixels, alpha included, so the copy is exact.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, b->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    out.x = out.y = 0;
    return true;
  }
  auto* o = dynamic_cast<effect_output*>(image);
  if (!o || !o->effect) return false;
  // The count covers the whole nested computation, so an effect that reaches itself through its
  // inputs is refused at the 64th level and the calls unwind.
  ++render_depth;
  bool ok = o->effect->compute(out);
  --render_depth;
  // Drops anything a failed effect had already written to the output.
  if (!ok) out.reset();
  return ok && out.surface;
}

HRESULT create_effect(REFCLSID id, ID2D1Effect** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Comes after the output is cleared, so the caller finds null with the error.
  if (injected_failure("CreateEffect")) return E_OUTOFMEMORY;
  if (id == CLSID_D2D1GaussianBlur)
    *out = new gaussian_blur_effect();
  else if (id == CLSID_D2D1ColorMatrix)
    *out = new matrix_effect();
  else if (id == CLSID_D2D1HueRotation)
    *out = new hue_rotation_effect();
  else if (id == CLSID_D2D1Saturation)
    *out = new saturation_effect();
  else if (id == CLSID_D2D1Shadow)
    *out = new shadow_effect();
  else if (id == CLSID_D2D12DAffineTransform)
    *out = new affine_transform_effect();
  else if (id == CLSID_D2D1Composite)
    *out = new composite_effect();
  // An id that matched nothing left the output null, which is what decides the result.
  return *out ? S_OK : E_NOINTERFACE;
}

}  // namespace sys::d2d
