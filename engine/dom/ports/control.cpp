#include "dom/ports/control.h"

namespace html {

// A control that does not override a question does not answer it.
bool ctl::is_empty(const element*, bool&) const { return false; }
bool ctl::is_focusable(const element*) const { return false; }
int ctl::control_type(const element*) const { return 0; }
bool ctl::is_atomic(const element*, int32_t) const { return false; }
void ctl::on_style_reset(element*) {}
void ctl::on_refresh(element*, view*, int) {}
bool ctl::on_timer(view*, element*, uint64_t, int) { return false; }
void ctl::on_size(view*, element*) {}
bool ctl::get_value(view*, element*, tool::value&) { return false; }
bool ctl::set_value(view*, element*, const tool::value&) { return false; }
void ctl::detach(view*, element*) {}

}  // namespace html
