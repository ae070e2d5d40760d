/*
 * Builds a chain of Direct2D effects that starts at source_ and ends at current_, one link per
 * filter call, so filters apply in the order they are called. The filter methods refuse NaN and
 * infinite amounts, feed the end of the chain into a new effect and move current_ only when that
 * effect is ready, so a false return leaves the earlier chain as it was. Linear colour changes go
 * through a 5 x 4 colour matrix, while blur, hue, saturation and shadow use Direct2D's own
 * effects. The image to draw is what end_of_chain returns.
 */
#include "backends/direct2d/filter_graph_builder.h"

#include <algorithm>
#include <cmath>

namespace d2d {

namespace {

// The matrix that keeps every channel as it is.
D2D1_MATRIX_5X4_F identity_5x4() {
  // Direct2D multiplies a row vector: rows 0 to 3 are the input channels, columns the output
  // channels, and row 4 is a constant added to each output.
  D2D1_MATRIX_5X4_F m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// A 3 x 3 colour transform (output rows) with alpha kept.
D2D1_MATRIX_5X4_F from_rows(const float t[3][3]) {
  D2D1_MATRIX_5X4_F m = identity_5x4();
  // The indices swap because the tables are written by output row. In the sepia table t[0][1] =
  // 0.769, the share of green in the red output, lands in m[1][0].
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in) m.m[in][out] = t[out][in];
  return m;
}

bool usable(float v) { return std::isfinite(v); }

// The colours as they are (amount 0) mixed with the full transform (output rows; amount 1).
D2D1_MATRIX_5X4_F mixed(const float full[3][3], float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  float t[3][3];
  // For grey at 0.5, red keeps 0.299 * 0.5 + 0.5 = 0.6495 of itself and takes 0.587 * 0.5 = 0.2935
  // of green.
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in) t[out][in] = full[out][in] * a + (out == in ? 1 - a : 0);
  return from_rows(t);
}

}  // namespace

sys::com_ptr<ID2D1Image> d2d_filter_graph_builder::end_of_chain() const {
  if (!current_) return source_;
  sys::com_ptr<ID2D1Image> out;
  current_->GetOutput(out.put());
  return out;
}

// Creates an effect fed by the current end of the chain and sets one property on it. It does not
// move current_, so callers can set more properties or give up without disturbing the chain.
sys::com_ptr<ID2D1Effect> d2d_filter_graph_builder::make(REFCLSID id, UINT32 index, const void* value,
                                                         UINT32 size) {
  sys::com_ptr<ID2D1Effect> e;
  if (!context_ || FAILED(context_->CreateEffect(id, e.put())) || !e) return nullptr;
  sys::com_ptr<ID2D1Image> in = end_of_chain();
  e->SetInput(0, in.get(), TRUE);
  if (FAILED(e->SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, static_cast<const BYTE*>(value), size)))
    return nullptr;
  return e;
}

bool d2d_filter_graph_builder::chain(REFCLSID id, UINT32 index, const void* value, UINT32 size) {
  sys::com_ptr<ID2D1Effect> e = make(id, index, value, size);
  if (!e) return false;
  current_ = e;
  return true;
}

bool d2d_filter_graph_builder::colour_matrix(const D2D1_MATRIX_5X4_F& m) {
  return chain(CLSID_D2D1ColorMatrix, D2D1_COLORMATRIX_PROP_COLOR_MATRIX, &m, sizeof m);
}

bool d2d_filter_graph_builder::blur(float radius) {
  if (!usable(radius)) return false;
  // The radius is used as the standard deviation itself, whereas drop_shadow halves its blur
  // first. 250 is the largest deviation the effect takes.
  float deviation = std::clamp(radius, 0.0f, 250.0f);
  sys::com_ptr<ID2D1Effect> e =
      make(CLSID_D2D1GaussianBlur, D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, &deviation, sizeof deviation);
  if (!e) return false;
  // The layer is already grown by the blur's reach: the output keeps its bounds.
  UINT32 hard = D2D1_BORDER_MODE_HARD;
  e->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_PROPERTY_TYPE_UNKNOWN,
              reinterpret_cast<const BYTE*>(&hard), sizeof hard);
  current_ = e;
  return true;
}

bool d2d_filter_graph_builder::brightness(float a) {
  if (!usable(a)) return false;
  D2D1_MATRIX_5X4_F m{};
  // Only negative amounts are cut off: 2 doubles the colours, 0 gives black with alpha kept.
  for (int i = 0; i < 3; ++i) m.m[i][i] = std::max(a, 0.0f);
  m.m[3][3] = 1;
  return colour_matrix(m);
}

bool d2d_filter_graph_builder::contrast(float a) {
  if (!usable(a)) return false;
  a = std::max(a, 0.0f);
  D2D1_MATRIX_5X4_F m{};
  // The offset holds middle grey in place: at 2 it is -0.5, so 0.5 stays 0.5 while 0.75 becomes 1.
  for (int i = 0; i < 3; ++i) m.m[i][i] = a, m.m[4][i] = (1 - a) * 0.5f;
  m.m[3][3] = 1;
  return colour_matrix(m);
}

bool d2d_filter_graph_builder::grayscale(float a) {
  static constexpr float grey[3][3] = {
      {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}};
  return usable(a) && colour_matrix(mixed(grey, a));
}

bool d2d_filter_graph_builder::hue_rotate(float angle) {
  if (!usable(angle)) return false;
  // The angle comes in radians and the effect wants degrees. Whole turns are removed: 7.854 is
  // about 450 degrees and becomes about 90.
  float degrees = std::fmod(angle / 3.1415927f * 180, 360.0f);
  return chain(CLSID_D2D1HueRotation, D2D1_HUEROTATION_PROP_ANGLE, &degrees, sizeof degrees);
}

bool d2d_filter_graph_builder::invert(float a) {
  if (!usable(a)) return false;
  a = std::clamp(a, 0.0f, 1.0f);
  D2D1_MATRIX_5X4_F m{};
  // At 1 a channel becomes 1 - c. At 0.25 the factor is 0.5 and the offset 0.25, so 0.8 becomes
  // 0.65.
  for (int i = 0; i < 3; ++i) m.m[i][i] = 1 - 2 * a, m.m[4][i] = a;
  m.m[3][3] = 1;
  return colour_matrix(m);
}

bool d2d_filter_graph_builder::opacity(float a) {
  if (!usable(a)) return false;
  D2D1_MATRIX_5X4_F m = identity_5x4();
  m.m[3][3] = std::clamp(a, 0.0f, 1.0f);
  return colour_matrix(m);
}

bool d2d_filter_graph_builder::saturate(float a) {
  if (!usable(a)) return false;
  float s = std::clamp(a, 0.0f, 1e4f);
  return chain(CLSID_D2D1Saturation, D2D1_SATURATION_PROP_SATURATION, &s, sizeof s);
}

bool d2d_filter_graph_builder::sepia(float a) {
  static constexpr float tone[3][3] = {
      {0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}};
  return usable(a) && colour_matrix(mixed(tone, a));
}

// Puts a blurred, tinted copy of the chain's image, shifted by x and y, beneath the image itself.
// The unnamed float is not used.
bool d2d_filter_graph_builder::drop_shadow(float x, float y, float blur, float, gool::argb c) {
  if (!usable(x) || !usable(y) || !usable(blur)) return false;
  D2D1_VECTOR_4F colour{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
  sys::com_ptr<ID2D1Effect> shadow = make(CLSID_D2D1Shadow, D2D1_SHADOW_PROP_COLOR, &colour, sizeof colour);
  // Half the blur length is the standard deviation: a blur of 8 gives 4.
  float deviation = std::clamp(blur / 2, 0.0f, 250.0f);
  if (!shadow || FAILED(shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_UNKNOWN,
                                         reinterpret_cast<const BYTE*>(&deviation), sizeof deviation)))
    return false;
  sys::com_ptr<ID2D1Effect> moved, composite;
  D2D1_MATRIX_3X2_F move{1, 0, 0, 1, x, y};
  if (FAILED(context_->CreateEffect(CLSID_D2D12DAffineTransform, moved.put())) ||
      FAILED(moved->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_PROPERTY_TYPE_UNKNOWN,
                             reinterpret_cast<const BYTE*>(&move), sizeof move)) ||
      FAILED(context_->CreateEffect(CLSID_D2D1Composite, composite.put())))
    return false;
  // The unshadowed image has to be taken while current_ still points at the chain before the
  // shadow.
  sys::com_ptr<ID2D1Image> shadow_out, moved_out, unshadowed = end_of_chain();
  shadow->GetOutput(shadow_out.put());
  moved->SetInput(0, shadow_out.get(), TRUE);
  moved->GetOutput(moved_out.put());
  // Composite draws input 0 first and input 1 over it, so the shadow must be input 0 to lie
  // underneath.
  composite->SetInput(0, moved_out.get(), TRUE);
  composite->SetInput(1, unshadowed.get(), TRUE);
  // Later filters now act on the shadow and the image together.
  current_ = composite;
  return true;
}

}  // namespace d2d
