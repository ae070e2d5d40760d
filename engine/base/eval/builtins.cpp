// Built-in functions of the environment and methods of strings.
#include <cmath>
#include "base/eval/names.h"
#include "base/eval/number.h"
#include "base/eval/vm.h"
#include "base/locale.h"
#include "base/value_text.h"
#include "sys/nls/compare.h"

namespace tool::eval {

namespace {

// The ordering of min, max and limit.
bool less(const value& a, const value& b) {
  // A float on either side makes the comparison floating; otherwise an integer on either side, or
  // no string at all, makes it integral. What remains is compared as text, so the string 10 comes
  // before the string 9.
  if (a.is_float() || b.is_float()) return a.get_double() < b.get_double();
  if (a.is_int() || b.is_int() || (!a.is_string() && !b.is_string())) return a.get_int() < b.get_int();
  wchars x = a.get_chars(), y = b.get_chars();
  // These own the converted text that x and y point into, so they must outlive the loop.
  ustring tx, ty;
  if (!a.is_string()) x = (tx = value_to_text(a))();
  if (!b.is_string()) y = (ty = value_to_text(b))();
  size_t n = x.length < y.length ? x.length : y.length;
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  return x.length < y.length;
}

// Clamping keeps a channel within its own byte of the packed color.
uint64_t channel(int32_t v) { return uint64_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

bool vm::builtin(uint32_t id, const value* argv, int argn, value& out) {
  switch (id) {
    case N_LENGTH:
      if (argn == 0)
        out = value::make_thousandths(0, length_unit::ppx);
      else if (argv[0].is_string())
        out = whole_number(argv[0].get_chars());
      else
        out = value::make_length(argv[0].get_int(), length_unit::ppx);
      return true;
    // A length becomes whole pixels; when that conversion fails, the plain integer reading is
    // used.
    case N_INT: {
      int32_t px;
      if (argn == 0)
        out = value(0);
      else if (length_like(argv[0]) && pixels_of(argv[0], px))
        out = value(int(px));
      else
        out = value(int(argv[0].get_int()));
      return true;
    }
    case N_FLOAT:
      out = value(argn == 0 ? 0.0 : argv[0].get_double());
      return true;
    case N_MIN:
    case N_MAX: {
      if (argn == 0) {
        out.clear();
        return true;
      }
      // The comparison is strict, so the first of equal arguments wins.
      const value* best = argv;
      for (int i = 1; i < argn; ++i)
        if (id == N_MIN ? less(argv[i], *best) : less(*best, argv[i])) best = argv + i;
      out = *best;
      return true;
    }
    case N_LIMIT: {
      if (argn != 2 && argn != 3) fail(RE_WRONG_ARGUMENTS, "wrong number of arguments");
      // The upper bound is applied first and the lower one last, so the lower wins when they
      // cross: limit(5, 10, 3) goes from 5 to 3, then to 10.
      const value* r = argv;
      if (argn == 3 && less(argv[2], *r)) r = argv + 2;
      if (less(*r, argv[1])) r = argv + 1;
      out = *r;
      return true;
    }
    case N_RGB:
    case N_RGBA: {
      if (argn != (id == N_RGB ? 3 : 4)) fail(RE_WRONG_ARGUMENTS, "wrong number of arguments");
      uint64_t transparency = 0;
      if (id == N_RGBA) {
        // The top byte holds transparency, the inverse of alpha: 0.5 gives 127, stored as 128. The
        // tests before the cast keep its input in range, and NaN fails the first one and becomes
        // 255, fully transparent.
        double alpha = std::trunc(argv[3].get_double() * 255);
        transparency = !(alpha > 0) ? 255 : alpha >= 255 ? 0 : 255 - uint64_t(alpha);
      }
      out = value::make_color(channel(argv[0].get_int()) | channel(argv[1].get_int()) << 8 |
                              channel(argv[2].get_int()) << 16 | transparency << 24);
      return true;
    }
    case N_PIXELS: {
      int32_t px = 0;
      if (argn && !pixels_of(argv[0], px)) px = 0;
      out = value(int(px));
      return true;
    }
    default:
      return false;  // the host's call has it
  }
}

bool vm::string_method(uint32_t id, const value& s, const value* argv, int argn, value& out) {
  switch (id) {
    case N_TO_UPPER: {
      ustring text = s.get_string();
      out = value(text.to_upper());
      return true;
    }
    case N_TO_LOWER: {
      ustring text = s.get_string();
      out = value(text.to_lower());
      return true;
    }
    case N_SUBSTR: {
      wchars text = s.get_chars();
      int64_t size = int64_t(text.length);
      int64_t start = argn > 0 ? argv[0].get_int() : 0;
      int64_t length = argn > 1 ? argv[1].get_int() : -1;
      // A negative start counts from the end: on hello, substr(-3, 2) starts at 2 and yields ll.
      if (start < 0) start += size;
      if (start < 0 || start >= size) {
        out = value(ustring());
        return true;
      }
      if (length < 0) length = size - start;
      // A length beyond the rest yields an empty string, not a shortened one; testing against size
      // - start also keeps start + length from overflowing.
      out = length > size - start ? value(ustring()) : value(text.sub(size_t(start), size_t(start + length)));
      return true;
    }
    case N_COMPARE: {
      if (argn < 1 || !argv[0].is_string()) return false;
      // Only a boolean true sets the flag; a second argument of another type, such as 1, is
      // ignored.
      unsigned flags = argn > 1 && argv[1].is_bool() && argv[1].get_bool() ? NORM_IGNORECASE : 0;
      out = value(locale::compare(s.get_chars(), argv[0].get_chars(), flags, wchars()));
      return true;
    }
    case N_TO_URL:
      out = value::make_string(s.get_string(), string_kind::url);
      return true;
    default:
      return false;
  }
}

}  // namespace tool::eval
