// Printer device contexts: a device per context that turns documents and pages into PDF files
// (through cairo's PDF surface) or into pictures kept for tests.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/nls/utf.h"
#include "sys/print/spooler.h"

namespace {

// A document name as a file name that stays in its folder: no separators, no control characters,
// no leading dot (so neither "." nor ".." nor a hidden file), and not empty.
std::string pdf_file_stem(const std::u16string& document) {
  std::u16string s = document;
  for (char16_t& c : s)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) c = u'_';
  // Only the first character matters here: ".." becomes "_." and ".profile" becomes "_profile".
  if (!s.empty() && s[0] == u'.') s[0] = u'_';
  if (s.size() > 120) s.resize(120);  // room for the number and the extension in a file name
  // Tested last, on the finished name; a document started without a name ends up here too.
  if (s.empty()) s = u"Document";
  return sys::to_utf8(s);
}

// Cairo calls this with each piece of the PDF; the closure points at the device's fd_. A write may
// take fewer bytes than asked, so it loops until the piece is out, and an interrupted write is
// tried again. An error returned here stays in the surface's status, where end_page and end_doc
// find it.
cairo_status_t pdf_write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
  int fd = *static_cast<int*>(closure);
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= unsigned(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// One printer context's state: a document (in_doc_) holds pages (in_page_) one at a time, and a
// call out of order answers SP_ERROR without changing anything. A PDF printer keeps pdf_ and fd_
// open for the whole document; a raster printer has a fresh sheet_ for each page.
class printer_device : public sys::dc_device {
 public:
  // A setting counts only when its dmFields bit is set and its value is in range; otherwise the
  // printer's own value stays. Print quality changes the horizontal resolution alone: 300 without
  // DM_YRESOLUTION on a 600 DPI printer gives 300 by 600. Negative quality values fall below 72
  // and are ignored.
  explicit printer_device(sys::virtual_printer p, const DEVMODEW* settings) : printer_(std::move(p)) {
    if (settings) {
      // The settings choose the paper and the resolution, within what a printer could take.
      if ((settings->dmFields & DM_PAPERWIDTH) && settings->dmPaperWidth > 0) printer_.paper_width = settings->dmPaperWidth;
      if ((settings->dmFields & DM_PAPERLENGTH) && settings->dmPaperLength > 0)
        printer_.paper_length = settings->dmPaperLength;
      if ((settings->dmFields & DM_PRINTQUALITY) && settings->dmPrintQuality >= 72 && settings->dmPrintQuality <= 2400)
        printer_.dpi_x = settings->dmPrintQuality;
      if ((settings->dmFields & DM_YRESOLUTION) && settings->dmYResolution >= 72 && settings->dmYResolution <= 2400)
        printer_.dpi_y = settings->dmYResolution;
    }
  }
  // A document still open when the device goes away is dropped and its file removed; end_doc must
  // have run for it to be kept.
  ~printer_device() override { abort_doc(); }

  // Paper is in tenths of a millimetre and an inch has 254 of them: A4 at 600 DPI is 2100 * 600 /
  // 254 = 4960.6, so 4961 pixels wide, and 7016 high.
  int sheet_width() const { return int(std::lround(printer_.paper_width * printer_.dpi_x / 254.0)); }
  int sheet_height() const { return int(std::lround(printer_.paper_length * printer_.dpi_y / 254.0)); }
  // Margins that take up the whole sheet still leave one pixel, so the size is never zero or
  // negative.
  int printable_width() const { return std::max(1, sheet_width() - printer_.margin_left - printer_.margin_right); }
  int printable_height() const { return std::max(1, sheet_height() - printer_.margin_top - printer_.margin_bottom); }

  int caps(int index) override {
    switch (index) {
      case LOGPIXELSX:
        return printer_.dpi_x;
      case LOGPIXELSY:
        return printer_.dpi_y;
      case PHYSICALWIDTH:
        return sheet_width();
      case PHYSICALHEIGHT:
        return sheet_height();
      case PHYSICALOFFSETX:
        return printer_.margin_left;
      case PHYSICALOFFSETY:
        return printer_.margin_top;
      case HORZRES:
        return printable_width();
      case VERTRES:
        return printable_height();
      case HORZSIZE:
        // Back from pixels to whole millimetres: 4961 * 25.4 / 600 rounds to 210.
        return int(std::lround(printable_width() * 25.4 / printer_.dpi_x));
      case VERTSIZE:
        return int(std::lround(printable_height() * 25.4 / printer_.dpi_y));
      case BITSPIXEL:
        return 32;
      case COLORRES:
        return 24;
      case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
      default:
        return 0;
    }
  }

  cairo_surface_t* drawing_surface() override { return in_page_ ? page_ : nullptr; }

  int start_doc(const std::u16string& name) {
    if (in_doc_ || sys::injected_failure("StartDocW")) return SP_ERROR;
    // Set before open_pdf, which makes the file name and the PDF's title from it.
    document_ = name;
    if (printer_.kind == sys::virtual_printer::PDF && !open_pdf()) return SP_ERROR;
    in_doc_ = true;
    // One counter for the devices of the whole process, atomic because they may print on different
    // threads. The first job is 1.
    static std::atomic<int> jobs{0};
    return ++jobs;
  }

  int start_page() {
    if (!in_doc_ || in_page_ || sys::injected_failure("StartPage")) return SP_ERROR;
    if (printer_.kind == sys::virtual_printer::PDF) {
      // One unit per device pixel on a page measured in points.
      // The device scale makes one unit a device pixel; the offset puts the origin at the
      // printable area (drawing outside it is not clipped).
      cairo_pdf_surface_set_size(pdf_, sheet_width() * 72.0 / printer_.dpi_x, sheet_height() * 72.0 / printer_.dpi_y);
      // The offset is in points, not pixels: a margin of 100 pixels at 600 DPI is 12 points.
      cairo_surface_set_device_offset(pdf_, printer_.margin_left * 72.0 / printer_.dpi_x,
                                      printer_.margin_top * 72.0 / printer_.dpi_y);
      // A second reference to the same surface, so that drop_page can release page_ alike for both
      // kinds while pdf_ lives on for the next page.
      page_ = cairo_surface_reference(pdf_);
    } else {
      sheet_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet_width(), sheet_height());
      cairo_t* cr = cairo_create(sheet_);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_destroy(cr);
      // A view into the sheet's pixels with its origin at the printable area. Drawing outside it
      // is cut off, which keeps the margins white.
      page_ = cairo_surface_create_for_rectangle(sheet_, printer_.margin_left, printer_.margin_top, printable_width(),
                                                 printable_height());
    }
    // A sheet that could not be made also shows here, since a surface made from a failed one
    // carries its error.
    if (cairo_surface_status(page_) != CAIRO_STATUS_SUCCESS) {
      drop_page();
      return SP_ERROR;
    }
    in_page_ = true;
    return 1;
  }

  int end_page() {
    if (!in_page_) return SP_ERROR;
    // The page is over whatever happens below, so after a failure the next start_page is still
    // allowed.
    in_page_ = false;
    bool failed = sys::injected_failure("EndPage");
    if (printer_.kind == sys::virtual_printer::PDF) {
      cairo_surface_flush(page_);
      // Emits the page and leaves the surface blank for the next one. This happens even with an
      // injected failure, while a raster page is then not kept.
      cairo_surface_show_page(pdf_);
      failed = failed || cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS;
    } else if (!failed) {
      // Drawing still pending must reach the pixels before they are read directly.
      cairo_surface_flush(sheet_);
      sys::printed_page pg;
      pg.printer = printer_.name;
      pg.document = document_;
      pg.width = cairo_image_surface_get_width(sheet_);
      pg.height = cairo_image_surface_get_height(sheet_);
      pg.pixels.resize(size_t(pg.width) * size_t(pg.height));
      const unsigned char* data = cairo_image_surface_get_data(sheet_);
      int stride = cairo_image_surface_get_stride(sheet_);
      // Copied row by row because cairo's stride may be longer than width * 4 bytes, while the
      // kept picture has no padding.
      for (int y = 0; y < pg.height; ++y)
        std::memcpy(&pg.pixels[size_t(y) * size_t(pg.width)], data + size_t(y) * size_t(stride),
                    size_t(pg.width) * 4);
      sys::print::add_printed_page(std::move(pg));
    }
    drop_page();
    return failed ? SP_ERROR : 1;
  }

  int end_doc() {
    if (!in_doc_) return SP_ERROR;
    if (in_page_) end_page();
    in_doc_ = false;
    if (printer_.kind != sys::virtual_printer::PDF) return 1;
    // Finishing writes the rest of the PDF through fd_, so it comes before the status is read and
    // before the file is closed.
    cairo_surface_finish(pdf_);
    bool ok = cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
    // The close stands first so that it runs even when the PDF has already failed; its own error
    // fails the job too.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok) {
      ::unlink(path_.c_str());
      return SP_ERROR;
    }
    // Reported only now, when the file is complete and closed.
    sys::print::add_printed_file(sys::to_utf16(path_));
    return 1;
  }

  int abort_doc() {
    if (!in_doc_) return SP_ERROR;
    drop_page();
    in_page_ = in_doc_ = false;
    if (pdf_) {
      // Finishing may still write through fd_, so the file is closed and removed only afterwards.
      // A raster printer has neither surface nor file and skips both steps.
      cairo_surface_finish(pdf_);
      cairo_surface_destroy(pdf_);
      pdf_ = nullptr;
    }
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
      ::unlink(path_.c_str());
    }
    return 1;
  }

 private:
  // Reserves "<stem>.pdf", else "<stem> (n).pdf", in the output folder: an existing file is never
  // opened, so never overwritten.
  bool open_pdf() {
    std::string folder = sys::to_utf8(sys::print::output_folder());
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    if (folder.back() != '/') folder.push_back('/');
    std::string stem = pdf_file_stem(document_);
    // For a document "Report" this tries "Report.pdf", then "Report (2).pdf", up to "Report
    // (9999).pdf". Only a name already taken moves on to the next; other errors end the search.
    for (int n = 1; n < 10000; ++n) {
      std::string path = folder + stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".pdf";
      // O_EXCL makes the test for an existing file and its creation one step, so two jobs cannot
      // get the same name.
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) {
        SetLastError(sys::error_from_errno(errno));
        return false;
      }
      // Cairo is given the address of fd_, not its value, so the member must be set first and stay
      // valid until the surface is finished.
      fd_ = fd;
      path_ = path;
      pdf_ = cairo_pdf_surface_create_for_stream(pdf_write_to_fd, &fd_, sheet_width() * 72.0 / printer_.dpi_x,
                                                  sheet_height() * 72.0 / printer_.dpi_y);
      cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_TITLE, sys::to_utf8(document_).c_str());
      // Lets callers draw in device pixels: at 600 DPI one pixel is 0.12 points, so 4961 pixels
      // span 595.32.
      cairo_surface_set_device_scale(pdf_, 72.0 / printer_.dpi_x, 72.0 / printer_.dpi_y);
      if (cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS) return true;
      cairo_surface_destroy(pdf_);
      pdf_ = nullptr;
      ::close(fd_);
      fd_ = -1;
      ::unlink(path_.c_str());
      return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }

  // Safe to call with no page, as abort_doc does between pages; the pointers are cleared so that
  // nothing is released twice.
  void drop_page() {
    if (page_) cairo_surface_destroy(page_);
    if (sheet_) cairo_surface_destroy(sheet_);
    page_ = sheet_ = nullptr;
  }

  // The device's own copy, with the settings applied; later changes to the spooler's printers do
  // not reach an open context.
  sys::virtual_printer printer_;
  std::u16string document_;
  bool in_doc_ = false, in_page_ = false;
  cairo_surface_t* pdf_ = nullptr;    // the document of a PDF printer
  cairo_surface_t* sheet_ = nullptr;  // the page of a raster printer
  cairo_surface_t* page_ = nullptr;   // the printable area of the page
  int fd_ = -1;
  std::string path_;
};

printer_device* printer_of(HDC dc) {
  // Every device context with a device made here is a printer's.
  return static_cast<printer_device*>(sys::device_of_dc(dc));
}

}  // namespace

// The settings are read during construction and not kept. The driver and output names are ignored.
HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* settings) {
  auto printer = device ? sys::print::find_printer(device) : std::nullopt;
  if (!printer) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  return sys::make_device_dc(new printer_device(std::move(*printer), settings));
}

int WINAPI StartDocW(HDC dc, const DOCINFOW* info) {
  printer_device* p = printer_of(dc);
  if (!p || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  // Only the document name is used from the record; a null one counts as empty.
  return p->start_doc(info->lpszDocName ? info->lpszDocName : u"");
}

int WINAPI StartPage(HDC dc) {
  printer_device* p = printer_of(dc);
  return p ? p->start_page() : SP_ERROR;
}

int WINAPI EndPage(HDC dc) {
  printer_device* p = printer_of(dc);
  return p ? p->end_page() : SP_ERROR;
}

int WINAPI EndDoc(HDC dc) {
  printer_device* p = printer_of(dc);
  return p ? p->end_doc() : SP_ERROR;
}

int WINAPI AbortDoc(HDC dc) {
  printer_device* p = printer_of(dc);
  return p ? p->abort_doc() : SP_ERROR;
}
