/*
 * Moves text, HTML, links, file lists and pictures between the system clipboard and the engine's
 * own items. Reading first enumerates the formats on offer, folds them into kinds, then opens the
 * clipboard again for each kind and parses its block. Writing prepares the HTML block before
 * opening, empties the clipboard and hands over global memory blocks. Two scoped guards carry the
 * rules: the clipboard is closed on every return, and a locked block is unlocked before that. The
 * low-level put functions expect the clipboard to be open already.
 */
#include "view/clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/markup/clipboard_writer.h"
#include "dom/markup/html_ostream.h"
#include "graphics/image/image_limits.h"
#include "sys/gdi/gdi.h"
#include "sys/nls/codepage.h"
#include "sys/user/clipboard.h"
#include "view/host_view.h"

namespace html {
namespace clipboard {
namespace {

// clipboard_html_format adds this pair around a fragment that lacks the start marker, then
// searches for both to fill in the header's offsets.
constexpr const char* START_MARKER = "<!--StartFragment-->";
constexpr const char* END_MARKER = "<!--EndFragment-->";
// The size of a BITMAPINFOHEADER. read_dib and clipboard_put_image both take the pixels to begin
// directly after it.
constexpr size_t DIB_HEADER = 40;
// Bounds how far a text read goes when the block holds no terminator.
constexpr uint32_t MAX_TEXT_UNITS = 0xFFFFFFF;
constexpr size_t MAX_HTML_BLOCK = 100000000;  // the header's offsets have eight digits

// Opens the clipboard for one operation and closes it on every path.
class open_clipboard {
 public:
  open_clipboard() : ok_(OpenClipboard(nullptr) != FALSE) {}
  ~open_clipboard() {
    // Closing is tied to a successful open, so a failed attempt does not close a clipboard this
    // object never held.
    if (ok_) CloseClipboard();
  }
  explicit operator bool() const { return ok_; }

 private:
  bool ok_;
};

// A locked global block, read inside its size.
class locked_block {
 public:
  // Must be created after open_clipboard in the same scope: destructors run in reverse, so the
  // block is unlocked while the clipboard is still open. The handle stays the clipboard's property
  // and is not freed here.
  explicit locked_block(HANDLE h) : h_(h) {
    if (!h_) return;
    // GlobalSize may report more than was asked for at allocation, so readers of text stop at a
    // terminator and do not trust the length to be exact.
    size_ = GlobalSize(h_);
    p_ = static_cast<const uint8_t*>(GlobalLock(h_));
  }
  ~locked_block() {
    if (p_) GlobalUnlock(h_);
  }
  explicit operator bool() const { return p_ != nullptr; }
  tool::bytes bytes() const { return p_ ? tool::bytes(p_, size_) : tool::bytes(); }

 private:
  HANDLE h_;
  const uint8_t* p_ = nullptr;
  size_t size_ = 0;
};

// Builds a movable block, the kind SetClipboardData requires, holding the bytes followed by
// `zeros` zero bytes. "Hi" as UTF-16 with a two-byte terminator takes 4 + 2 = 6 bytes. The caller
// owns the result until set_data takes it.
HGLOBAL global_copy(const void* bytes, size_t n, size_t zeros) {
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, n + zeros);
  if (!h) return nullptr;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  if (n) std::memcpy(p, bytes, n);
  std::memset(p + n, 0, zeros);
  GlobalUnlock(h);
  return h;
}

// Settles ownership of `h`: once SetClipboardData accepts it the system owns it, otherwise it is
// freed here. A null handle is simply a failure, so a global_copy result can be passed in
// unchecked.
bool set_data(UINT format, HGLOBAL h) {
  if (!h) return false;
  if (SetClipboardData(format, h)) return true;
  GlobalFree(h);
  return false;
}

// CF_UNICODETEXT, then CF_TEXT; the clipboard is open.
bool write_text(tool::wchars text) {
  bool any = set_data(CF_UNICODETEXT, global_copy(text.start, text.length * sizeof(char16_t), sizeof(char16_t)));
  std::string ansi;
  // Skipped for empty text because WideCharToMultiByte treats a zero length as an error; the ANSI
  // block is then just its terminator.
  if (text.length) {
    // The first call, without a buffer, returns the byte count, and the second converts. With an
    // explicit length no terminator is written, so global_copy adds it.
    int n = WideCharToMultiByte(CP_ACP, 0, text.start, int(text.length), nullptr, 0, nullptr, nullptr);
    ansi.resize(size_t(std::max(n, 0)));
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.start, int(text.length), ansi.data(), n, nullptr, nullptr);
  }
  // The call stands to the left of `||` so that an earlier success cannot short-circuit it away;
  // data::put uses the same order.
  any = set_data(CF_TEXT, global_copy(ansi.data(), ansi.size(), 1)) || any;
  return any;
}

// Control characters other than tab, line feed and carriage return read as '?'.
template <typename C>
C sanitized(C c) {
  // Zero passes unchanged, though both callers stop at it beforehand. A bell character (7) turns
  // into '?', while 9, 10 and 13 survive.
  return (c > 0 && c < 32 && c != 9 && c != 10 && c != 13) ? C('?') : c;
}

// Returns the offset of the first match at or after `from`, or size_t(-1) when there is none. A
// `from` beyond the end finds nothing.
size_t find_in(tool::bytes block, const char* what, size_t from = 0) {
  size_t n = std::strlen(what);
  if (block.length < n) return size_t(-1);
  for (size_t i = from; i + n <= block.length; ++i)
    if (std::memcmp(block.start + i, what, n) == 0) return i;
  return size_t(-1);
}

// Overwrites eight bytes already in place and never changes the length, so offsets measured
// earlier stay valid. 109 becomes "00000109"; the value must be below MAX_HTML_BLOCK, or its
// digits would not fit the field.
void write_digits(tool::array<uint8_t>& out, size_t at, size_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08zu", value);
  std::memcpy(out.begin() + at, digits, 8);
}

// Adds the characters without their terminating zero.
void append(tool::array<uint8_t>& out, const char* text) {
  out.push(tool::bytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

}  // namespace

// ---- registered formats --------------------------------------------------------------------------

uint32_t html_clipboard_format() {
  // Registering the same name yields the same id in every process of the session, which lets
  // applications recognise the format; the static keeps the id after the first call.
  static const UINT id = RegisterClipboardFormatW(u"HTML Format");
  return id;
}
uint32_t url_clipboard_format() {
  static const UINT id = RegisterClipboardFormatW(u"UniformResourceLocatorW");
  return id;
}
uint32_t file_descriptor_clipboard_format() {
  static const UINT id = RegisterClipboardFormatW(u"FileGroupDescriptorW");
  return id;
}

// ---- items ----------------------------------------------------------------------------------------

tool::bytes text_item::bytes() {
  // The UTF-8 form is made on first use and cached, so a later change to `text` does not show. The
  // returned bytes point into the item and are good only while it lives.
  if (utf8.is_empty() && !text.is_empty()) utf8 = tool::ustring_to_utf8(text());
  return tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length());
}

// Packs the address and the caption into one block with a zero byte between them and caches it in
// `utf8`.
tool::bytes link_item::bytes() {
  if (utf8.is_empty()) {
    tool::string u = tool::ustring_to_utf8(url()), c = tool::ustring_to_utf8(caption());
    tool::array<char> all;
    all.push(u());
    all.push('\0');
    all.push(c());
    // Built from an explicit length, since the embedded zero would end a C string.
    utf8 = tool::string(tool::chars(all.begin(), size_t(all.length())));
  }
  return tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length());
}

// Joins the paths in UTF-8 with a zero byte between neighbours and none after the last, so two
// paths "a" and "b" give the three bytes a, 0, b.
tool::bytes file_item::bytes() {
  if (utf8.is_empty()) {
    tool::array<char> all;
    for (int i = 0; i < paths.length(); ++i) {
      if (i) all.push('\0');
      all.push(tool::ustring_to_utf8(paths[i]())());
    }
    utf8 = tool::string(tool::chars(all.begin(), size_t(all.length())));
  }
  return tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length());
}

// Reads "key:value" header lines until the offset named by StartHTML is reached or a zero byte
// follows a line, then takes the bytes between StartHTML and EndHTML. A block without a usable
// range is treated as bare HTML up to its first zero.
tool::handle<html_item> html_item::from_data(tool::bytes block) {
  tool::handle<html_item> item(new html_item());
  int64_t start_html = 0, end_html = 0, start_fragment = 0, end_fragment = 0;
  size_t i = 0, n = block.length;
  if (n && block[0] != 0) {
    while (i < n) {
      // Stops at the markup so that text with colons in the document itself is not read as more
      // header keys.
      if (start_html > 0 && int64_t(i) >= start_html) break;
      while (i < n && (block[i] < 33 || block[i] >= 128)) ++i;
      if (i >= n) break;
      size_t key_start = i;
      while (i < n && block[i] != ':') ++i;
      tool::string key(tool::chars(reinterpret_cast<const char*>(block.start) + key_start, i - key_start));
      if (i < n) ++i;
      size_t value_start = i;
      while (i < n && block[i] >= 32 && block[i] <= 127) ++i;
      // Copied into a string so that strtoll finds a terminator; the block itself need not have
      // one.
      std::string value(reinterpret_cast<const char*>(block.start) + value_start, i - value_start);
      std::string lower(key.c_str(), key.length());
      // Keys are matched without regard to case, so "SourceURL" and "SourceUrl" both work.
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      auto number = [&] { return int64_t(std::strtoll(value.c_str(), nullptr, 10)); };
      if (lower == "starthtml")
        start_html = number();
      else if (lower == "endhtml")
        end_html = number();
      else if (lower == "startfragment")
        start_fragment = number();
      else if (lower == "endfragment")
        end_fragment = number();
      else if (lower == "sourceurl")
        item->url = tool::string(tool::chars(value.data(), value.size()));
      if (i < n) ++i;
      if (i < n && block[i] == 0) break;
    }
  }
  (void)start_fragment;
  (void)end_fragment;
  if (start_html < end_html) {
    // Offsets come from another application and are clamped to the block: 109 to 500 in a block of
    // 300 bytes yields 109 to 300.
    size_t from = size_t(std::clamp<int64_t>(start_html, 0, int64_t(n)));
    size_t to = size_t(std::clamp<int64_t>(end_html, 0, int64_t(n)));
    if (to > from) item->html = tool::string(tool::chars(reinterpret_cast<const char*>(block.start) + from, to - from));
  } else {
    size_t len = 0;
    while (len < n && block[len]) ++len;
    item->html = tool::string(tool::chars(reinterpret_cast<const char*>(block.start), len));
  }
  return item;
}

// Keeps at most one item per kind. A second item of a kind takes over the first one's position, so
// the order of kinds does not change; null is ignored.
void data::set_item(item* it) {
  if (!it) return;
  for (tool::handle<item>& existing : items)
    if (existing->kind == it->kind) {
      existing = it;
      return;
    }
  items.push(tool::handle<item>(it));
}

// Returns a plain pointer that is good only while this object still holds the item; null when the
// kind is absent.
item* data::get_item(uint32_t kind) const {
  for (const tool::handle<item>& it : items)
    if (it->kind == kind) return it.ptr();
  return nullptr;
}

bool data::put() {
  html_clipboard_format();
  // What can go out is known before the clipboard is touched.
  tool::array<uint8_t> html_block;
  // Decided in a first pass so that a set with nothing to write, such as a link alone, returns
  // false and leaves the current clipboard contents in place.
  bool writable = false;
  for (tool::handle<item>& it : items) {
    if (it->kind == CF_KIND_HTML) {
      auto* h = static_cast<html_item*>(it.ptr());
      // One `html_block` is enough because set_item holds a single item per kind. An empty result
      // means the fragment could not be wrapped, and the second pass skips it.
      clipboard_html_format(tool::bytes(reinterpret_cast<const uint8_t*>(h->html.c_str()), h->html.length()),
                            h->url(), html_block);
      writable = writable || html_block.length() > 0;
    } else if (it->kind == CF_KIND_TEXT || it->kind == CF_KIND_FILE || it->kind == CF_KIND_PICTURE) {
      writable = true;
    }
  }
  if (!writable) return false;
  open_clipboard open;
  if (!open) return false;
  // Comes after the last early return, so the old contents are dropped only when there is
  // something to replace them.
  EmptyClipboard();
  bool any = false;
  for (tool::handle<item>& it : items) {
    switch (it->kind) {
      case CF_KIND_TEXT:
        any = write_text(static_cast<text_item*>(it.ptr())->text()) || any;
        break;
      case CF_KIND_HTML:
        if (html_block.length()) any = clipboard_put_html_block(html_block()) || any;
        break;
      case CF_KIND_FILE:
        any = clipboard_put_files(static_cast<file_item*>(it.ptr())->paths()) || any;
        break;
      case CF_KIND_PICTURE:
        any = clipboard_put_image(static_cast<image_item*>(it.ptr())->picture.ptr()) || any;
        break;
      default:
        break;
    }
  }
  return any;
}

// ---- reading ------------------------------------------------------------------------------------------

void clipboard_enum_formats(const std::function<bool(uint32_t)>& callback) {
  // Several system formats fold into one kind, and the callback receives the kind. It runs while
  // the clipboard is open, so the callers here merely note the kinds and read the data after this
  // returns.
  UINT html = html_clipboard_format(), link = url_clipboard_format();
  if (CountClipboardFormats() == 0) return;
  open_clipboard open;
  if (!open) return;
  // A callback result of true means the kind is dealt with and its other formats are passed over:
  // CF_TEXT after CF_UNICODETEXT is then not reported again.
  bool text_done = false, picture_done = false, file_done = false;
  // Passing the previous format gets the next one, and 0 both starts and ends the walk.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    if (f == CF_TEXT || f == CF_UNICODETEXT) {
      if (!text_done) text_done = callback(CF_KIND_TEXT);
    } else if (f == CF_BITMAP) {
      if (!picture_done) picture_done = callback(CF_KIND_PICTURE);
    } else if (f == CF_HDROP) {
      if (!file_done) file_done = callback(CF_KIND_FILE);
    } else if (f == html) {
      callback(CF_KIND_HTML);
    } else if (f == link) {
      callback(CF_KIND_LINK);
    }
  }
}

bool clipboard_get_text(tool::ustring& out) {
  open_clipboard open;
  if (!open) return false;
  // Unicode is preferred; CF_TEXT is used only when it is missing, since the ANSI code page may
  // not hold every character.
  bool wide = IsClipboardFormatAvailable(CF_UNICODETEXT);
  if (!wide && !IsClipboardFormatAvailable(CF_TEXT)) return false;
  locked_block b(GetClipboardData(wide ? CF_UNICODETEXT : CF_TEXT));
  if (!b) return true;
  tool::bytes raw = b.bytes();
  if (wide) {
    size_t units = std::min<size_t>(raw.length / 2, MAX_TEXT_UNITS);
    tool::array<char16_t> text;
    for (size_t i = 0; i < units; ++i) {
      char16_t c;
      // Copied through memcpy because the block is plain bytes; an odd last byte is dropped by the
      // division above.
      std::memcpy(&c, raw.start + i * 2, 2);
      if (!c) break;
      text.push(sanitized(c));
    }
    out = tool::ustring(tool::wchars(text.begin(), size_t(text.length())));
  } else {
    std::string bytes;
    for (size_t i = 0; i < raw.length && i < MAX_TEXT_UNITS && raw[i]; ++i)
      bytes.push_back(char(sanitized(raw[i])));
    // An ANSI code page yields at most one UTF-16 unit per byte, so a buffer of the same count is
    // large enough. The unused tail is cut by the returned length.
    std::u16string w(bytes.size(), u'\0');
    int n = bytes.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), w.data(), int(w.size()));
    out = tool::ustring(tool::wchars(w.data(), size_t(std::max(n, 0))));
  }
  return true;
}

bool clipboard_put_text(tool::wchars text) {
  open_clipboard open;
  if (!open) return false;
  write_text(text);
  return true;
}

bool clipboard_get_html_block(tool::array<uint8_t>& out) {
  // The enumeration opens and closes the clipboard itself, so it has to finish before the guard
  // below opens it again. The contents may change in between, hence the check on the locked block.
  uint32_t kinds = 0;
  clipboard_enum_formats([&](uint32_t k) {
    kinds |= k;
    return true;
  });
  if (!(kinds & CF_KIND_HTML)) return false;
  open_clipboard open;
  if (!open) return false;
  locked_block b(GetClipboardData(html_clipboard_format()));
  if (!b) return false;
  tool::bytes raw = b.bytes();
  size_t n = 0;
  while (n < raw.length && raw[n]) ++n;
  // `out` receives the bytes before the first zero plus exactly one zero, whatever padding the
  // global block carried.
  out.clear();
  out.push(raw.sub(0, n));
  out.push(uint8_t(0));
  return true;
}

bool clipboard_get_link(tool::ustring& url, tool::ustring& caption) {
  uint32_t kinds = 0;
  clipboard_enum_formats([&](uint32_t k) {
    kinds |= k;
    return true;
  });
  if (!(kinds & CF_KIND_LINK)) return false;
  open_clipboard open;
  if (!open) return false;
  tool::ustring as_url;
  if (locked_block b{GetClipboardData(url_clipboard_format())}) {
    tool::bytes raw = b.bytes();
    tool::array<char16_t> t;
    for (size_t i = 0; i + 1 < raw.length; i += 2) {
      char16_t c;
      std::memcpy(&c, raw.start + i, 2);
      if (!c) break;
      t.push(c);
    }
    // The address doubles as the caption until the file descriptor supplies a better one.
    url = caption = tool::ustring(tool::wchars(t.begin(), size_t(t.length())));
    as_url = tool::utf8_to_ustring(tool::url::path_to_url(url())());
  }
  if (locked_block d{GetClipboardData(file_descriptor_clipboard_format())}) {
    tool::bytes raw = d.bytes();
    tool::array<char16_t> name;
    // The file name in a FileGroupDescriptorW starts here: a 4-byte count, then 72 bytes of the
    // first descriptor's other fields.
    for (size_t i = 76; i + 1 < raw.length; i += 2) {
      char16_t c;
      std::memcpy(&c, raw.start + i, 2);
      if (!c) break;
      name.push(c);
    }
    caption = tool::ustring(tool::wchars(name.begin(), size_t(name.length())));
    // A link is offered as a shortcut file, so "News.url" becomes the caption "News". The
    // comparison is case-sensitive.
    if (caption.length() >= 4 && tool::wchars(caption).sub(caption.length() - 4) == tool::wchars(u".url"))
      caption = tool::ustring(tool::wchars(caption).sub(0, caption.length() - 4));
    if (caption.is_empty()) caption = as_url;
  }
  return !url.is_empty() && !caption.is_empty();
}

tool::handle<gool::bitmap> read_dib(tool::bytes block) {
  if (block.length < DIB_HEADER) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, block.start, sizeof h);
  // Widened to 64 bits before abs, because the most negative 32-bit height has no positive
  // counterpart in 32 bits.
  int64_t w = std::abs(int64_t(h.biWidth)), rows = std::abs(int64_t(h.biHeight));
  const gool::image_limits& limits = gool::get_image_limits();
  // The size limits are applied before anything is allocated, since the header comes from another
  // application.
  if (w <= 0 || rows <= 0 || w > limits.max_side || rows > limits.max_side || w * rows > limits.max_pixels)
    return nullptr;
  if (h.biBitCount != 32 && h.biBitCount != 24) return nullptr;
  // DIB rows are padded to four bytes: five pixels at 24 bits take 15 bytes and a stride of 16.
  size_t stride = h.biBitCount == 32 ? size_t(w) * 4 : (size_t(w) * 3 + 3) & ~size_t(3);
  // Subtracting the header cannot wrap, as the length was checked at the top; a block too short
  // for its rows is refused before a pixel is read.
  if (block.length - DIB_HEADER < stride * size_t(rows)) return nullptr;
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(int32_t(w), int32_t(rows)), h.biBitCount == 32, false));
  tool::array<uint32_t>& px = b->pixels();
  if (px.length() != w * rows) return nullptr;
  const uint8_t* src = block.start + DIB_HEADER;
  for (int64_t y = 0; y < rows; ++y) {
    // A positive height means the last row is stored first: with 3 rows, output row 0 comes from
    // stored row 2.
    int64_t from = h.biHeight > 0 ? rows - 1 - y : y;  // bottom-up rows turn over
    const uint8_t* row = src + size_t(from) * stride;
    uint32_t* out = px.begin() + y * w;
    if (h.biBitCount == 32) {
      std::memcpy(out, row, size_t(w) * 4);
    } else {
      // Stored bytes run blue, green, red, and the result is opaque: 10 20 30 becomes 0xFF302010.
      for (int64_t x = 0; x < w; ++x)
        out[x] = 0xFF000000u | uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
    }
  }
  b->touch();
  return b;
}

bool clipboard_get_image(tool::handle<gool::bitmap>& out) {
  // The DIB is tried first; one that read_dib turns down, for example at 8 bits per pixel, falls
  // through to CF_BITMAP. The guard lives inside this block, so the clipboard is closed again
  // before the second attempt opens it.
  if (IsClipboardFormatAvailable(CF_DIB)) {
    open_clipboard open;
    if (!open) return false;
    locked_block b(GetClipboardData(CF_DIB));
    if (!b) return false;
    out = read_dib(b.bytes());
    if (out) return true;
  }
  if (IsClipboardFormatAvailable(CF_BITMAP)) {
    open_clipboard open;
    if (!open) return false;
    HANDLE h = GetClipboardData(CF_BITMAP);
    if (!h) return false;
    out = new gool::bitmap(HBITMAP(h), true);
    return out && out->is_valid();
  }
  return false;
}

tool::array<tool::ustring> read_file_list(tool::bytes block) {
  tool::array<tool::ustring> out;
  if (block.length < 4) return out;
  uint32_t offset;
  // The block opens with the byte offset of the first name, as in a DROPFILES structure. The names
  // follow as UTF-16, each ended by a zero, and an empty name closes the list.
  std::memcpy(&offset, block.start, 4);
  size_t at = offset;
  auto unit = [&](size_t i, char16_t& c) {
    // Refuses a unit that would cross the end, so a list without its closing zeros ends cleanly.
    if (i + 1 >= block.length) return false;
    std::memcpy(&c, block.start + i, 2);
    return true;
  };
  while (at < block.length) {
    tool::array<char16_t> name;
    char16_t c = 0;
    bool ended = false;
    while (unit(at, c)) {
      at += 2;
      if (!c) {
        ended = true;
        break;
      }
      // Units beyond 260 are dropped but still consumed, so the next name starts at the right
      // place.
      if (name.length() < 260) name.push(c);
    }
    if (name.is_empty()) break;
    out.push(tool::ustring(tool::wchars(name.begin(), size_t(name.length()))));
    // The block ran out inside this name: it is kept, and the reading stops.
    if (!ended) break;
  }
  return out;
}

tool::handle<data> clipboard_read() {
  // Kinds are gathered first because each reader below opens the clipboard for itself.
  tool::array<uint32_t> kinds;
  clipboard_enum_formats([&](uint32_t k) {
    kinds.push(k);
    return true;
  });
  tool::handle<data> d(new data());
  // Walks backwards, so the items end up in the reverse of the order in which the system listed
  // their formats.
  for (int i = kinds.length(); i-- > 0;) {
    switch (kinds[i]) {
      case CF_KIND_TEXT: {
        tool::ustring text;
        clipboard_get_text(text);
        d->set_item(new text_item(text));
        break;
      }
      case CF_KIND_HTML: {
        tool::array<uint8_t> block;
        clipboard_get_html_block(block);
        // The temporary handle keeps the parsed item alive until set_item has stored a handle of
        // its own.
        d->set_item(html_item::from_data(block()).ptr());
        break;
      }
      case CF_KIND_LINK: {
        tool::ustring url, caption;
        clipboard_get_link(url, caption);
        d->set_item(new link_item(caption, url));
        break;
      }
      case CF_KIND_FILE: {
        if (!IsClipboardFormatAvailable(CF_HDROP)) break;
        open_clipboard open;
        if (!open) break;
        locked_block b(GetClipboardData(CF_HDROP));
        if (!b) break;
        tool::array<tool::ustring> paths = read_file_list(b.bytes());
        if (!paths.is_empty()) d->set_item(new file_item(paths));
        break;
      }
      case CF_KIND_PICTURE: {
        tool::handle<gool::bitmap> picture;
        // A picture without width or height is left out, so consumers of the item need not handle
        // an empty one.
        if (clipboard_get_image(picture) && picture && picture->width() > 0 && picture->height() > 0)
          d->set_item(new image_item(picture.ptr()));
        break;
      }
      default:
        break;
    }
  }
  return d;
}

// ---- writing --------------------------------------------------------------------------------------------

void clipboard_html_format(tool::bytes fragment, tool::chars source_url, tool::array<uint8_t>& out) {
  // `out` is emptied first, so `fragment` must not point into it. The header goes out with zeros
  // as placeholders of the final width and is patched once the offsets are known.
  out.clear();
  tool::array<uint8_t> body;
  bool marked = find_in(fragment, START_MARKER) != size_t(-1);
  if (!marked) append(body, START_MARKER);
  body.push(fragment);
  if (!marked) append(body, END_MARKER);
  append(out, "Version:1.0\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\n"
              "EndFragment:00000000\r\nSourceUrl:");
  out.push(tool::bytes(reinterpret_cast<const uint8_t*>(source_url.start), source_url.length));
  append(out, "\r\n");
  // Offsets count bytes from the start of the block. With an empty source address the header takes
  // 109 bytes; an unmarked 8-byte fragment then ends at 109 + 6 + 20 + 8 + 18 + 7 = 168.
  size_t start_html = size_t(out.length());
  append(out, "<html>");
  out.push(body());
  append(out, "</html>");
  // The search begins at the markup, so a marker inside the source address is not mistaken for the
  // real one.
  size_t s = find_in(out(), START_MARKER, start_html), e = find_in(out(), END_MARKER, start_html);
  // Failure is reported as an empty `out`, which callers test by its length. It happens when a
  // fragment brings a start marker without an end marker, or when an offset would need nine
  // digits.
  if (s == size_t(-1) || e == size_t(-1) || size_t(out.length()) >= MAX_HTML_BLOCK) {
    out.clear();
    return;
  }
  // The number added is the length of the key, which leads to its first digit. The header precedes
  // the address and the markup, so the first match is the header's own.
  write_digits(out, find_in(out(), "StartHTML:") + 10, start_html);
  write_digits(out, find_in(out(), "EndHTML:") + 8, size_t(out.length()));
  write_digits(out, find_in(out(), "StartFragment:") + 14, s);
  write_digits(out, find_in(out(), "EndFragment:") + 12, e);
}

bool clipboard_put_html_block(tool::bytes block) {
  return set_data(html_clipboard_format(), global_copy(block.start, block.length, 1));
}

bool clipboard_put_files(tool::slice<tool::ustring> paths) {
  tool::array<uint8_t> buf;
  // A DROPFILES header of five 32-bit fields: the names begin at byte 20, the drop point and its
  // flag are zero, and the final 1 marks the names as UTF-16.
  uint32_t header[5] = {20, 0, 0, 0, 1};
  buf.push(tool::bytes(reinterpret_cast<const uint8_t*>(header), sizeof header));
  auto unit = [&](char16_t c) { buf.push(tool::bytes(reinterpret_cast<const uint8_t*>(&c), 2)); };
  for (const tool::ustring& p : paths) {
    tool::wchars path = p();
    if (path.length >= 7 && tool::wchars(path.start, 7) == tool::wchars(u"file://"))
      path = path.length < 8 ? tool::wchars() : path.prune(7);
    // The list is written with Windows separators: "C:/a.txt" goes out as "C:\a.txt".
    for (char16_t c : path) unit(c == u'/' ? u'\\' : c);
    unit(0);
  }
  // The extra zero forms the empty name that ends the list for readers such as read_file_list.
  unit(0);
  return set_data(CF_HDROP, global_copy(buf.begin(), size_t(buf.length()), 0));
}

// Returns header and pixels as one block, or an empty array for a missing picture or one without
// pixels, which clipboard_put_image takes as failure.
tool::array<uint8_t> clipboard_dib(gool::bitmap* picture) {
  tool::array<uint8_t> out;
  if (!picture || picture->width() <= 0 || picture->height() <= 0) return out;
  tool::array<uint32_t>& px = picture->pixels();
  if (px.is_empty()) return out;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = picture->width();
  // A negative height declares the rows top-down, so the pixels can be copied in their stored
  // order; read_dib recognises the sign and does not turn them over.
  h.biHeight = -picture->height();
  h.biPlanes = 1;
  h.biBitCount = 32;
  out.push(tool::bytes(reinterpret_cast<const uint8_t*>(&h), sizeof h));
  out.push(tool::bytes(reinterpret_cast<const uint8_t*>(px.begin()), size_t(px.length()) * 4));
  return out;
}

bool clipboard_put_image(gool::bitmap* picture) {
  tool::array<uint8_t> dib = clipboard_dib(picture);
  if (dib.is_empty()) return false;
  bool any = set_data(CF_DIB, global_copy(dib.begin(), size_t(dib.length()), 0));
  // The device-dependent copy beside it, made from the same pixels.
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, dib.begin(), sizeof info.bmiHeader);
  void* bits = nullptr;
  if (HBITMAP hb = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0)) {
    // The section was created from the same header, so its storage matches the pixel bytes copied
    // into it.
    std::memcpy(bits, dib.begin() + DIB_HEADER, size_t(dib.length()) - DIB_HEADER);
    // An accepted bitmap belongs to the system and must not be deleted here; a refused one is
    // still ours to release.
    if (SetClipboardData(CF_BITMAP, hb))
      any = true;
    else
      DeleteObject(hb);
  }
  return any;
}

// ---- selections -----------------------------------------------------------------------------------------

void selection_to_text(host_view* v, const selection& sel, tool::ustring& out) {
  ostream_w os;
  // Plain text is wanted, so characters such as "<" go out as they are and not as HTML entities.
  os.escape = false;
  // Kind 4 is a selection of table cells, which has its own writer. Otherwise the ends are swapped
  // when the selection was made backwards, so the text is emitted in document order.
  if (sel.kind == 4)
    emit_cells_text(v, os, sel.cells());
  else if (!is_after(sel.start, sel.end))
    emit_text(v, os, sel.start, sel.end);
  else
    emit_text(v, os, sel.end, sel.start);
  out = tool::ustring(tool::wchars(os.output.begin(), size_t(os.output.length())));
}

void selection_to_cf_html(host_view*, const selection& sel, tool::array<uint8_t>& out) {
  ostream_8 os;
  if (sel.kind == 2) {
    // As in selection_to_text, emit_fragment is given the earlier end first, whichever way the
    // user dragged.
    bool forward = !is_after(sel.start, sel.end);
    emit_fragment(os, forward ? sel.start : sel.end, forward ? sel.end : sel.start, sel.root);
  } else if (sel.kind == 4) {
    emit_cells_fragment(os, sel.cells());
  }
  // Stays empty when there is no root or its document is of another type; the header then carries
  // an empty source address.
  tool::string url;
  if (sel.root)
    if (auto* d = type_cast<html::document>(sel.root->get_document())) url = d->url().href;
  clipboard_html_format(os.output(), url(), out);
}

bool clipboard_copy_selection(host_view* v, const selection& sel) {
  html_clipboard_format();
  tool::ustring text;
  tool::array<uint8_t> block;
  // Both forms are produced before the clipboard is opened, which keeps it open briefly and leaves
  // its contents alone if opening fails.
  selection_to_text(v, sel, text);
  selection_to_cf_html(v, sel, block);
  open_clipboard open;
  if (!open) return false;
  EmptyClipboard();
  write_text(text());
  if (block.length()) clipboard_put_html_block(block());
  return true;
}

}  // namespace clipboard
}  // namespace html
