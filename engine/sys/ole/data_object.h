// Data objects: the records that describe a format and the medium that carries it, the data
// object and format enumerator interfaces, the standard enumerator over a list of formats, and
// the releasing of a medium. Only global-memory media are carried (the engine's only kind).
#pragma once

#include "sys/kernel/global_memory.h"
#include "sys/ole/unknown.h"

typedef WORD CLIPFORMAT;
struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD DATADIR_GET = 1;

#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064))
#define DATA_S_SAMEFORMATETC (static_cast<HRESULT>(0x00040130))
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003))

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
};

struct IEnumFORMATETC : IUnknown {
  virtual HRESULT WINAPI Next(ULONG count, FORMATETC* out, ULONG* fetched) = 0;
  virtual HRESULT WINAPI Skip(ULONG count) = 0;
  virtual HRESULT WINAPI Reset() = 0;
  virtual HRESULT WINAPI Clone(IEnumFORMATETC** out) = 0;
};

struct IDataObject : IUnknown {
  virtual HRESULT WINAPI GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT WINAPI GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT WINAPI QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT WINAPI GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT WINAPI SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT WINAPI EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
  virtual HRESULT WINAPI DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT WINAPI DUnadvise(DWORD connection) = 0;
  virtual HRESULT WINAPI EnumDAdvise(IEnumSTATDATA** out) = 0;
};

inline constexpr IID IID_IDataObject = {0x0000010e, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Frees the medium's block (unless another object owns it) and clears the medium.
void WINAPI ReleaseStgMedium(STGMEDIUM* medium);
// An enumerator over a copy of the formats.
HRESULT WINAPI SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** out);
