// The process-wide registry of ZIP archives that arrived as documents or style sheets: each is kept
// under its base URL (ending with "/") for the rest of the process and answers every later request
// under that base from memory. Views on several threads share it, so it is locked; the archives it
// hands out are filled once and only read after that.
#pragma once
#include "base/hash_table.h"
#include "base/string.h"
#include "net/cabinet.h"

namespace html {

// Registers the archive under its base URL, replacing one registered under the same base.
void register_cabinet(tool::cabinet* cab);
// The archive at a registry position; null out of range.
tool::handle<tool::cabinet> registered_cabinet_at(int index);
// The first archive, in registry order, whose base URL begins the URL; null when none.
tool::handle<tool::cabinet> registered_cabinet_for(const tool::string& url);
int registered_cabinet_count();

}  // namespace html
