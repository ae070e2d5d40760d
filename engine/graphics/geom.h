// Geometry of drawing: integer and float points, sizes and rectangles, and affine matrices.
// Integer rectangles are half-open device-pixel boxes; drawing coordinates are floats.
#pragma once
#include <cmath>
#include <cstdint>

namespace gool {

template <typename T>
struct point_t {
  T x = 0, y = 0;
  constexpr point_t() = default;
  constexpr point_t(T xx, T yy) : x(xx), y(yy) {}
  friend constexpr point_t operator+(point_t a, point_t b) { return {T(a.x + b.x), T(a.y + b.y)}; }
  friend constexpr point_t operator-(point_t a, point_t b) { return {T(a.x - b.x), T(a.y - b.y)}; }
  friend constexpr point_t operator*(point_t a, T k) { return {T(a.x * k), T(a.y * k)}; }
  friend constexpr bool operator==(point_t a, point_t b) { return a.x == b.x && a.y == b.y; }
};

template <typename T>
struct size_t2 {
  T x = 0, y = 0;  // width and height
  constexpr size_t2() = default;
  constexpr size_t2(T w, T h) : x(w), y(h) {}
  constexpr T width() const { return x; }
  constexpr T height() const { return y; }
  friend constexpr bool operator==(size_t2 a, size_t2 b) { return a.x == b.x && a.y == b.y; }
};

using point = point_t<int32_t>;
using pointf = point_t<float>;
using size = size_t2<int32_t>;
using sizef = size_t2<float>;

template <typename T>
struct rect_base {
  T left = 0, top = 0, right = 0, bottom = 0;
  constexpr rect_base() = default;
  constexpr rect_base(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
  constexpr rect_base(point_t<T> origin, size_t2<T> s)
      : left(origin.x), top(origin.y), right(origin.x + s.x), bottom(origin.y + s.y) {}

  constexpr T width() const { return right - left; }
  constexpr T height() const { return bottom - top; }
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr point_t<T> origin() const { return {left, top}; }
  constexpr size_t2<T> dimension() const { return {width(), height()}; }

  // The common part; empty (possibly inverted) when they do not meet.
  constexpr rect_base operator&(const rect_base& o) const {
    return {left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
            bottom < o.bottom ? bottom : o.bottom};
  }
  // Grows to include the other rectangle; an empty one is ignored, and an empty this takes the other.
  void unite(const rect_base& o) {
    if (empty()) {
      *this = o;
      return;
    }
    if (o.empty()) return;
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
  }
  constexpr rect_base offset(point_t<T> d) const {
    return {left + d.x, top + d.y, right + d.x, bottom + d.y};
  }
  constexpr rect_base inflate(T l, T t, T r, T b) const { return {left - l, top - t, right + r, bottom + b}; }
  friend constexpr bool operator==(const rect_base& a, const rect_base& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

namespace geom {
using rect_t = rect_base<int32_t>;
}
using rect = geom::rect_t;
using rectf = rect_base<float>;

inline rectf to_rectf(const rect& r) {
  return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

// {m11, m12, m21, m22, dx, dy}: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct matrix {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
  pointf apply(pointf p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  float determinant() const { return m11 * m22 - m12 * m21; }
  // This transform first, then `then`.
  matrix operator*(const matrix& then) const {
    return {m11 * then.m11 + m12 * then.m21,         m11 * then.m12 + m12 * then.m22,
            m21 * then.m11 + m22 * then.m21,         m21 * then.m12 + m22 * then.m22,
            dx * then.m11 + dy * then.m21 + then.dx, dx * then.m12 + dy * then.m22 + then.dy};
  }
  friend bool operator==(const matrix& a, const matrix& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
  }
};

}  // namespace gool
