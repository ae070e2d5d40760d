// Element members of geometry, scrolling, hit tests, popups and step animations
// (element_motion.cpp), installed on Element's prototype.
#pragma once
#include "quickjs.h"

namespace qjs {

void define_element_motion(JSContext* ctx, JSValueConst proto);

}  // namespace qjs
