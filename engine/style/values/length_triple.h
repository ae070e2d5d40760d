// The one format of a style length: a unit code with a number in thousandths (or an integer, or a
// counted expression object), plus optional lower and upper bounds. Every length field of the
// computed style and every length the layout and painting code passes around is a length_triple.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/value.h"  // tool::length_unit

namespace html {

// A number in the 32-bit range: out-of-range numbers saturate with their sign, NaN is 0.
int32_t saturate_i32(double n);

// One part of a length: its unit and its 8-byte payload.
struct length_part {
  uint32_t unit = 0;
  uint64_t payload = 0;

  bool is_expression() const { return unit == tool::expression; }
  // The signed 32-bit number (thousandths, or the integer of units 5 and 6).
  int32_t number() const { return static_cast<int32_t>(static_cast<uint32_t>(payload)); }
  // The expression object of unit 15 (null for every other unit).
  tool::resource* expr() const {
    return unit == tool::expression ? reinterpret_cast<tool::resource*>(static_cast<uintptr_t>(payload))
                                    : nullptr;
  }
};

// A length with optional bounds. All zero is the undefined length. Copies take a reference on
// each expression payload; clearing releases them.
class length_triple {
 public:
  length_triple() = default;
  length_triple(const length_triple& src) { copy_from(src); }
  length_triple& operator=(const length_triple& src) {
    assign(src);
    return *this;
  }
  ~length_triple() { clear_noexcept(); }

  // Releases the expressions, then zeroes all three parts (the slot becomes undefined).
  void clear();
  void clear_noexcept() noexcept;
  // Nothing happens for the same slot; otherwise the target becomes a copy of src, bounds included
  // (a bound src lacks is dropped).
  void assign(const length_triple& src);
  void set_min(const length_part& p);
  void set_max(const length_part& p);
  // Sets the value part; the bounds stay.
  void set_value(const length_part& p);

  // A new slot holding only the value part; a new slot whose value part is this slot's max part.
  length_triple value_only() const;
  length_triple max_as_value() const;

  // Replaces the slot by a plain length: units 5 and 6 store the number truncated to an integer,
  // every other unit round(number × 1000) with halves away from zero.
  static length_triple make(double number, uint32_t unit);
  // The slot holding the number as it is stored (thousandths or an integer code).
  static length_triple of(uint32_t unit, int32_t stored);
  // The slot holding the given expression object (one reference taken).
  static length_triple make_expression(tool::resource* expr);

  uint32_t unit() const { return value_.unit; }
  int32_t number() const { return value_.number(); }
  const length_part& value_part() const { return value_; }
  const length_part& min_part() const { return min_; }
  const length_part& max_part() const { return max_; }

  bool is_undefined() const { return value_.unit == 0; }
  // Present: value unit and the low 32 bits of the value payload both non-zero.
  bool is_present_by_payload() const {
    return value_.unit != 0 && static_cast<uint32_t>(value_.payload) != 0;
  }
  // The inherit marker: the keyword length with keyword code 12.
  bool is_inherit() const { return value_.unit == tool::keyword && value_.number() == 12; }
  static length_triple inherit_marker() { return make(12, tool::keyword); }

 private:
  void copy_from(const length_triple& src);
  static void take(length_part& dst, const length_part& src);
  static void drop(length_part& p) noexcept;

  length_part value_;
  length_part min_;
  length_part max_;
};

}  // namespace html
