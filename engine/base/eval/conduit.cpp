/*
 * Formats error messages in a fixed buffer and keeps the constant pool, whose accessors each hold
 * the unit's lock.
 */
#include "base/eval/conduit.h"
#include "base/format.h"

namespace tool::eval {

string error_message(const char* format, va_list args) {
  char buffer[1024];
  format_engine(buffer, 1024, format, args);
  return string(buffer);
}

uint32_t conduit::add_constant(const value& v) {
  critical_section::guard g(lock_);
  return uint32_t(constants_.intern(v));
}

value conduit::constant(uint32_t index) {
  critical_section::guard g(lock_);
  // Returned by value, so the caller holds no reference into the pool.
  return constants_[int(index)];
}

int conduit::constant_count() {
  critical_section::guard g(lock_);
  return constants_.size();
}

}  // namespace tool::eval
