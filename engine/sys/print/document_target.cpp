/*
 * Carries printer settings through print tickets and runs print jobs behind document package
 * targets. PTConvertDevModeToPrintTicket writes a DEVMODEW as hex inside ticket XML; the target
 * factory reads it back from the stream, creates a printer DC with it and starts a document. The
 * caller draws on the DC from document_target_dc and finishes with end_document_target. The target
 * owns the DC until the job ends or is cancelled, and a target released before that aborts its
 * job.
 */
#include "sys/print/document_target.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"
#include "sys/ole/com_object.h"
#include "sys/print/spooler.h"

namespace sys::print {
namespace {

// ---- streams in memory -------------------------------------------------------------------------

class growing_stream final : public com_object<IStream> {
 public:
  bool answers(REFIID iid) const override { return iid == IID_IStream; }
  HRESULT WINAPI Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return E_POINTER;
    // The position may lie past the end, where the subtraction would wrap, so that case reads
    // nothing. With 10 bytes and the position at 8, a read of 4 gives 2 and S_FALSE.
    size_t n = at_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - at_) : 0;
    if (n) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    if (read) *read = ULONG(n);
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    if (origin > STREAM_SEEK_END) return E_INVALIDARG;
    // Signed arithmetic lets a move to before the start show up as negative. A move past the end
    // is allowed and leaves the size as it is.
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(at_) : int64_t(bytes_.size());
    int64_t to = base + move.QuadPart;
    if (to < 0) return E_INVALIDARG;
    at_ = size_t(to);
    if (position) position->QuadPart = at_;
    return S_OK;
  }
  HRESULT WINAPI Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return E_POINTER;
    // Growing also zero-fills a gap left by a seek: with 4 bytes and the position at 6, writing 2
    // gives 8 bytes, of which bytes 4 and 5 are zero.
    if (at_ + count > bytes_.size()) bytes_.resize(at_ + count);
    if (count) std::memcpy(bytes_.data() + at_, buffer, count);
    at_ += count;
    if (written) *written = count;
    return S_OK;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

// The whole content of a stream, read from its start.
bool read_whole_stream(IStream* s, std::string& out) {
  LARGE_INTEGER zero{};
  if (!s || FAILED(s->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  char chunk[4096];
  for (;;) {
    ULONG n = 0;
    HRESULT hr = s->Read(chunk, sizeof chunk, &n);
    out.append(chunk, n);
    if (FAILED(hr)) return false;
    // A short read marks the end. Content of exactly 4096 bytes takes a second read, which returns
    // nothing.
    if (n < sizeof chunk) return true;
  }
}

// ---- print tickets -----------------------------------------------------------------------------

struct ticket_provider {
  // The name rather than a handle, so the printer is looked up again when a ticket needs its
  // settings.
  std::u16string printer;
};

// Shared by ticket_xml and devmode_from_ticket, which must agree on it for settings to survive the
// round trip.
const char ticket_settings_name[] = "DeviceSettings";

// The paper and resolution elements describe the settings to other readers; devmode_from_ticket
// uses only the hex. Paper sizes come in tenths of a millimetre, so a width of 2100 becomes
// 210000.
std::string ticket_xml(const DEVMODEW& dm, const uint8_t* bytes, size_t size) {
  char head[1024];
  // Paper in micrometres, as the print schema counts it.
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                "printschemaframework\" xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                "printschemakeywords\" version=\"1\">\n"
                "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option>"
                "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value>%d</psf:Value></psf:ScoredProperty>"
                "<psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value>%d</psf:Value></psf:ScoredProperty>"
                "</psf:Option></psf:Feature>\n"
                "<psf:Feature name=\"psk:PageResolution\"><psf:Option>"
                "<psf:ScoredProperty name=\"psk:ResolutionX\"><psf:Value>%d</psf:Value></psf:ScoredProperty>"
                "<psf:ScoredProperty name=\"psk:ResolutionY\"><psf:Value>%d</psf:Value></psf:ScoredProperty>"
                "</psf:Option></psf:Feature>\n"
                "<psf:ParameterInit name=\"%s\"><psf:Value>",
                int(dm.dmPaperWidth) * 100, int(dm.dmPaperLength) * 100, int(dm.dmPrintQuality),
                int(dm.dmYResolution), ticket_settings_name);
  std::string xml(head);
  static const char hex[] = "0123456789ABCDEF";
  // The hex goes straight into the string because `size` may exceed sizeof(DEVMODEW), so its
  // length isn't bounded like the head's.
  for (size_t i = 0; i < size; ++i) {
    xml += hex[bytes[i] >> 4];
    xml += hex[bytes[i] & 15];
  }
  xml += "</psf:Value></psf:ParameterInit>\n</psf:PrintTicket>\n";
  return xml;
}

// ---- document package targets -----------------------------------------------------------------

class document_target final : public com_object<IPrintDocumentPackageTarget> {
 public:
  // Takes over the DC, on which a document must already have been started.
  explicit document_target(HDC dc) : dc_(dc) {}
  ~document_target() override {
    if (!dc_) return;
    AbortDoc(dc_);
    DeleteDC(dc_);
  }
  bool answers(REFIID iid) const override { return iid == IID_IPrintDocumentPackageTarget; }
  HRESULT WINAPI Cancel() override {
    if (!dc_) return E_FAIL;
    AbortDoc(dc_);
    DeleteDC(dc_);
    // A null DC marks the job as over: later calls to Cancel or end fail, and the destructor has
    // nothing left to abort.
    dc_ = nullptr;
    return S_OK;
  }
  HDC dc() const { return dc_; }
  // Completes the job at most once. The DC is deleted whether or not EndDoc succeeds, so a failed
  // job can't be retried on this target.
  bool end() {
    if (!dc_) return false;
    bool ok = EndDoc(dc_) > 0;
    if (!ok) AbortDoc(dc_);
    DeleteDC(dc_);
    dc_ = nullptr;
    return ok;
  }

 private:
  HDC dc_;
};

class document_target_factory final : public com_object<IPrintDocumentPackageTargetFactory> {
 public:
  bool answers(REFIID iid) const override { return iid == IID_IPrintDocumentPackageTargetFactory; }
  HRESULT WINAPI CreateDocumentPackageTargetForPrintJob(LPCWSTR printer, LPCWSTR job, IStream* output,
                                                         IStream* ticket,
                                                         IPrintDocumentPackageTarget** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!printer || !job) return E_INVALIDARG;
    if (output) return E_NOTIMPL;
    // Declared out here because `dm` points into this buffer, which must live until CreateDCW has
    // read it.
    std::vector<uint8_t> settings;
    const DEVMODEW* dm = nullptr;
    // A ticket that can't be read isn't an error: `dm` stays null and the job goes on without
    // settings from the ticket.
    if (ticket && devmode_from_ticket(ticket, settings)) dm = reinterpret_cast<const DEVMODEW*>(settings.data());
    HDC dc = CreateDCW(nullptr, printer, nullptr, dm);
    if (!dc) return HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME);
    DOCINFOW info{sizeof(DOCINFOW), job, nullptr, nullptr, 0};
    if (StartDocW(dc, &info) <= 0) {
      // No target owns the DC yet, so it is deleted here.
      DeleteDC(dc);
      return E_FAIL;
    }
    *out = new document_target(dc);
    return S_OK;
  }
};

// Gives null for another implementation of the interface, which has no DC to reach. No reference
// is added.
document_target* own_target(IPrintDocumentPackageTarget* t) { return t ? dynamic_cast<document_target*>(t) : nullptr; }

}  // namespace

HRESULT create_document_target_factory(const GUID& iid, void** object) {
  // If the factory doesn't answer `iid`, dropping the creator's reference deletes it and the error
  // is passed on.
  return hand_out(new document_target_factory(), iid, object);
}

// The DC is borrowed: the target still deletes it, and the result is null once the job is over.
HDC document_target_dc(IPrintDocumentPackageTarget* target) {
  document_target* t = own_target(target);
  return t ? t->dc() : nullptr;
}

bool end_document_target(IPrintDocumentPackageTarget* target) {
  document_target* t = own_target(target);
  return t && t->end();
}

bool devmode_from_ticket(IStream* ticket, std::vector<uint8_t>& out) {
  std::string xml;
  if (!read_whole_stream(ticket, xml)) return false;
  // An exact text match with what ticket_xml writes, not XML parsing, so a change to that markup
  // must be made here too.
  std::string key = std::string("<psf:ParameterInit name=\"") + ticket_settings_name + "\"><psf:Value>";
  size_t at = xml.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  size_t end = xml.find('<', at);
  // Two digits make one byte, so an odd count can't be whole.
  if (end == std::string::npos || (end - at) % 2) return false;
  auto nibble = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
  out.clear();
  // "4F" gives 4 * 16 + 15 = 79.
  for (size_t i = at; i < end; i += 2) out.push_back(uint8_t(nibble(xml[i]) * 16 + nibble(xml[i + 1])));
  // Callers cast the bytes to a DEVMODEW, so fewer than that are refused; extra bytes after the
  // structure are kept.
  return out.size() >= sizeof(DEVMODEW);
}

}  // namespace sys::print

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL block, BOOL, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The stream grows its own memory and can't wrap a caller's block.
  if (block) return E_INVALIDARG;
  *stream = new sys::print::growing_stream();
  return S_OK;
}

HRESULT WINAPI PTOpenProvider(LPCWSTR printer, DWORD version, HPTPROVIDER* provider) {
  if (!provider) return E_POINTER;
  *provider = nullptr;
  if (!printer || version != 1 || !sys::print::find_printer(printer)) return E_INVALIDARG;
  *provider = new sys::print::ticket_provider{printer};
  return S_OK;
}

HRESULT WINAPI PTConvertDevModeToPrintTicket(HPTPROVIDER provider, ULONG size, DEVMODEW* devmode,
                                             EPrintTicketScope scope, IStream* ticket) {
  auto* p = static_cast<sys::print::ticket_provider*>(provider);
  if (!p || !ticket || scope < kPTPageScope || scope > kPTJobScope) return E_INVALIDARG;
  if (devmode && size < sizeof(DEVMODEW)) return E_INVALIDARG;
  // Lives at function scope because `devmode` may point to it until the ticket text is built.
  DEVMODEW own{};
  if (!devmode) {
    auto printer = sys::print::find_printer(p->printer);
    if (!printer) return E_INVALIDARG;
    own = sys::print::device_settings(*printer);
    devmode = &own;
    // Replaces the caller's size, which says nothing about these settings.
    size = sizeof own;
  }
  // All `size` bytes are written, so data that follows the structure travels in the ticket too.
  std::string xml = sys::print::ticket_xml(*devmode, reinterpret_cast<const uint8_t*>(devmode), size);
  ULONG written = 0;
  // Writes at the stream's current position. Reading the ticket back starts from the beginning, so
  // the caller need not rewind.
  return ticket->Write(xml.data(), ULONG(xml.size()), &written);
}

HRESULT WINAPI PTCloseProvider(HPTPROVIDER provider) {
  if (!provider) return E_INVALIDARG;
  // Providers come from PTOpenProvider, and each must be closed once.
  delete static_cast<sys::print::ticket_provider*>(provider);
  return S_OK;
}
