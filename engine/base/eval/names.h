// The process-wide table of names used by compiled expressions: attribute, state, property,
// variable and function names travel in the bytecode as ids into it.
#pragma once
#include <cstdint>
#include "base/string.h"

namespace tool::eval {

// Ids fixed by filling the table in this order on first use; later names take the next ids.
enum name_id : uint32_t {
  N_UNKNOWN = 0,
  N_LENGTH = 1,
  N_TO_UPPER = 2,
  N_TO_LOWER = 3,
  N_INT = 4,
  N_FLOAT = 5,
  N_MIN = 6,
  N_MAX = 7,
  N_LIMIT = 8,
  N_SUBSTR = 9,
  N_RGB = 10,
  N_RGBA = 11,
  N_PIXELS = 12,
  N_COMPARE = 13,
  N_TO_URL = 14,
};

struct names_table {
  // The id of a name (case-sensitive), added when new.
  static uint32_t intern(wchars name);
  // The name of an id; empty for an unknown id. The text of a name stays in place for the life of
  // the process.
  static ustring name_of(uint32_t id);
};

}  // namespace tool::eval
