// The document's image records as the styles and the request deliveries reach them: the style
// resources (image records by URL, image-map records, cursors) and the taking of finished image,
// style-sheet and cursor requests into their documents. Installed once by the composition root.
#pragma once

namespace html {

void install_document_images();

}  // namespace html
