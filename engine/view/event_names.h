// The event-name table: names of event codes by group, type and reason, searched both ways (an
// event's name; a subscription name's code).
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace html {

struct event_name_entry {
  const char16_t* name;
  uint32_t group;
  uint32_t type;
  int32_t reason;  // -1: any reason
};

tool::slice<event_name_entry> event_names();

// The first entry of that name (compared without case), or null.
const event_name_entry* find_event_name(tool::wchars name);
// The name of the first entry whose group and type match and whose reason fits; empty when none.
tool::ustring event_name_of(uint32_t group, uint32_t type, int32_t reason);

}  // namespace html
