// BSTR: a counted string of the COM automation interfaces, allocated by the layer. The length in
// bytes sits in the four bytes before the characters; a terminator follows them.
#pragma once

#include "sys/wintypes.h"

typedef WCHAR* BSTR;

// Null for a null text; null when memory runs out.
BSTR WINAPI SysAllocString(const WCHAR* text);
BSTR WINAPI SysAllocStringLen(const WCHAR* text, UINT length);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);
