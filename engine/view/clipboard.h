// The clipboard as the engine sees it: a data set of typed items (text, HTML, link, JSON, files,
// picture) read from and written to the system clipboard, the direct text, HTML and image
// operations the editors use, and the byte layouts of the formats ("HTML Format" with its header
// of offsets, ANSI and Unicode text, file lists, 32-bit DIBs, links with their file descriptor).
// Every reader stays inside the block it reads.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "dom/node.h"
#include "graphics/image/bitmap.h"

namespace html {

class element;
class host_view;

namespace clipboard {

// Item kinds, one bit each.
enum clipboard_format : uint32_t {
  CF_KIND_TEXT = 1,
  CF_KIND_HTML = 2,
  CF_KIND_LINK = 4,
  CF_KIND_JSON = 8,
  CF_KIND_FILE = 16,
  CF_KIND_PICTURE = 32,
};

class item : public tool::resource {
 public:
  explicit item(uint32_t k) : kind(k) {}
  // A UTF-8 rendering of the item, made on the first call.
  virtual tool::bytes bytes() = 0;
  virtual const char* type_name() const = 0;
  uint32_t kind;
};

class text_item : public item {
 public:
  explicit text_item(const tool::ustring& t) : item(CF_KIND_TEXT), text(t) {}
  tool::bytes bytes() override;
  const char* type_name() const override { return "text"; }
  tool::ustring text;
  tool::string utf8;
};

class html_item : public item {
 public:
  html_item() : item(CF_KIND_HTML) {}
  // From an "HTML Format" block: the part from StartHTML to EndHTML, or the whole block when the
  // header gives no usable pair; the SourceUrl value.
  static tool::handle<html_item> from_data(tool::bytes block);
  tool::bytes bytes() override { return tool::bytes(); }
  const char* type_name() const override { return "html"; }
  tool::string html;
  tool::string url;
  tool::string extra1, extra2;
};

class link_item : public item {
 public:
  link_item(const tool::ustring& c, const tool::ustring& u) : item(CF_KIND_LINK), caption(c), url(u) {}
  // The URL, a zero byte, the caption.
  tool::bytes bytes() override;
  const char* type_name() const override { return "link"; }
  tool::ustring caption, url;
  tool::string utf8;
};

class json_item : public item {
 public:
  explicit json_item(const tool::string& json) : item(CF_KIND_JSON), utf8(json) {}
  tool::bytes bytes() override { return tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()); }
  const char* type_name() const override { return "json"; }
  tool::string utf8;
};

class file_item : public item {
 public:
  explicit file_item(const tool::array<tool::ustring>& p) : item(CF_KIND_FILE), paths(p) {}
  // The paths separated by zero bytes.
  tool::bytes bytes() override;
  const char* type_name() const override { return "file"; }
  tool::array<tool::ustring> paths;
  tool::string utf8;
};

class image_item : public item {
 public:
  explicit image_item(gool::bitmap* b) : item(CF_KIND_PICTURE), picture(b) {}
  tool::bytes bytes() override { return tool::bytes(); }
  const char* type_name() const override { return "picture"; }
  tool::handle<gool::bitmap> picture;
};

// An ordered set of items, at most one of each kind.
class data : public tool::resource {
 public:
  // Replaces the item of the same kind in place, else appends.
  void set_item(item* it);
  item* get_item(uint32_t kind) const;
  // Empties the clipboard and writes the items (text, HTML, files, pictures; links and JSON are
  // not written). False, with the clipboard left as it was, when no item can be written or the
  // clipboard cannot be opened.
  bool put();
  tool::array<tool::handle<item>> items;
};

// Reports the kinds the clipboard offers, in its order (text, picture and file once each).
void clipboard_enum_formats(const std::function<bool(uint32_t kind)>& callback);
// Everything readable, in the reverse of the clipboard's order.
tool::handle<data> clipboard_read();
bool clipboard_get_text(tool::ustring& out);
// Adds Unicode and ANSI text (the clipboard is not emptied); false when it cannot be opened.
bool clipboard_put_text(tool::wchars text);
bool clipboard_get_html_block(tool::array<uint8_t>& out);
bool clipboard_get_link(tool::ustring& url, tool::ustring& caption);
bool clipboard_get_image(tool::handle<gool::bitmap>& out);
// Writers used with the clipboard open; false when nothing went out.
bool clipboard_put_image(gool::bitmap* picture);
bool clipboard_put_files(tool::slice<tool::ustring> paths);
bool clipboard_put_html_block(tool::bytes block);
// The "HTML Format" block of a fragment (markers added unless present); empty when the fragment
// has a start marker but no end marker, or when the block would reach 100,000,000 bytes (its
// offsets are written as eight digits).
void clipboard_html_format(tool::bytes fragment, tool::chars source_url, tool::array<uint8_t>& out);
// A 32-bit top-down DIB block of the picture (header, then the pixels); empty without pixels.
tool::array<uint8_t> clipboard_dib(gool::bitmap* picture);
// Reads paths from a CF_HDROP block (names of at most 260 units, until an empty one).
tool::array<tool::ustring> read_file_list(tool::bytes block);
// A picture from a DIB block (32 bits per pixel taken as they are, bottom-up rows turned over);
// null for other depths, sizes the block does not hold or sizes past the image limits.
tool::handle<gool::bitmap> read_dib(tool::bytes block);

// A selection to copy: a range (kind 2) between two positions, or table cells (kind 4).
struct selection {
  int kind = 2;
  bookmark start, end;
  tool::array<tool::handle<element>> cells;
  element* root = nullptr;  // the selectable element
};
void selection_to_text(host_view* v, const selection& sel, tool::ustring& out);
void selection_to_cf_html(host_view* v, const selection& sel, tool::array<uint8_t>& out);
// Empties the clipboard and puts the selection as Unicode text, ANSI text and HTML.
bool clipboard_copy_selection(host_view* v, const selection& sel);

// The registered ids of the formats with names.
uint32_t html_clipboard_format();
uint32_t url_clipboard_format();
uint32_t file_descriptor_clipboard_format();

}  // namespace clipboard
}  // namespace html
