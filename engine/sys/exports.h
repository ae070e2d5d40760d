// The layer's functions that callers bind at run time rather than import, each under the Windows
// library that exports it, and the COM classes it implements. The module table of sys/kernel lists them; the table is kept here, above
// the families, so the kernel does not include the families whose functions it lists.
#pragma once
#include <vector>

#include "sys/wintypes.h"

namespace sys {

struct exported_function {
  const char16_t* module;  // lower case, with ".dll"
  const char* name;
  FARPROC address;
};

std::vector<exported_function> exported_functions();

// The COM classes the layer implements, which CoCreateInstance (sys/ole) makes.
struct exported_class {
  GUID clsid;
  // Makes a new object and asks it for the interface.
  HRESULT (*make)(const GUID& iid, void** object);
  // The contexts it is made in (CLSCTX_ bits): in-process, or a local server of the system's.
  DWORD context = 0x1;
};

std::vector<exported_class> exported_classes();

}  // namespace sys
