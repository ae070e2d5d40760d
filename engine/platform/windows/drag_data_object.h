// The data object a drag offers other windows: a clipboard data set served in the standard
// formats (ANSI text before Unicode text, "HTML Format", the URL with its file descriptor, the
// JSON text, the file list), and the reverse: a data set read from whatever data object a drag
// brings.
#pragma once
#include "base/array.h"
#include "sys/ole/data_object.h"
#include "view/clipboard.h"

namespace html {

class drag_data_object : public sys::com_object<IDataObject> {
 public:
  explicit drag_data_object(clipboard::data* set);
  // The formats offered, in order (each with the content aspect, index -1 and global memory).
  const tool::array<FORMATETC>& offered() const { return formats_; }

  bool answers(REFIID iid) const override { return iid == IID_IDataObject; }
  HRESULT WINAPI GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT WINAPI GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT WINAPI QueryGetData(FORMATETC* format) override;
  HRESULT WINAPI GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT WINAPI SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT WINAPI EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT WINAPI DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT WINAPI DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT WINAPI EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  const FORMATETC* find_offered(const FORMATETC* f) const;
  tool::handle<clipboard::data> set_;
  tool::array<FORMATETC> formats_;
};

// The registered formats a drag uses beside the clipboard's own.
uint32_t json_clipboard_format();
uint32_t file_contents_clipboard_format();

// A data set from a data object: "HTML Format", ANSI text, Unicode text (which wins over the ANSI
// one), the URL (captioned by the file descriptor's name), the file list (as file:// URLs) and the
// JSON text, each read only within its block. Formats the object cannot give are skipped.
tool::handle<clipboard::data> read_drag_data(IDataObject* source);

}  // namespace html
