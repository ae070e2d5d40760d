// Printing through document packages, as Direct2D print controls do: the print ticket functions
// (prntvpt.dll, bound at run time), which turn a printer's device settings into a print ticket, and
// the document package target factory (a COM class), whose print job is a printer device context
// with its document started. The ticket is XML in the print schema's shape; it also carries the
// device settings whole, so that the job prints on the paper and at the resolution they name.
#pragma once
#include <cstdint>
#include <vector>

#include "sys/print/winspool.h"
#include "sys/wic/wincodec.h"

typedef HANDLE HPTPROVIDER;
enum EPrintTicketScope : int { kPTPageScope = 0, kPTDocumentScope = 1, kPTJobScope = 2 };

// Version 1 only; E_INVALIDARG for other versions, a printer that does not exist or a null out.
HRESULT WINAPI PTOpenProvider(LPCWSTR printerName, DWORD maxVersion, HPTPROVIDER* provider);
// Writes the ticket into the stream; without device settings, the printer's own are used.
HRESULT WINAPI PTConvertDevModeToPrintTicket(HPTPROVIDER provider, ULONG devmodeSize, DEVMODEW* devmode,
                                             EPrintTicketScope scope, IStream* printTicket);
HRESULT WINAPI PTCloseProvider(HPTPROVIDER provider);

// A stream in memory that grows as it is written; only a null block is supported (E_INVALIDARG
// otherwise).
HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);

struct IPrintDocumentPackageTarget : IUnknown {
  // Abandons the job.
  virtual HRESULT WINAPI Cancel() = 0;
};

struct IPrintDocumentPackageTargetFactory : IUnknown {
  // Starts a job of that name on the printer; the ticket (when given) chooses its device settings.
  // An output stream is not supported (E_NOTIMPL). The job cannot start: the spooler's error.
  virtual HRESULT WINAPI CreateDocumentPackageTargetForPrintJob(LPCWSTR printerName, LPCWSTR jobName,
                                                                 IStream* jobOutputStream,
                                                                 IStream* jobPrintTicketStream,
                                                                 IPrintDocumentPackageTarget** docPackageTarget) = 0;
};

inline constexpr CLSID CLSID_PrintDocumentPackageTargetFactory = {
    0x348ef17d, 0x6c81, 0x4982, {0x92, 0xb4, 0xee, 0x18, 0x8a, 0x43, 0x86, 0x7a}};
inline constexpr IID IID_IPrintDocumentPackageTargetFactory = {
    0xd2959bf7, 0xb31b, 0x4a3d, {0x96, 0x00, 0x71, 0x2e, 0xb1, 0x33, 0x5b, 0xa4}};
inline constexpr IID IID_IPrintDocumentPackageTarget = {
    0x1b8efec4, 0x3019, 0x4c27, {0x96, 0x4e, 0x36, 0x72, 0x02, 0x15, 0x69, 0x06}};

namespace sys::print {

HRESULT create_document_target_factory(const GUID& iid, void** object);
// The device context of a document target of this layer's, its document started; null for others
// and after the job ended.
HDC document_target_dc(IPrintDocumentPackageTarget* target);
// Ends the job (EndDoc); false when it fails or was over already.
bool end_document_target(IPrintDocumentPackageTarget* target);
// The device settings a ticket carries; false when it carries none.
bool devmode_from_ticket(IStream* ticket, std::vector<uint8_t>& out);

}  // namespace sys::print
