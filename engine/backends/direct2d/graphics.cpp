// The Direct2D surface: targets, modes, clipping, transforms and saved drawing states.
#include "backends/direct2d/graphics.h"

#include <cmath>

#include "backends/direct2d/path.h"

namespace d2d {

namespace {

D2D1_MATRIX_3X2_F to_d2d(const gool::matrix& m) { return {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}; }
gool::matrix to_gool(const D2D1_MATRIX_3X2_F& m) { return {m._11, m._12, m._21, m._22, m._31, m._32}; }
constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
// A clip that clips nothing: it keeps the target's pushes and pops paired.
constexpr float unbounded = 1e7f;

}  // namespace

ID2D1Factory* d2d_factory() {
  static ID2D1Factory* factory = [] {
    void* f = nullptr;
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &f);
    return static_cast<ID2D1Factory*>(f);
  }();
  return factory;
}

graphics::graphics(bool transparent) : gool::graphics(transparent), ring_(image_ring_size) {
  state_.fill_mode = 1;
  clip_ = gool::rect(0, 0, 0, 0);
}

graphics::~graphics() = default;

void graphics::before_delete() {
  state_.block.reset();
  state_.stroke_style.reset();
  state_.stroke_brush.reset();
  state_.fill_brush.reset();
  saved_.clear();
  default_style_.reset();
  glow_style_.reset();
  reset_caches();
  while (!layers_.empty()) pop_layer();
  release_bitmap_cache();
  gool::graphics::before_delete();
}

void graphics::set_render_target(ID2D1RenderTarget* t) {
  target_ = t;
  if (!context_ && t) {
    void* dc = nullptr;
    if (SUCCEEDED(t->QueryInterface(IID_ID2D1DeviceContext, &dc)) && dc) {
      context_ = static_cast<ID2D1DeviceContext*>(dc);
      context_->Release();  // the holder took its own reference
    }
  }
}

void graphics::replace_target(ID2D1RenderTarget* t) {
  target_ = t;
  void* dc = nullptr;
  context_.reset();
  if (t && SUCCEEDED(t->QueryInterface(IID_ID2D1DeviceContext, &dc)) && dc) {
    context_ = static_cast<ID2D1DeviceContext*>(dc);
    context_->Release();
  }
}

ID2D1RenderTarget* graphics::target() const {
  return context_ ? static_cast<ID2D1RenderTarget*>(context_.get()) : target_.get();
}

void graphics::reset_caches() {
  linear_cache_.clear();
  radial_cache_.clear();
  for (image_brush_entry& e : ring_) e = image_brush_entry();
  ring_head_ = ring_tail_ = ring_count_ = 0;
  ring_full_ = false;
}

tool::handle<gool::path> graphics::create_path() { return tool::handle<gool::path>(new path()); }

// Modes.

void graphics::set_debug_tag(uint64_t tag) {
  if (ID2D1RenderTarget* t = target()) t->SetTags(tag, 0);
}

uint64_t graphics::get_debug_tag() const {
  D2D1_TAG a = 0, b = 0;
  if (ID2D1RenderTarget* t = target()) t->GetTags(&a, &b);
  return a;
}

void graphics::cleartype_on() {
  if (ID2D1RenderTarget* t = target()) t->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
  gool::graphics::cleartype_on();
}

void graphics::cleartype_back() {
  if (ID2D1RenderTarget* t = target()) t->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  gool::graphics::cleartype_back();
}

bool graphics::set_antialias(bool on) {
  ID2D1RenderTarget* t = target();
  if (!t) return false;
  bool was = t->GetAntialiasMode() == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  t->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
  return was;
}

int32_t graphics::get_image_interpolation() const {
  switch (interpolation_) {
    case D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR:
      return gool::INTERPOLATION_SPEED;
    case D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC:
      return gool::INTERPOLATION_QUALITY;
    default:
      return gool::INTERPOLATION_DEFAULT;
  }
}

void graphics::set_image_interpolation(int32_t quality) {
  interpolation_ = quality == gool::INTERPOLATION_SPEED     ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                   : quality == gool::INTERPOLATION_QUALITY ? D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC
                                                            : D2D1_INTERPOLATION_MODE_LINEAR;
}

bool graphics::is_transform_unaligned() const {
  gool::matrix m = get_transform();
  return m.m11 * m.m22 - m.m12 * m.m21 != 1 || std::fabs(std::fmod(m.dx, 1.0f)) > 0.01f ||
         std::fabs(std::fmod(m.dy, 1.0f)) > 0.01f;
}

// Clipping: the integer box of the base, and an axis-aligned clip on the target.

bool graphics::push_clip_rect(const gool::rect& r, gool::clip_node* node) {
  if (ID2D1RenderTarget* t = target()) {
    D2D1_RECT_F f{float(r.left), float(r.top), float(r.right), float(r.bottom)};
    t->PushAxisAlignedClip(&f, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  }
  return gool::graphics::push_clip_rect(r, node);
}

// Only the integer box narrows (a path layer is how drawing is clipped to a shape); the target
// gets a clip that clips nothing, since pop_clip closes one on the target for every record.
bool graphics::push_clip_shape(const gool::rectf& b, gool::clip_node* node) {
  if (ID2D1RenderTarget* t = target()) {
    D2D1_RECT_F f{-unbounded, -unbounded, unbounded, unbounded};
    t->PushAxisAlignedClip(&f, D2D1_ANTIALIAS_MODE_ALIASED);
  }
  gool::rect r(int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom));
  return gool::graphics::push_clip_rect(r, node);
}

void graphics::pop_clip() {
  if (!clip_top()) return;
  gool::graphics::pop_clip();
  if (ID2D1RenderTarget* t = target()) t->PopAxisAlignedClip();
}

void graphics::clear_rect(const gool::rect& r) {
  ID2D1RenderTarget* t = target();
  if (!t) return;
  D2D1_RECT_F f{float(r.left), float(r.top), float(r.right), float(r.bottom)};
  D2D1_COLOR_F clear{0, 0, 0, 0};
  t->PushAxisAlignedClip(&f, D2D1_ANTIALIAS_MODE_ALIASED);
  t->Clear(&clear);
  t->PopAxisAlignedClip();
}

// Transforms: each new matrix applies before the current one.

gool::matrix graphics::get_transform() const {
  D2D1_MATRIX_3X2_F m = identity;
  if (ID2D1RenderTarget* t = target()) t->GetTransform(&m);
  return to_gool(m);
}

void graphics::transform(const gool::matrix& m) {
  ID2D1RenderTarget* t = target();
  if (!t) return;
  D2D1_MATRIX_3X2_F n = to_d2d(m * get_transform());
  t->SetTransform(&n);
}

void graphics::reset_transform() {
  D2D1_MATRIX_3X2_F n = identity;
  if (ID2D1RenderTarget* t = target()) t->SetTransform(&n);
}

void graphics::translate(gool::pointf d) { transform(gool::matrix{1, 0, 0, 1, d.x, d.y}); }

void graphics::rotate(float radians, gool::pointf c) {
  D2D1_MATRIX_3X2_F r;
  D2D1MakeRotateMatrix(radians * 360.0f / 6.2831855f, {c.x, c.y}, &r);
  transform(to_gool(r));
}

void graphics::scale(gool::sizef f) { transform(gool::matrix{f.x, 0, 0, f.y, 0, 0}); }

void graphics::skew(gool::sizef degrees) {
  D2D1_MATRIX_3X2_F k;
  D2D1MakeSkewMatrix(degrees.x, degrees.y, {0, 0}, &k);
  transform(to_gool(k));
}

gool::point graphics::set_offset(gool::point origin) {
  gool::point previous = offset_;
  offset_ = origin;
  // The clip is kept in drawing coordinates: it moves by the change of the origin only.
  clip_ = clip_.offset(gool::point(previous.x - origin.x, previous.y - origin.y));
  D2D1_MATRIX_3X2_F m{1, 0, 0, 1, float(origin.x), float(origin.y)};
  if (ID2D1RenderTarget* t = target()) t->SetTransform(&m);
  return previous;
}

gool::pointf graphics::to_device(gool::pointf p) const { return get_transform().apply(p); }

gool::pointf graphics::to_world(gool::pointf p) const {
  D2D1_MATRIX_3X2_F m = to_d2d(get_transform());
  if (!D2D1InvertMatrix(&m)) return p;
  return to_gool(m).apply(p);
}

// States: the target's drawing state in a block, the pens and fills in the record.

int graphics::save_state() {
  int depth = int(saved_.size());
  state_.block.reset();
  if (ID2D1Factory* f = d2d_factory()) {
    if (SUCCEEDED(f->CreateDrawingStateBlock(nullptr, nullptr, state_.block.put())) && state_.block)
      if (ID2D1RenderTarget* t = target()) t->SaveDrawingState(state_.block.get());
  }
  saved_.push_back(state_);
  return depth;
}

bool graphics::restore_state() {
  if (saved_.empty()) return false;
  state_ = std::move(saved_.back());
  saved_.pop_back();
  if (state_.block)
    if (ID2D1RenderTarget* t = target()) t->RestoreDrawingState(state_.block.get());
  return true;
}

void graphics::restore_state_to(int depth) {
  while (int(saved_.size()) > depth && restore_state()) {
  }
}

}  // namespace d2d
