/*
 * Implements the clipboard as one process-wide store of format and handle pairs, with an optional
 * bridge to other programs. A thread opens the clipboard, which first pulls in what the bridge
 * offers, then empties, sets or reads entries, and closes it; closing after a change tells the
 * bridge to claim the outside clipboard. Text and bitmap formats are converted into their
 * counterparts on first read and cached beside the originals. The functions that use the store
 * take its one lock, and the open thread's id decides who may change it.
 */
#include "sys/user/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "sys/fail.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/error.h"
#include "sys/kernel/thread.h"
#include "sys/nls/codepage.h"

namespace {

// The store owns data and releases it through free_data. synthesized marks a handle made here from
// another format, as opposed to one set by a caller or fetched from the bridge.
struct entry {
  UINT format = 0;
  HANDLE data = nullptr;
  bool synthesized = false;
};

struct store {
  // Recursive because functions holding the lock call others that take it: fetch_foreign and
  // html_for_bridge both reach RegisterClipboardFormatW.
  std::recursive_mutex lock;
  // Zero means that nobody has the clipboard open.
  DWORD open_thread = 0;
  // Set by emptying or setting data, and read on close to decide whether the bridge must claim.
  bool changed = false;
  bool foreign = false;
  DWORD sequence = 1;
  std::vector<entry> entries;
  std::vector<std::u16string> names;  // id 0xC000 + index
  sys::clipboard::bridge* bridge = nullptr;
};

store& st() {
  // Allocated once and never destroyed, so clipboard calls made during process exit still find it.
  static auto* s = new store();
  return *s;
}

void free_data(UINT format, HANDLE h) {
  if (!h) return;
  // A bitmap is a GDI object, not a global memory block, so it needs its own release call.
  if (format == CF_BITMAP)
    DeleteObject(HGDIOBJ(h));
  else
    GlobalFree(h);
}

// The pointer is into the entries vector and is valid only until an entry is added or removed.
entry* find_entry(UINT format) {
  for (entry& e : st().entries)
    if (e.format == format) return &e;
  return nullptr;
}

void clear_entries() {
  for (entry& e : st().entries) free_data(e.format, e.data);
  st().entries.clear();
}

HGLOBAL make_block(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!h) return nullptr;
  if (n) std::memcpy(GlobalLock(h), bytes, n), GlobalUnlock(h);
  return h;
}

// The text of a block up to its first zero (or its end).
template <typename C>
std::basic_string<C> block_text(HANDLE h) {
  // The block's size bounds the scan, so text without a terminator ends at the end of the block.
  size_t size = GlobalSize(h) / sizeof(C);
  const C* p = static_cast<const C*>(GlobalLock(h));
  if (!p) return {};
  size_t n = 0;
  while (n < size && p[n]) ++n;
  std::basic_string<C> s(p, n);
  GlobalUnlock(h);
  return s;
}

// The extra unit copies the terminator, which readers of clipboard text expect.
HGLOBAL wide_block(const std::u16string& s) { return make_block(s.c_str(), (s.size() + 1) * sizeof(char16_t)); }
HGLOBAL narrow_block(const std::string& s) { return make_block(s.c_str(), s.size() + 1); }

std::string to_ansi(const std::u16string& s) {
  if (s.empty()) return {};
  // The first call only measures and the second converts. The length is passed explicitly, so no
  // terminator is counted or written, and empty input returns earlier because the API rejects a
  // zero length.
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string from_ansi(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
  std::u16string out(size_t(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), out.data(), n);
  return out;
}

// A device-dependent bitmap from a 32-bit DIB block; null for other depths or a short block.
HBITMAP bitmap_from_dib(HANDLE dib) {
  size_t size = GlobalSize(dib);
  auto* p = static_cast<const unsigned char*>(GlobalLock(dib));
  if (!p) return nullptr;
  HBITMAP result = nullptr;
  BITMAPINFOHEADER h{};
  if (size >= sizeof h) {
    std::memcpy(&h, p, sizeof h);
    // Widening to 64 bits before abs keeps the most negative 32-bit value valid, and the product
    // of the two sizes cannot overflow.
    uint64_t w = uint64_t(std::abs(int64_t(h.biWidth))), rows = uint64_t(std::abs(int64_t(h.biHeight)));
    // The pixel limit is tested before the byte count, so the size sum stays small enough to
    // compare with the block. At 32 bits a row is exactly w * 4 bytes, with no padding.
    if (h.biSize >= sizeof h && h.biBitCount == 32 && h.biCompression == 0 && w && rows &&
        w * rows <= (uint64_t(1) << 28) && h.biSize + w * rows * 4 <= size) {
      BITMAPINFO info{};
      info.bmiHeader = h;
      info.bmiHeader.biSize = sizeof h;
      // A negative height asks for a top-down section, so row y of the result lies at y * w * 4.
      info.bmiHeader.biHeight = -int32_t(rows);
      void* bits = nullptr;
      result = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
      if (result && bits) {
        const unsigned char* src = p + h.biSize;
        for (uint64_t y = 0; y < rows; ++y) {
          // With three rows and a positive height, target row 0 is read from source row 2, row 1
          // from 1 and row 2 from 0.
          uint64_t from = h.biHeight > 0 ? rows - 1 - y : y;  // bottom-up blocks turn over
          std::memcpy(static_cast<unsigned char*>(bits) + y * w * 4, src + from * w * 4, w * 4);
        }
      }
    }
  }
  GlobalUnlock(dib);
  return result;
}

// A top-down 32-bit DIB block of a bitmap.
HGLOBAL dib_from_bitmap(HANDLE bitmap) {
  BITMAP bm{};
  if (!GetObjectW(HGDIOBJ(bitmap), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  size_t pixels = size_t(bm.bmWidth) * size_t(bm.bmHeight);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + pixels * 4);
  if (!h) return nullptr;
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  // The negative height marks the rows as top-down, both for GetDIBits and for whoever reads the
  // block.
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::memcpy(p, &info.bmiHeader, sizeof info.bmiHeader);
  GetDIBits(nullptr, HBITMAP(bitmap), 0, UINT(bm.bmHeight), p + sizeof info.bmiHeader, &info, 0);
  GlobalUnlock(h);
  return h;
}

// The format that a missing one is made from.
UINT source_of(UINT format) {
  // The pairs are symmetric, so the same lookup also names the format that could have been made
  // from this one; SetClipboardData relies on that.
  switch (format) {
    case CF_TEXT:
      return CF_UNICODETEXT;
    case CF_UNICODETEXT:
      return CF_TEXT;
    case CF_BITMAP:
      return CF_DIB;
    case CF_DIB:
      return CF_BITMAP;
    default:
      return 0;
  }
}

// The caller owns the new handle; null means the conversion failed or the format has no
// counterpart.
HANDLE synthesize(UINT format, HANDLE from) {
  switch (format) {
    case CF_TEXT:
      return narrow_block(to_ansi(block_text<char16_t>(from)));
    case CF_UNICODETEXT:
      return wide_block(from_ansi(block_text<char>(from)));
    case CF_BITMAP:
      return bitmap_from_dib(from);
    case CF_DIB:
      return dib_from_bitmap(from);
    default:
      return nullptr;
  }
}

// The formats offered: those set, in order, then those that can be made from them.
std::vector<UINT> offered() {
  std::vector<UINT> list;
  // Cached conversions are skipped here and added by the loop below, so reading a converted format
  // does not change the order while a caller is enumerating.
  for (const entry& e : st().entries)
    if (!e.synthesized) list.push_back(e.format);
  for (UINT f : {CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB}) {
    UINT from = source_of(f);
    if (std::find(list.begin(), list.end(), f) == list.end() && find_entry(from) && !find_entry(from)->synthesized)
      list.push_back(f);
  }
  return list;
}

bool opened_here() { return st().open_thread == GetCurrentThreadId(); }

UINT html_format() { return RegisterClipboardFormatW(u"HTML Format"); }

// Reads what another program holds into the store.
void fetch_foreign() {
  store& s = st();
  if (!s.bridge) return;
  std::string text, html;
  bool has_text = false, has_html = false;
  if (!s.bridge->fetch(text, html, has_text, has_html)) return;
  // Old entries are dropped only once the fetch has succeeded; a failed fetch leaves the store as
  // it was. Handles given out earlier for those entries are freed here.
  clear_entries();
  if (has_text) {
    std::u16string wide;
    // The bridge delivers UTF-8, which is stored as UTF-16; CF_TEXT is then made from it on
    // demand.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    wide.resize(size_t(std::max(n, 0)));
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    if (HGLOBAL h = wide_block(wide)) s.entries.push_back(entry{CF_UNICODETEXT, h, false});
  }
  if (has_html)
    if (HGLOBAL h = narrow_block(html)) s.entries.push_back(entry{html_format(), h, false});
  ++s.sequence;
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND) {
  if (sys::injected_failure("OpenClipboard")) return FALSE;
  std::lock_guard<std::recursive_mutex> g(st().lock);
  // The thread that already has it open may open it again; another thread is refused until it is
  // closed.
  if (st().open_thread && !opened_here()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  st().open_thread = GetCurrentThreadId();
  st().changed = false;
  fetch_foreign();
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  sys::clipboard::bridge* claim = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(st().lock);
    if (!opened_here()) return FALSE;
    st().open_thread = 0;
    if (st().changed) {
      st().foreign = false;
      // Only copied here and called after the lock is released, so a bridge that waits for another
      // thread reading the store does not deadlock.
      claim = st().bridge;
    }
    st().changed = false;
  }
  if (claim) claim->claim();
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (!opened_here()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  clear_entries();
  st().changed = true;
  ++st().sequence;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (!opened_here() || !format) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (entry* e = find_entry(format)) {
    // Setting the handle already stored must not free it, as the entry goes on using it.
    if (e->data != data) free_data(format, e->data);
    e->data = data;
    // Data set by a caller replaces a cached conversion and counts as an original from now on.
    e->synthesized = false;
  } else {
    st().entries.push_back(entry{format, data, false});
  }
  // What was made from the old data is stale.
  UINT derived = source_of(format);
  for (size_t i = 0; i < st().entries.size(); ++i)
    if (st().entries[i].format == derived && st().entries[i].synthesized) {
      // Setting CF_UNICODETEXT, for example, drops a CF_TEXT that was converted from the previous
      // text, so the next read converts again. A CF_TEXT set by a caller stays.
      free_data(derived, st().entries[i].data);
      st().entries.erase(st().entries.begin() + long(i));
      break;
    }
  st().changed = true;
  ++st().sequence;
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (!opened_here()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The store keeps ownership of the returned handle, which lasts until the entry is replaced or
  // cleared.
  if (entry* e = find_entry(format)) return e->data;
  UINT from = source_of(format);
  entry* src = from ? find_entry(from) : nullptr;
  // Only originals are converted, never a conversion back again.
  if (!src || src->synthesized) return nullptr;
  HANDLE made = synthesize(format, src->data);
  // Cached so that repeated reads return the same handle and the store can free it later. The
  // sequence number stays put, since the content has not changed.
  if (made) st().entries.push_back(entry{format, made, true});
  return made;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  // While a thread has the clipboard open its content must stay stable, so the bridge is asked
  // only when it is closed.
  if (!st().open_thread) fetch_foreign();
  std::vector<UINT> list = offered();
  return std::find(list.begin(), list.end(), format) != list.end() ? TRUE : FALSE;
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (!opened_here()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::vector<UINT> list = offered();
  // Zero starts the enumeration; after that the caller passes the last format it received, and
  // zero comes back at the end.
  if (!format) return list.empty() ? 0 : list[0];
  auto it = std::find(list.begin(), list.end(), format);
  if (it == list.end() || ++it == list.end()) return 0;
  return *it;
}

int WINAPI CountClipboardFormats() {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (!st().open_thread) fetch_foreign();
  return int(offered().size());
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) return 0;
  std::u16string n(name);
  auto lower = [](std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
  };
  std::lock_guard<std::recursive_mutex> g(st().lock);
  std::vector<std::u16string>& names = st().names;
  // Names match without regard to ASCII case, and the first spelling registered is kept. Names are
  // never removed, so an id stays valid: the third name registered gets 0xC002.
  for (size_t i = 0; i < names.size(); ++i)
    if (lower(names[i]) == lower(n)) return UINT(0xC000 + i);
  names.push_back(n);
  return UINT(0xC000 + names.size() - 1);
}

int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (format < 0xC000 || format - 0xC000 >= st().names.size() || !buffer || size <= 0) return 0;
  const std::u16string& n = st().names[format - 0xC000];
  // One unit is reserved for the terminator: "HTML Format" in a buffer of 5 gives "HTML" and
  // returns 4.
  int count = std::min<int>(int(n.size()), size - 1);
  std::memcpy(buffer, n.data(), size_t(count) * sizeof(char16_t));
  buffer[count] = 0;
  return count;
}

DWORD WINAPI GetClipboardSequenceNumber() {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  return st().sequence;
}

namespace sys::clipboard {

void set_bridge(bridge* b) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  // The store does not own the bridge, so it must stay alive until another or null is set. With
  // null, nothing is fetched or claimed.
  st().bridge = b;
  st().foreign = false;
}

// Only originals are handed out, Unicode before ANSI. Present but empty text returns true with an
// empty string, unlike no text at all.
bool text_for_bridge(std::string& utf8) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  if (entry* e = find_entry(CF_UNICODETEXT); e && !e->synthesized) {
    std::u16string w = block_text<char16_t>(e->data);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    utf8.assign(size_t(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), utf8.data(), n, nullptr, nullptr);
    return true;
  }
  if (entry* e = find_entry(CF_TEXT); e && !e->synthesized) {
    std::u16string w = from_ansi(block_text<char>(e->data));
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    utf8.assign(size_t(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), utf8.data(), n, nullptr, nullptr);
    return true;
  }
  return false;
}

bool html_for_bridge(std::string& html) {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  entry* e = find_entry(html_format());
  if (!e) return false;
  std::string block = block_text<char>(e->data);
  // The header's offsets, when there is one: the part from StartHTML to EndHTML.
  auto number = [&](const char* key) -> long {
    size_t at = block.find(key);
    // A key found beyond the first few hundred bytes is taken for page content, not for the
    // header.
    if (at == std::string::npos || at > 400) return -1;
    return std::strtol(block.c_str() + at + std::strlen(key), nullptr, 10);
  };
  long start = number("StartHTML:"), end = number("EndHTML:");
  // The offsets come from the data, so they are used only if they lie in order within the block:
  // 105 and 200 in a block of 230 bytes give 95 bytes. Otherwise the whole block is returned.
  if (start >= 0 && end > start && size_t(end) <= block.size())
    html = block.substr(size_t(start), size_t(end - start));
  else
    html = block;
  return true;
}

// Closes the clipboard whichever thread holds it. Registered names and the bridge stay, and the
// sequence number moves on so that watchers notice the change.
void reset() {
  std::lock_guard<std::recursive_mutex> g(st().lock);
  clear_entries();
  st().open_thread = 0;
  st().changed = false;
  st().foreign = false;
  ++st().sequence;
}

}  // namespace sys::clipboard
