/*
 * Turns page bytes into a document with computed styles. The load function sets up the engine
 * first, then parses, gathers sheets and computes styles, each step using the tree or rules left
 * by the one before. It also registers load_file as the host callback, which answers a request by
 * filling its data and returning true.
 */
#include "styled_document.h"
#include <fstream>
#include <iterator>
#include <string>
#include "base/mime.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/ports/request.h"
#include "dom/tag_table.h"
#include "net/builtin_archive.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_engine.h"

namespace styled_document {

bool load_file(html::request* rq) {
  std::string path = rq->url().c_str();
  // Tested before the fragment is cut, so a '#' inside a data URL reaches the decoder intact.
  if (path.rfind("data:", 0) == 0) {
    tool::string mime;
    tool::array<uint8_t> bytes;
    if (!tool::decode_data_url(rq->url()(), mime, bytes)) return false;
    rq->data = std::move(bytes);
    return true;
  }
  // Images and sheets next to the page; a fragment names a part of the file, not another file.
  if (size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (path.rfind("file://", 0) == 0) path = path.substr(7);
  std::ifstream f(path, std::ios::binary);
  // Only a failed open returns false; an empty file succeeds with zero bytes.
  if (!f) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  rq->data = tool::bytes(bytes.data(), bytes.size());
  return true;
}

tool::handle<html::document> load(const std::vector<uint8_t>& data, const char* file) {
  html::install_builtin_archive();
  html::install_style();
  // The callback is not reset on return, so it still serves later requests.
  html::set_host_load_callback(&load_file);
  tool::handle<html::document> doc(new html::document(tool::chars(file), html::TAG_HTML));
  doc->style_store = new html::doc_style_bag();
  std::string bytes(data.begin(), data.end());
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   tool::string(file));
  html::parse_html(nullptr, in, doc, doc.ptr());
  html::add_style_elements(doc);
  html::ensure_child_styles(doc, nullptr, doc);
  return doc;
}

}  // namespace styled_document
