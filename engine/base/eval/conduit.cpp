#include "base/eval/conduit.h"

namespace tool::eval {

uint32_t conduit::add_constant(const value& v) {
  critical_section::guard g(lock_);
  return uint32_t(constants_.intern(v));
}

value conduit::constant(uint32_t index) {
  critical_section::guard g(lock_);
  return constants_[int(index)];
}

int conduit::constant_count() {
  critical_section::guard g(lock_);
  return constants_.size();
}

}  // namespace tool::eval
