// The request an "@import" makes for a style sheet: it carries the importing sheet's origin key and
// the import's condition, so that data arriving after the sheet was read is parsed as the import
// would have parsed it.
#pragma once
#include "base/string.h"
#include "base/weak.h"
#include "dom/ports/request.h"

namespace html {

class document;

class style_request : public request {
 public:
  // Made for the requesting document, which (and the frames holding it) see it before it is sent.
  style_request(const tool::string& url, const tool::string& unit, tool::wchars media, document* requester);

  tool::string unit;    // the origin key of the sheet
  tool::ustring media;  // the condition text; empty: none
  tool::weak_handle<document> requester;
};

// Parses the data of a style-sheet request that arrived after its sheet was read, into the
// document's bag: the request's unit is the origin key and its media text the condition. False
// when there was no data.
bool parse_style_data(document* doc, style_request* rq);

}  // namespace html
