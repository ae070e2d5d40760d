// The document's image records as the styles and the request deliveries reach them: the style
// resources (image records by URL, image-map records, cursors) and the taking of finished image,
// style-sheet and cursor requests into their documents. Installed once by the composition root.
#pragma once
#include "graphics/cursor.h"

namespace html {

class view;
class element;

void install_document_images();

// The stock cursor number (0 arrow ... 16 none) a style's cursor stands for; -1 for cursors made from
// images and for the cursor that stands for inherit (and for none).
int stock_cursor_number(const gool::cursor* c);
// The cursor made from a style's image cursor, loaded at once through the document's cursor table
// on first use; null for other cursors and for URLs that make no cursor.
HCURSOR image_cursor_handle(const gool::cursor* c, view* v, element* requester);

}  // namespace html
