// The document's image records: one record per URL that its styles and elements name, shared by all
// of them, so that one URL is loaded and decoded once. Records are found or made by URL, resolved
// (loaded) when first drawn or laid out, filled when their data arrives, and released with the last
// user. Data arriving later is handed to the elements through the arrival hook.
#pragma once
#include "base/string.h"
#include "dom/document.h"
#include "dom/ports/document_resources.h"
#include "graphics/cursor.h"
#include "graphics/geom.h"

namespace html {

// What an element or style holds for an image: the record of the URL and, when the URL has a
// fragment, the record of the URL without it.
struct image_use {
  tool::handle<image_rec> rec;
  tool::handle<image_rec> base;
};

// The process-wide record that stands for no image.
image_rec* empty_image_record();

// The URL resolved against the document's base, with backslashes turned into slashes.
tool::string absolute_url(document* d, tool::chars url);
// The record of the URL (resolved against the document), made on first use. A nested document
// shares the records of its view's root document.
image_use image_for_url(document* d, tool::chars url);
// The record of one URL exactly as given (made on first use); used for the base of a fragment URL.
tool::handle<image_rec> image_record_of(document* d, tool::chars absolute_url);
// Gives up a use; the table forgets a record nobody else holds.
void release_image(document* d, image_use& use);
// Makes the record's image available, loading it through the view's requests (or the host's
// loader without a view) for the element. True while a load is under way afterwards.
bool resolve_image(document* d, const image_use& use, view* v, element* requester);
// Takes a finished image request into the document's records and lets the elements know.
void take_image_data(document* d, view* v, request* rq);
// Lets the elements of the document know that the record has its image (or failed for good).
void notify_image_arrived(document* d, view* v, image_rec* rec);

// Binds an image made by script to a URL of the document: the record of the URL (made on first
// use) holds it and the elements are told as when a load arrives, so markup and styles naming the
// URL draw it. A null image unbinds: false when nothing was bound. False for an empty URL.
bool bind_image(document* d, view* v, tool::chars url, gool::image* img);
// The image the document holds for the URL, or null.
gool::image* bound_image(document* d, tool::chars url);

// The cursor of the URL (resolved against the document), loaded at once through the view and kept
// in the document's cursor table, a failure (null) too, so each URL is loaded once. With a hot spot
// the data is an image (the one the image table holds already when it has it); without, a cursor
// file or an image held at its top-left corner. Null without a view, for an empty URL and when the
// load fails (nothing is kept then).
tool::handle<gool::cursor> cursor_for_url(document* d, view* v, tool::chars url, const gool::point* hot_spot);

// Called for every element of a document when one of its images arrives; the layout of replaced
// images installs it.
using image_arrival_hook = void (*)(view* v, element* el, image_rec* rec);
void set_image_arrival_hook(image_arrival_hook hook);

}  // namespace html
