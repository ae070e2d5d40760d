// Inside the layer only: the loaded fonts behind the DirectWrite objects. A font source names a
// file (or in-memory bytes) and a face index; a face_data holds its FreeType face, HarfBuzz font
// and cairo face, shared by every IDWriteFontFace made for that source. The collections keep the
// fontconfig descriptions (weight, style, character set) of their fonts.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sys/dwrite/dwrite.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct _FcCharSet FcCharSet;
typedef struct _cairo_font_face cairo_font_face_t;

namespace sys::dwrite {

using bytes_ptr = std::shared_ptr<const std::vector<uint8_t>>;

struct font_source {
  std::string path;  // empty for in-memory fonts
  bytes_ptr bytes;
  int index = 0;
};

struct face_data {
  // FreeType faces are not thread-safe: every use of `ft` holds this lock.
  std::mutex lock;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;             // scaled to design units; read-only after creation
  cairo_font_face_t* cairo = nullptr;  // loads colour: bitmap glyphs draw as their images
  bool layered = false;                // has colour layers, which cairo would paint in the font's own colours
  bytes_ptr bytes;
  unsigned upem = 1000;
  DWRITE_FONT_METRICS metrics{};
  ~face_data();
};
using face_ptr = std::shared_ptr<face_data>;

// The shared face of a source, opened on first need; null when the file cannot be loaded.
face_ptr open_face(const font_source& source);
// Font metrics from the face's tables (OS/2 Windows metrics, else hhea).
DWRITE_FONT_METRICS read_metrics(FT_Face ft);

struct font_entry {
  font_source source;
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  FcCharSet* charset = nullptr;  // owned
};

struct family_entry {
  std::string name;  // UTF-8
  std::vector<int> fonts;
};

struct collection_data {
  std::vector<font_entry> fonts;
  std::vector<family_entry> families;
  ~collection_data();
  int find_family(const std::string& utf8_name) const;
  // Adds a font under each of its family names, keeping families in first-seen order.
  void add(font_entry font, const std::vector<std::string>& family_names);
};
using collection_ptr = std::shared_ptr<collection_data>;

// The fonts of the fontconfig configuration, built once per process.
collection_ptr system_collection();
// The fonts of one font file held in memory; null when FreeType rejects the bytes.
collection_ptr memory_collection(bytes_ptr bytes);

// The face behind a DirectWrite face object of this layer (for the render targets).
face_data* face_of(IDWriteFontFace* face);

// DirectWrite objects over the collection data.
IDWriteFontCollection* make_collection(collection_ptr data);
IDWriteFontFace* make_face(face_ptr face, DWRITE_FONT_SIMULATIONS simulations = DWRITE_FONT_SIMULATIONS_NONE);

}  // namespace sys::dwrite
