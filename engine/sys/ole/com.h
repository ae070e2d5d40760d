// A minimal COM: IUnknown, GUID identifiers and in-process object creation. There is no registry
// and no apartment: CoCreateInstance finds the classes the layer implements in its own table
// (tests can remove a class to make it absent), and CoInitialize only counts.
#pragma once

#include "sys/ole/unknown.h"
#include "sys/wintypes.h"

typedef GUID CLSID;
typedef const GUID& REFCLSID;
typedef WCHAR* LPOLESTR;
typedef const WCHAR* LPCOLESTR;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0))
#define RPC_E_CHANGED_MODE (static_cast<HRESULT>(0x80010106))

// S_OK the first time on a thread, S_FALSE after.
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize();
// OLE on top of COM for the thread (drag and drop, the clipboard, shell images); counts alike.
HRESULT WINAPI OleInitialize(LPVOID reserved);
void WINAPI OleUninitialize();

// REGDB_E_CLASSNOTREG for a class the layer does not have or does not make in that context (its
// classes are in-process; the system's local servers it stands in for run in-process too),
// CLASS_E_NOAGGREGATION for an outer object, E_NOINTERFACE from the class.
// The calling thread need not have called CoInitialize.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// The class id as braced upper-case text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in task memory the
// caller frees with CoTaskMemFree; E_INVALIDARG without a place for it, E_OUTOFMEMORY.
HRESULT WINAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

namespace sys {

// Test hooks over the table of classes.
void remove_com_class(const CLSID& clsid);
void restore_com_classes();
// Whether COM (or OLE) is initialised on the calling thread.
bool com_initialized();

}  // namespace sys
