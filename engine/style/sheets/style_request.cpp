#include "style/sheets/style_request.h"
#include "base/utf.h"
#include "dom/document.h"
#include "style/sheets/css_parser.h"

namespace html {

style_request::style_request(const tool::string& u, const tool::string& k, tool::wchars m, document* d)
    : request(u, DATA_STYLE), unit(k), media(m), requester(d) {
  for_element = static_cast<element*>(d);
}

bool parse_style_data(document* doc, style_request* rq) {
  if (!doc || !rq || rq->data.length() == 0) return false;
  tool::array<uint8_t> bytes = std::move(rq->data);
  tool::ustring text =
      tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.length())));
  css_parser parser(rq->unit, text(), doc, rq->url(), 1);
  parser.parse_style_sheet(rq->media(), false, nullptr);
  return true;
}

}  // namespace html
