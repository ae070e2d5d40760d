// An image loaded at once through a view's sources (the built-in "halvir:" resources among them),
// for the window's own pictures.
#pragma once

#include "base/string.h"
#include "graphics/image/image.h"

namespace html {
class view;
}

namespace mswin {

// The decoded image; null when nothing came or the bytes are no image.
tool::handle<gool::image> load_image_sync(html::view* v, const tool::string& url);

}  // namespace mswin
