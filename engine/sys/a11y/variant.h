// Automation values: VARIANT with the types the accessibility interfaces pass (integers, booleans,
// strings, doubles and object pointers), one-dimensional SAFEARRAYs of 32-bit integers, and the
// IDispatch base of IAccessible (no type information: every object answers by its vtable only).
#pragma once

#include "sys/ole/bstr.h"
#include "sys/ole/unknown.h"
#include "sys/wintypes.h"

typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef LONG DISPID;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;

#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003))
#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006))
#define TYPE_E_ELEMENTNOTFOUND (static_cast<HRESULT>(0x8002802B))
#define DISP_E_BADINDEX (static_cast<HRESULT>(0x8002000B))

struct IDispatch;
struct ITypeInfo;
struct SAFEARRAY;
struct DISPPARAMS;
struct EXCEPINFO;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
  };
};

void WINAPI VariantInit(VARIANT* v);
// Frees what the value owns (a string, an object reference, an array) and leaves VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANT* v);

inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IDispatch : IUnknown {
  virtual HRESULT WINAPI GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT WINAPI GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT WINAPI GetIDsOfNames(REFIID riid, WCHAR** names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT WINAPI Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* arg_error) = 0;
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};

// A vector of VT_I4 elements (the only type made here); null for another type or when memory
// runs out.
SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array);
HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
