/*
 * Implements the ownership rules of a length slot. Each part whose unit is expression owns one
 * reference: take adds it, drop returns it, and the copying, setting and clearing methods are
 * built from these two. The factories start from an empty slot and fill only the value part.
 */
#include "style/values/length_triple.h"
#include <cmath>
#include <limits>

namespace html {

int32_t saturate_i32(double n) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // numbers outside the range.
  if (std::isnan(n)) return 0;
  if (n >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (n <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

// Overwrites dst without releasing it, so dst must not own a reference at that point.
void length_triple::take(length_part& dst, const length_part& src) {
  dst = src;
  if (tool::resource* e = src.expr()) e->add_ref();
}

void length_triple::drop(length_part& p) noexcept {
  if (tool::resource* e = p.expr()) e->release();
  // Zeroing the part makes a second drop harmless, so clear may be followed by the destructor.
  p = length_part();
}

void length_triple::copy_from(const length_triple& src) {
  take(value_, src.value_);
  if (src.min_.unit) take(min_, src.min_);
  if (src.max_.unit) take(max_, src.max_);
}

void length_triple::clear() { clear_noexcept(); }

void length_triple::clear_noexcept() noexcept {
  drop(value_);
  drop(min_);
  drop(max_);
}

void length_triple::assign(const length_triple& src) {
  if (&src == this) return;
  // Take the new references before dropping the old ones: src may be owned by what we release.
  length_triple copy(src);
  clear();
  value_ = copy.value_;
  min_ = copy.min_;
  max_ = copy.max_;
  // The references moved to this slot as plain bits; emptying copy keeps its destructor from
  // releasing them.
  copy.value_ = copy.min_ = copy.max_ = length_part();
}

void length_triple::set_min(const length_part& p) {
  length_part keep;
  // Taken before the drop, because p may be this slot's own part or be kept alive by the
  // expression being released.
  take(keep, p);
  drop(min_);
  min_ = keep;
}

void length_triple::set_max(const length_part& p) {
  length_part keep;
  take(keep, p);
  drop(max_);
  max_ = keep;
}

void length_triple::set_value(const length_part& p) {
  length_part keep;
  take(keep, p);
  drop(value_);
  value_ = keep;
}

length_triple length_triple::value_only() const {
  length_triple r;
  take(r.value_, value_);
  return r;
}

// Without an upper bound the result is the undefined length.
length_triple length_triple::max_as_value() const {
  length_triple r;
  take(r.value_, max_);
  return r;
}

length_triple length_triple::make(double number, uint32_t unit) {
  length_triple r;
  r.value_.unit = unit;
  double n =
      (unit == tool::font_step || unit == tool::keyword) ? std::trunc(number) : std::round(number * 1000.0);
  // 1.5 px is stored as 1500, keyword 12 as 12. Going through uint32_t keeps the upper payload
  // half zero for negative numbers too; number() restores the sign.
  r.value_.payload = static_cast<uint32_t>(saturate_i32(n));
  return r;
}

length_triple length_triple::of(uint32_t unit, int32_t stored) {
  length_triple r;
  r.value_.unit = unit;
  r.value_.payload = static_cast<uint32_t>(stored);
  return r;
}

length_triple length_triple::make_expression(tool::resource* expr) {
  length_triple r;
  if (!expr) return r;
  r.value_.unit = tool::expression;
  r.value_.payload = reinterpret_cast<uintptr_t>(expr);
  expr->add_ref();
  return r;
}

}  // namespace html
