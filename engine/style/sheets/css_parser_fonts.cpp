// The "font-face" at-rule: the family, weight and style a font file is to be known by. The file is
// loaded through the document's view and installed in the application's fonts from memory, so that
// "font-family" can name it anywhere in the process.
#include <cstring>
#include <memory>

#include "base/debug_output.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/ports/request.h"
#include "graphics/ports/application_fonts.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

constexpr int32_t NOT_GIVEN = int32_t(0x80000000u);
constexpr int32_t INHERITED_STYLE = int32_t(0x80000001u);

// What one face's completion needs to install it.
struct font_face_load {
  tool::ustring family;
  tool::string source;
  tool::string sheet;
  int32_t line = 0;
  int32_t weight = NOT_GIVEN;
  int32_t style = NOT_GIVEN;
  bool done = false;

  // Installs the data (once); reports missing data and data that is no font.
  void finish(const tool::array<uint8_t>& data) {
    if (done) return;
    done = true;
    if (data.length() == 0) {
      debug_printf(2, 1, "in @font-face statement font resource, %s is not available at (%s(%d))\n", source.c_str(),
                   sheet.c_str(), int(line));
      return;
    }
    gool::application_fonts* fonts = gool::sheet_fonts();
    bool italic = style != NOT_GIVEN && style != 0;
    int32_t w = weight == NOT_GIVEN ? 400 : weight;
    if (!fonts || !fonts->add_memory_font(family, w, italic, tool::bytes(data.head(), size_t(data.length()))))
      debug_printf(2, 1, "in @font-face statement, failed to install font at (%s(%d))\n", sheet.c_str(), int(line));
  }
};

}  // namespace

bool font_style_from_value(const tool::value& v, int32_t& out) {
  if (v.is_undefined()) return false;
  if (is_marker(v, INHERIT_MARKER)) {
    out = INHERITED_STYLE;
    return true;
  }
  if (v.is_string()) {
    tool::wchars text = v.get_chars();
    static const struct {
      const char* name;
      int32_t value;
    } keywords[] = {{"inherit", INHERITED_STYLE}, {"normal", 0}, {"italic", 1}, {"oblique", 2}};
    for (const auto& k : keywords) {
      size_t n = strlen(k.name);
      if (text.length != n) continue;
      size_t i = 0;
      while (i < n && char16_t(k.name[i]) == (text[i] >= 'A' && text[i] <= 'Z' ? text[i] + 32 : text[i])) ++i;
      if (i == n) {
        out = k.value;
        return true;
      }
    }
    return false;
  }
  if (v.is_int()) {
    out = v.get_int();
    return true;
  }
  return false;
}

void css_parser::parse_font_face() {
  std::shared_ptr<font_face_load> face = std::make_shared<font_face_load>();
  face->sheet = url;
  bool in_block = false;
  // The last thing read was a value, not a token the skip must look at.
  const int value_read = -1;
  auto fail = [&](int last) {
    debug_printf(2, 2, "in @font-face statement at (%s(%d))\n", url.c_str(), int(src.line));
    if (last == '}' || last == tk_end) return;
    // Inside the block the rest of it goes; before it, the statement.
    if (in_block)
      skip_block(1);
    else
      skip_statement();
  };
  int t = next_declaration_token();
  if (t != '{') return fail(t);
  in_block = true;
  for (;;) {
    t = next_declaration_token();
    if (t == '}' || t == tk_end) break;
    if (t == ';') continue;
    if (t != tk_name) return fail(t);
    tool::string name = tool::ustring_to_ansi(token_text());
    int colon = next_declaration_token();
    if (colon != ':') return fail(colon);
    tool::value v;
    if (!css_token_to_value(url, *this, v, current_bag)) return fail(value_read);
    if (name == tool::string("font-family")) {
      if (!v.is_string()) return fail(value_read);
      face->family = v.get_string();
    } else if (name == tool::string("src")) {
      if (!v.is_string()) return fail(value_read);
      tool::string text = tool::ustring_to_ansi(v.get_chars());
      face->source = v.units() == uint32_t(tool::string_kind::url) ? text : tool::combine_url(url(), text());
    } else if (name == tool::string("font-weight")) {
      int32_t w = 0;
      if (!parse_font_weight(w, v)) return fail(value_read);
      face->weight = w;
    } else if (name == tool::string("font-style")) {
      int32_t s = 0;
      if (!font_style_from_value(v, s)) return fail(value_read);
      face->style = s;
    }
  }
  face->line = src.line;
  if (face->family.is_empty() || face->source.is_empty()) {
    debug_printf(2, 2, "in @font-face statement, declaration is not complete at (%s(%d))\n", url.c_str(),
                 int(src.line));
    return;
  }
  tool::handle<request> rq(new request(face->source, DATA_FONT));
  rq->add_callback([face](request* r) {
    face->finish(r->data);
    return true;
  });
  view* v = doc ? doc->get_view() : nullptr;
  bool loaded = request_load_sync(rq, v, true);
  // Without a view, or when the view answered at once, no completion is delivered: finish here.
  if (!v || rq->is_complete() || !loaded) {
    if (!loaded) rq->data.clear();
    face->finish(rq->data);
  }
}

}  // namespace html
