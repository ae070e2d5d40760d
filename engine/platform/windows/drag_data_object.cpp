/*
 * Carries a clipboard::data set across OLE drag and drop in both directions. Outgoing,
 * drag_data_object lists its formats once at construction, and GetData builds a new global memory
 * block for each request that matches the list. Incoming, read_drag_data asks a foreign data
 * object for each known format, copies the block out and turns it back into items. The two halves
 * have to agree on block layouts: terminating zeros, the file descriptor's name offset and the
 * ".url" suffix of link names.
 */
#include "platform/windows/drag_data_object.h"

#include <algorithm>
#include <cstring>
#include <string>
#include "base/url.h"
#include "sys/nls/codepage.h"
#include "sys/user/clipboard.h"

namespace html {

namespace {

// FILEGROUPDESCRIPTORW with one descriptor: the count, then the descriptor's fixed fields, then
// its name of 260 units.
constexpr size_t DESCRIPTOR_BLOCK_SIZE = 596, DESCRIPTOR_NAME_OFFSET = 4 + 72, DESCRIPTOR_NAME_UNITS = 260;
constexpr uint32_t FD_UNICODE = 0x80000000u;
constexpr uint32_t DROPFILES_SIZE = 20;

// Zero in the slot means not registered yet. Two threads may both get past the test, which is
// harmless because Windows gives the same id for the same name. A failed registration leaves zero,
// so the next call tries again.
uint32_t registered_format(const char16_t* name, std::atomic<uint32_t>& slot) {
  uint32_t id = slot.load();
  if (!id) slot = id = RegisterClipboardFormatW(name);
  return id;
}

// An lindex of -1 asks for the whole content, and each format is offered in global memory alone.
FORMATETC drag_format(uint32_t id) { return FORMATETC{CLIPFORMAT(id), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Copies n bytes and appends the given number of zero bytes as a terminator. The result belongs to
// the caller; null means the allocation failed, which GetData reports as E_OUTOFMEMORY.
HGLOBAL drag_block(const void* bytes, size_t n, size_t zeros) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n + zeros);
  if (!h) return nullptr;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  if (n) std::memcpy(p, bytes, n);
  if (zeros) std::memset(p + n, 0, zeros);
  GlobalUnlock(h);
  return h;
}

std::string drag_ansi(tool::wchars text) {
  std::string out;
  // A zero length is an error to WideCharToMultiByte, so empty text is answered before the call.
  if (!text.length) return out;
  // The first call measures and the second fills. With an explicit length neither counts a
  // terminator; the caller's drag_block adds it.
  int n = WideCharToMultiByte(CP_ACP, 0, text.start, int(text.length), nullptr, 0, nullptr, nullptr);
  out.resize(size_t(std::max(n, 0)));
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.start, int(text.length), out.data(), n, nullptr, nullptr);
  return out;
}

tool::ustring drag_widen(const char* s, size_t n) {
  if (!n) return tool::ustring();
  // Measured first because bytes and units need not match: in a double-byte code page two bytes
  // can make one unit.
  int w = MultiByteToWideChar(CP_ACP, 0, s, int(n), nullptr, 0);
  tool::array<char16_t> buf;
  buf.size(std::max(w, 0));
  if (w > 0) MultiByteToWideChar(CP_ACP, 0, s, int(n), buf.begin(), w);
  return tool::ustring(tool::wchars(buf.begin(), size_t(buf.length())));
}

HGLOBAL descriptor_block(tool::wchars name) {
  uint8_t block[DESCRIPTOR_BLOCK_SIZE] = {};
  uint32_t one = 1;
  std::memcpy(block, &one, 4);
  std::memcpy(block + 4, &FD_UNICODE, 4);
  // Stops at 259 units so that the last of the 260 stays zero from the cleared block and ends the
  // name. "image.png" takes 18 bytes from offset 76; the full field ends at 76 + 520 = 596, the
  // block size.
  size_t units = std::min(name.length, DESCRIPTOR_NAME_UNITS - 1);
  std::memcpy(block + DESCRIPTOR_NAME_OFFSET, name.start, units * 2);
  return drag_block(block, sizeof block, 0);
}

HGLOBAL file_list_block(const tool::array<tool::ustring>& urls) {
  std::u16string paths;
  for (const tool::ustring& u : urls) {
    std::u16string p(u.c_str(), size_t(u.length()));
    if (p.rfind(u"file://", 0) == 0) p = p.size() < 8 ? std::u16string() : p.substr(7);
    std::replace(p.begin(), p.end(), u'/', u'\\');
    paths += p;
    paths += u'\0';
  }
  // Each path already ends in a zero; this extra one ends the list, so paths a and b are stored as
  // a, 0, b, 0, 0.
  paths += u'\0';
  std::string block(DROPFILES_SIZE, '\0');
  // The first field is the offset of the path list, which follows the 20-byte header directly. The
  // last marks the paths as wide characters.
  uint32_t head[5] = {DROPFILES_SIZE, 0, 0, 0, 1};  // pFiles, pt, fNC, fWide
  std::memcpy(block.data(), head, sizeof head);
  block.append(reinterpret_cast<const char*>(paths.data()), paths.size() * 2);
  return drag_block(block.data(), block.size(), 0);
}

// The item of a kind, or null.
template <typename T>
T* item_of(clipboard::data* set, uint32_t kind) {
  // The cast is unchecked, so T has to be the item class that belongs to the kind.
  return static_cast<T*>(set->get_item(kind));
}

// Text for HTML: ampersand, angle brackets and quotes as entities, other non-ASCII units as numeric
// references.
tool::ustring drag_html_escaped(tool::wchars text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default:
        if (c < 128) {
          out += c;
        } else {
          // U+00E9 becomes "&#233;". The digits are built as narrow text and widened unit by unit,
          // which is exact for ASCII.
          std::string n = "&#" + std::to_string(unsigned(c)) + ";";
          out.append(n.begin(), n.end());
        }
    }
  }
  return tool::ustring(tool::wchars(out.data(), out.size()));
}

// A block the data object gives for a format, copied out; false when it gives none.
bool fetch_block(IDataObject* source, uint32_t format, std::string& out) {
  FORMATETC f = drag_format(format);
  // Compared with S_OK rather than tested with FAILED, because S_FALSE, the refusal
  // drag_data_object itself gives, is a success code.
  if (source->QueryGetData(&f) != S_OK) return false;
  STGMEDIUM m{};
  if (FAILED(source->GetData(&f, &m))) return false;
  bool ok = false;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    // GlobalSize can be larger than the size the source asked for, so bytes may follow the real
    // content. Readers of zero-ended text therefore cut at the first zero.
    size_t n = GlobalSize(m.hGlobal);
    if (const void* p = GlobalLock(m.hGlobal)) {
      out.assign(static_cast<const char*>(p), n);
      GlobalUnlock(m.hGlobal);
      ok = true;
    }
  }
  // Needed for media of other types as well, since whatever GetData handed over has to be released
  // by the receiver.
  ReleaseStgMedium(&m);
  return ok;
}

tool::ustring units_until_zero(const std::string& block) {
  // An odd last byte is dropped: 7 bytes give 3 units. Without a zero, find answers npos and the
  // minimum keeps all n units.
  size_t n = block.size() / 2;
  std::u16string s(n, u'\0');
  std::memcpy(s.data(), block.data(), n * 2);
  s.resize(std::min(s.find(u'\0'), n));
  return tool::ustring(tool::wchars(s.data(), s.size()));
}

}  // namespace

uint32_t json_clipboard_format() {
  static std::atomic<uint32_t> id{0};
  return registered_format(u"application/json", id);
}

uint32_t file_contents_clipboard_format() {
  static std::atomic<uint32_t> id{0};
  return registered_format(u"FileContents", id);
}

// The offer is settled here from the items present, in their order, and a null set becomes an
// empty one. GetData looks the item up again when asked, so an item removed in the meantime yields
// DV_E_FORMATETC although its format is still listed.
drag_data_object::drag_data_object(clipboard::data* set) : set_(set ? set : new clipboard::data()) {
  for (const tool::handle<clipboard::item>& it : set_->items) {
    if (!it) continue;
    switch (it->kind) {
      case clipboard::CF_KIND_TEXT:
        formats_.push(drag_format(CF_TEXT));
        formats_.push(drag_format(CF_UNICODETEXT));
        break;
      case clipboard::CF_KIND_HTML:
        formats_.push(drag_format(clipboard::html_clipboard_format()));
        break;
      case clipboard::CF_KIND_LINK:
        formats_.push(drag_format(clipboard::url_clipboard_format()));
        // The caption supplies the file name of the link, so without one no descriptor is offered.
        // GetData repeats this test.
        if (static_cast<clipboard::link_item*>(it.ptr())->caption.length())
          formats_.push(drag_format(clipboard::file_descriptor_clipboard_format()));
        break;
      case clipboard::CF_KIND_JSON:
        formats_.push(drag_format(json_clipboard_format()));
        break;
      case clipboard::CF_KIND_FILE:
        formats_.push(drag_format(CF_HDROP));
        break;
      case clipboard::CF_KIND_PICTURE:
        formats_.push(drag_format(clipboard::file_descriptor_clipboard_format()));
        formats_.push(drag_format(file_contents_clipboard_format()));
        break;
      default:
        break;
    }
  }
}

// The medium is a bit mask, so a request for global memory or stream (1 | 4) matches an offer of
// global memory (1). Format, aspect and index must be equal: an index of 0 does not match the
// offered -1. The target device is ignored, and a null request finds nothing.
const FORMATETC* drag_data_object::find_offered(const FORMATETC* f) const {
  if (!f) return nullptr;
  for (const FORMATETC& o : formats_)
    if (o.cfFormat == f->cfFormat && (o.tymed & f->tymed) && o.dwAspect == f->dwAspect && o.lindex == f->lindex)
      return &o;
  return nullptr;
}

HRESULT drag_data_object::QueryGetData(FORMATETC* format) { return find_offered(format) ? S_OK : S_FALSE; }

HRESULT drag_data_object::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (!in || !out) return E_INVALIDARG;
  *out = *in;
  // The data does not depend on a target device, so the field is cleared and the answer says the
  // format gives the same data as the one passed in.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT drag_data_object::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Lists formats for reading only; the pointer was cleared first, so a refused caller is left
  // with null.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  return SHCreateStdEnumFmtEtc(UINT(formats_.length()), formats_.begin(), out);
}

// The medium is cleared before anything can fail, so an error leaves it empty. On success its
// pUnkForRelease stays null, which hands the block to the receiver to free.
HRESULT drag_data_object::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  if (!find_offered(format)) return DV_E_FORMATETC;
  const uint32_t f = format->cfFormat;
  clipboard::data* set = set_.ptr();
  HGLOBAL h = nullptr;
  bool made = false;  // false: the format has nothing to serve
  if (f == CF_TEXT || f == CF_UNICODETEXT) {
    if (auto* t = item_of<clipboard::text_item>(set, clipboard::CF_KIND_TEXT)) {
      made = true;
      if (f == CF_UNICODETEXT) {
        // Lengths count units while blocks count bytes: "ab" takes 4 bytes and a 2-byte zero.
        h = drag_block(t->text.c_str(), size_t(t->text.length()) * 2, 2);
      } else {
        std::string a = drag_ansi(t->text());
        h = drag_block(a.data(), a.size(), 1);
      }
    }
  } else if (f == clipboard::html_clipboard_format()) {
    if (auto* t = item_of<clipboard::html_item>(set, clipboard::CF_KIND_HTML)) {
      made = true;
      h = drag_block(t->html.c_str(), size_t(t->html.length()), 1);
    }
  } else if (f == json_clipboard_format()) {
    if (auto* j = item_of<clipboard::json_item>(set, clipboard::CF_KIND_JSON)) {
      made = true;
      // No zero is added, because read_drag_data takes the whole block as the JSON text.
      h = drag_block(j->utf8.c_str(), size_t(j->utf8.length()), 0);
    }
  } else if (f == clipboard::url_clipboard_format()) {
    if (auto* l = item_of<clipboard::link_item>(set, clipboard::CF_KIND_LINK)) {
      made = true;
      h = drag_block(l->url.c_str(), size_t(l->url.length()) * 2, 2);
    }
  } else if (f == clipboard::file_descriptor_clipboard_format()) {
    // A picture goes before a link: if the set holds both, the descriptor names the image.
    if (item_of<clipboard::image_item>(set, clipboard::CF_KIND_PICTURE)) {
      made = true;
      h = descriptor_block(tool::wchars(u"image.png"));
    } else if (auto* l = item_of<clipboard::link_item>(set, clipboard::CF_KIND_LINK); l && l->caption.length()) {
      made = true;
      // The caption "Docs" is sent as "Docs.url"; read_drag_data takes the suffix off again.
      tool::ustring name = l->caption + tool::ustring(u".url");
      h = descriptor_block(name());
    }
  } else if (f == CF_HDROP) {
    if (auto* fi = item_of<clipboard::file_item>(set, clipboard::CF_KIND_FILE)) {
      made = true;
      h = file_list_block(fi->paths);
    }
  }
  // Keeps the two failures apart: no item to serve, or an item whose block could not be allocated.
  if (!made) return DV_E_FORMATETC;
  if (!h) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = h;
  return S_OK;
}

// Each format is tried independently and a missing one is skipped, so the answer is a set in every
// case, empty for a null source.
tool::handle<clipboard::data> read_drag_data(IDataObject* source) {
  tool::handle<clipboard::data> set(new clipboard::data());
  if (!source) return set;
  std::string block;
  if (fetch_block(source, clipboard::html_clipboard_format(), block)) {
    block.resize(std::min(block.find('\0'), block.size()));  // the text ends at its zero byte
    if (tool::handle<clipboard::html_item> h =
            clipboard::html_item::from_data(tool::bytes(reinterpret_cast<const uint8_t*>(block.data()), block.size())))
      set->set_item(h.ptr());
  }
  if (fetch_block(source, CF_TEXT, block)) {
    size_t n = std::min(block.find('\0'), block.size());
    set->set_item(new clipboard::text_item(drag_widen(block.data(), n)));
  }
  if (fetch_block(source, CF_UNICODETEXT, block)) set->set_item(new clipboard::text_item(units_until_zero(block)));
  if (fetch_block(source, clipboard::url_clipboard_format(), block)) {
    tool::ustring url = units_until_zero(block), caption;
    std::string descriptor;
    // At least one unit of the name must be there, that is 78 bytes, before the name is cut out.
    if (fetch_block(source, clipboard::file_descriptor_clipboard_format(), descriptor) &&
        descriptor.size() >= DESCRIPTOR_NAME_OFFSET + 2) {
      // Takes at most the 520 bytes of the first name, so further descriptors in the block do not
      // run into it.
      std::string name = descriptor.substr(DESCRIPTOR_NAME_OFFSET,
                                           std::min(descriptor.size() - DESCRIPTOR_NAME_OFFSET, DESCRIPTOR_NAME_UNITS * 2));
      caption = units_until_zero(name);
      // The suffix comes off only when something remains: "Docs.url" gives "Docs", while a bare
      // ".url" is kept. The comparison is case-sensitive.
      if (caption.length() > 4 && tool::wchars(caption()).sub(caption.length() - 4) == tool::wchars(u".url"))
        caption = tool::ustring(tool::wchars(caption.c_str(), size_t(caption.length() - 4)));
    }
    // Without a usable descriptor the address itself serves as the caption.
    if (!caption.length()) caption = url;
    set->set_item(new clipboard::link_item(drag_html_escaped(caption()), url));
  }
  if (fetch_block(source, CF_HDROP, block)) {
    tool::array<tool::ustring> urls;
    for (const tool::ustring& path :
         clipboard::read_file_list(tool::bytes(reinterpret_cast<const uint8_t*>(block.data()), block.size())))
      urls.push(tool::ansi_to_ustring(tool::url::path_to_url(path())()));
    // A block that yields no paths adds no file item, rather than an empty one.
    if (urls.length()) set->set_item(new clipboard::file_item(urls));
  }
  if (fetch_block(source, json_clipboard_format(), block))
    set->set_item(new clipboard::json_item(tool::string(block.data(), block.size())));
  return set;
}

}  // namespace html
