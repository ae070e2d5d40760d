// The data object a drag offers: the formats each kind of item brings (ANSI text before Unicode
// text), the bytes of each format, the data set read back from a data object, and data objects
// whose blocks are broken.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/windows/drag_data_object.h"
#include "sys/user/clipboard.h"

namespace {

namespace cb = html::clipboard;

// Takes over the creator's reference of a new COM object.
template <typename T>
sys::com_ptr<T> adopt(T* p) {
  // The pointer goes in through put(), as a COM call would fill an out parameter, so the count the
  // object was born with is the one this pointer gives back. Adopting the same object twice would
  // release it once too often.
  sys::com_ptr<T> c;
  *c.put() = p;
  return c;
}

std::string text_of(const tool::ustring& s) { return tool::ustring_to_utf8(s()).c_str(); }

// Asks for the whole content (index -1) in a global memory block, the medium that bytes_of() knows
// how to read.
FORMATETC format_of(uint32_t id) { return FORMATETC{CLIPFORMAT(id), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Returns the whole block for a format. A refusal gives an empty string, which an empty block
// would give too, so callers that care about the difference pass result.
std::string bytes_of(IDataObject* obj, uint32_t id, HRESULT* result = nullptr) {
  FORMATETC f = format_of(id);
  STGMEDIUM m{};
  HRESULT hr = obj->GetData(&f, &m);
  if (result) *result = hr;
  if (FAILED(hr)) return "";
  // The length is the block's size, not that of a string in it, so terminating zeros are part of
  // what the tests compare.
  std::string out(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
  GlobalUnlock(m.hGlobal);
  // The medium belongs to the caller after GetData succeeds. The bytes were copied out above, so
  // the block can go now.
  ReleaseStgMedium(&m);
  return out;
}

// The bytes as they lie in memory, two for a code unit and without a terminator. Expectations that
// need one add two zero bytes themselves.
std::string utf16_bytes(std::u16string s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2); }

// Order matters because a drop target usually takes the first format it understands. The list is
// checked twice, through offered() and through the COM enumerator, since other programs see the
// second one.
TEST(DragDataObject, EachItemOffersItsFormatsInOrder) {
  const uint32_t html = cb::html_clipboard_format(), url = cb::url_clipboard_format(),
                 descriptor = cb::file_descriptor_clipboard_format(), json = html::json_clipboard_format(),
                 contents = html::file_contents_clipboard_format();
  struct row {
    const char* what;
    tool::handle<cb::item> item;
    std::vector<uint32_t> formats;
  };
  // A link brings a file descriptor when it has a caption to name the file with; without one the
  // URL format stands alone. The picture row holds no image at all and still offers both of its
  // formats, so offering does not depend on having bytes.
  const row rows[] = {
      {"text: ANSI text before Unicode text", new cb::text_item(u"t"), {CF_TEXT, CF_UNICODETEXT}},
      {"html", [] { tool::handle<cb::html_item> h(new cb::html_item()); h->html = "<b>x</b>"; return tool::handle<cb::item>(h.ptr()); }(),
       {html}},
      {"link with a caption", new cb::link_item(u"Site", u"http://example.com/"), {url, descriptor}},
      {"link without a caption", new cb::link_item(u"", u"http://example.com/"), {url}},
      {"json", new cb::json_item("{}"), {json}},
      {"files", new cb::file_item(tool::array<tool::ustring>{tool::ustring(u"file:///tmp/a")}), {CF_HDROP}},
      {"picture", new cb::image_item(nullptr), {descriptor, contents}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new set for the row, as items of earlier rows would add their formats to the list.
    tool::handle<cb::data> set(new cb::data());
    set->set_item(r.item.ptr());
    auto obj = adopt(new html::drag_data_object(set.ptr()));
    std::vector<uint32_t> offered;
    for (const FORMATETC& f : obj->offered()) offered.push_back(f.cfFormat);
    EXPECT_EQ(offered, r.formats);
    // The enumerator gives the same list.
    sys::com_ptr<IEnumFORMATETC> e;
    ASSERT_EQ(obj->EnumFormatEtc(DATADIR_GET, e.put()), S_OK);
    std::vector<uint32_t> listed;
    FORMATETC f;
    // One format is fetched per call. Next() answers S_FALSE when nothing is left, which ends the
    // loop.
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK) listed.push_back(f.cfFormat);
    EXPECT_EQ(listed, r.formats);
  }
}

// Four kinds of item share one set here, so a request has to find the item that owns the format.
// Text, URL and file names end in zeros; the JSON block is exactly its seven bytes.
TEST(DragDataObject, FormatsCarryTheirBytes) {
  tool::handle<cb::data> set(new cb::data());
  set->set_item(new cb::text_item(u"Añ"));
  set->set_item(new cb::link_item(u"Site", u"http://example.com/"));
  set->set_item(new cb::json_item("{\"n\":1}"));
  set->set_item(new cb::file_item(tool::array<tool::ustring>{tool::ustring(u"file:///tmp/a b"), tool::ustring(u"rel/x")}));
  auto obj = adopt(new html::drag_data_object(set.ptr()));
  EXPECT_EQ(bytes_of(obj.get(), CF_UNICODETEXT), utf16_bytes(u"Añ") + std::string(2, '\0'));
  // How ñ is stored depends on the system's ANSI code page, so the checks keep to what holds in
  // general: the first letter and the closing zero.
  std::string ansi = bytes_of(obj.get(), CF_TEXT);
  ASSERT_FALSE(ansi.empty());
  EXPECT_EQ(ansi.back(), '\0');
  EXPECT_EQ(ansi[0], 'A');
  EXPECT_EQ(bytes_of(obj.get(), html::json_clipboard_format()), "{\"n\":1}");
  EXPECT_EQ(bytes_of(obj.get(), cb::url_clipboard_format()), utf16_bytes(u"http://example.com/") + std::string(2, '\0'));
  std::string descriptor = bytes_of(obj.get(), cb::file_descriptor_clipboard_format());
  // A FILEGROUPDESCRIPTORW with one entry: 4 bytes for the count and 592 for the FILEDESCRIPTORW.
  // The file name starts 72 bytes into the entry, so at 4 + 72 = 76, and "Site.url" takes 8 * 2 =
  // 16 bytes there.
  ASSERT_EQ(descriptor.size(), 596u);
  EXPECT_EQ(descriptor.substr(76, 16), utf16_bytes(u"Site.url"));
  std::string drop = bytes_of(obj.get(), CF_HDROP);
  ASSERT_GE(drop.size(), 20u);
  // The first field of DROPFILES is the offset of the names, and the header is 20 bytes long, so
  // they follow it directly.
  EXPECT_EQ(drop[0], 20);
  EXPECT_EQ(drop.substr(20), utf16_bytes(u"\\tmp\\a b") + std::string(2, '\0') + utf16_bytes(u"rel\\x") +
                                 std::string(4, '\0'));
  // What is not offered, or offered without bytes, is refused.
  HRESULT hr = S_OK;
  // No picture is in the set, so nothing stands behind the file contents format. The HTML format
  // below is refused in the same way.
  bytes_of(obj.get(), html::file_contents_clipboard_format(), &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
  bytes_of(obj.get(), cb::html_clipboard_format(), &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
  // The format is one the object has, but the medium is not global memory, so it must say no to
  // the combination. QueryGetData reports that with S_FALSE, which the SUCCEEDED macro would take
  // for a yes.
  FORMATETC other_medium = format_of(CF_TEXT);
  other_medium.tymed = 4;
  EXPECT_EQ(obj->QueryGetData(&other_medium), S_FALSE);
  FORMATETC canonical{};
  EXPECT_EQ(obj->GetCanonicalFormatEtc(&other_medium, &canonical), DATA_S_SAMEFORMATETC);
}

// Writes a set into a drag object and reads it back through IDataObject, so the encoder and the
// decoder of each format are held to the same layout. A change to one side alone shows up here.
TEST(DragDataObject, ADataSetSurvivesTheRoundTrip) {
  tool::handle<cb::data> set(new cb::data());
  set->set_item(new cb::text_item(u"Añ €"));
  tool::handle<cb::html_item> h(new cb::html_item());
  h->html = "<p>x</p>";
  set->set_item(h.ptr());
  set->set_item(new cb::link_item(u"Tom & <Jerry>", u"http://example.com/"));
  set->set_item(new cb::json_item("[1,2]"));
  set->set_item(new cb::file_item(tool::array<tool::ustring>{tool::ustring(u"file:///tmp/a")}));
  auto obj = adopt(new html::drag_data_object(set.ptr()));
  tool::handle<cb::data> back = html::read_drag_data(obj.get());
  auto* text = static_cast<cb::text_item*>(back->get_item(cb::CF_KIND_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text_of(text->text), "Añ €");  // the Unicode text wins over the ANSI one
  auto* html = static_cast<cb::html_item*>(back->get_item(cb::CF_KIND_HTML));
  ASSERT_NE(html, nullptr);
  // Looked for inside the result, not compared with it, because clipboard HTML travels with markup
  // around the fragment.
  EXPECT_NE(std::string(html->html.c_str()).find("<p>x</p>"), std::string::npos);
  auto* link = static_cast<cb::link_item*>(back->get_item(cb::CF_KIND_LINK));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(text_of(link->url), "http://example.com/");
  // The caption does not come back as it went in: & and the angle brackets return as entities.
  // Code that shows a dropped caption gets markup, while the URL above is plain text.
  EXPECT_EQ(text_of(link->caption), "Tom &amp; &lt;Jerry&gt;");
  auto* json = static_cast<cb::json_item*>(back->get_item(cb::CF_KIND_JSON));
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(std::string(json->utf8.c_str()), "[1,2]");
  auto* files = static_cast<cb::file_item*>(back->get_item(cb::CF_KIND_FILE));
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->paths.length(), 1);
  // The file list carries a Windows path, so reading turns \tmp\a back into a file URL, the form
  // the item was made with.
  EXPECT_EQ(text_of(files->paths[0]), "file:///tmp/a");
}

// A data object of someone else's whose blocks are whatever the test says.
class raw_data_object : public sys::com_object<IDataObject> {
 public:
  // The bytes to hand out by format id, copied exactly as they are, without a terminator or
  // padding. A format that is not in the map is refused.
  std::map<uint32_t, std::string> blocks;
  bool answers(REFIID iid) const override { return iid == IID_IDataObject; }
  HRESULT WINAPI GetData(FORMATETC* f, STGMEDIUM* m) override {
    auto it = blocks.find(f->cfFormat);
    if (it == blocks.end()) return DV_E_FORMATETC;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, it->second.size());
    // An empty block is still delivered, with success and a size of zero. Locking a movable block
    // of no size gives null, so the copy is skipped.
    if (!it->second.empty()) std::memcpy(GlobalLock(h), it->second.data(), it->second.size());
    GlobalUnlock(h);
    *m = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
    return S_OK;
  }
  HRESULT WINAPI GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT WINAPI QueryGetData(FORMATETC* f) override { return blocks.count(f->cfFormat) ? S_OK : S_FALSE; }
  HRESULT WINAPI GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // The formats cannot be listed, so reading has to ask for the formats it knows one by one.
  HRESULT WINAPI EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT WINAPI DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT WINAPI DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT WINAPI EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// The size of the block is the limit, whatever the data inside it claims. Reading keeps the part
// that is there where it makes sense and leaves the item out where it does not.
TEST(DragDataObject, BrokenBlocksAreReadWithinThemselves) {
  struct row {
    const char* what;
    uint32_t format;
    std::string block;
    uint32_t kind;
    const char* text;  // the text, URL or first file read; nullptr: no item
  };
  const uint32_t url = cb::url_clipboard_format();
  const row rows[] = {
      {"Unicode text without its zero, odd size", CF_UNICODETEXT, utf16_bytes(u"abc") + "x", cb::CF_KIND_TEXT, "abc"},
      {"ANSI text without its zero", CF_TEXT, "plain", cb::CF_KIND_TEXT, "plain"},
      {"an empty text block", CF_UNICODETEXT, "", cb::CF_KIND_TEXT, ""},
      {"a URL without its zero", url, utf16_bytes(u"http://x/"), cb::CF_KIND_LINK, "http://x/"},
      {"a file list whose offset is past the block", CF_HDROP, std::string("\xff\xff\x00\x00", 4) + std::string(16, '\0'),
       cb::CF_KIND_FILE, nullptr},
      {"a file list cut inside a name: what the block holds", CF_HDROP,
       std::string("\x14\0\0\0", 4) + std::string(12, '\0') + std::string("\x01\0\0\0", 4) + utf16_bytes(u"/tmp/ab").substr(0, 7),
       cb::CF_KIND_FILE, "file:///tm"},
      {"a file list shorter than its header", CF_HDROP, "\x14", cb::CF_KIND_FILE, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto obj = adopt(new raw_data_object());
    obj->blocks[r.format] = r.block;
    tool::handle<cb::data> set = html::read_drag_data(obj.get());
    cb::item* it = set->get_item(r.kind);
    // A row without text expects no item of its kind at all, which is different from the empty
    // text block, where an item with empty text is expected.
    if (!r.text) {
      EXPECT_EQ(it, nullptr);
      continue;
    }
    ASSERT_NE(it, nullptr);
    if (r.kind == cb::CF_KIND_TEXT) {
      EXPECT_EQ(text_of(static_cast<cb::text_item*>(it)->text), r.text);
    } else if (r.kind == cb::CF_KIND_LINK) {
      EXPECT_EQ(text_of(static_cast<cb::link_item*>(it)->url), r.text);
    } else if (r.kind == cb::CF_KIND_FILE) {
      ASSERT_EQ(static_cast<cb::file_item*>(it)->paths.length(), 1);
      EXPECT_EQ(text_of(static_cast<cb::file_item*>(it)->paths[0]), r.text);
    }
  }
  // A file descriptor too short for a name leaves the URL as the caption.
  auto obj = adopt(new raw_data_object());
  obj->blocks[url] = utf16_bytes(u"http://x/");
  // A name would start at byte 76 and this block ends at 40. The repeated 1 also makes the count
  // of entries huge, so trusting it would lead far outside the block.
  obj->blocks[cb::file_descriptor_clipboard_format()] = std::string(40, '\x01');
  tool::handle<cb::data> set = html::read_drag_data(obj.get());
  auto* link = static_cast<cb::link_item*>(set->get_item(cb::CF_KIND_LINK));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(text_of(link->caption), "http://x/");
  // A null data object gives an empty set, not a null one, so the result can be used without a
  // check.
  EXPECT_EQ(html::read_drag_data(nullptr)->items.length(), 0);
}

}  // namespace
