// htmldump: shows what the engine makes of an HTML file, for developers.
//
//   htmldump --tokens [--charset NAME] FILE   the scanner's tokens, one a line
//   htmldump --tree [--charset NAME] FILE     the tree the parser builds, with its warnings
//   htmldump --sheet FILE                     the style sheet as the parser reads it: its messages,
//                                             then the rules, constants, mixins, keyframe sets and
//                                             style sets of the bag (imports read from files)
//   htmldump --computed FILE                  every element's computed properties (master sheet,
//                                             tag defaults, STYLE and LINK sheets, style attributes)
//   htmldump --layout WxH FILE                the layout boxes of every element for a viewport of
//                                             that size, styled by the cascade, with the lines and
//                                             glyph runs of text blocks; --png OUT also draws the
//                                             boxes and the text into a PNG
//   htmldump --caret WxH X,Y FILE             the text position a point of the laid-out page maps
//                                             to and the caret there: its rectangle in the view,
//                                             its line and the character box
//
// Each line gives the input line where the token ended, the token kind, its name and its text.
// Raw-text elements (script, style, ...) are read as the tree builder reads them; "<!ENTITY"
// definitions are kept and answer later references, as a document's entity table does.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/scanner.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "dom/tree_dump.h"
#include "graphics/ports/application.h"
#include "backends/direct2d/text_analysis.h"
#include "backends/direct2d/text_flow_analysis.h"
#include "layout/text/text_flow.h"
#include "sys/d2d/d2d1.h"
#include "layout_fixture.h"
#include "styled_document.h"
#include "dom/document.h"
#include "dom/ports/request.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "net/builtin_archive.h"
#include "paint/shape_painter.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_engine.h"
#include "style/sheets/sheet_dump.h"
#include "style/sheets/style_bag.h"

namespace {

using html::markup::scanner;

// Keeps one token on one output line: quotes, backslashes and control characters are escaped, and
// the rest goes out as UTF-8. The text a, newline, b comes out as "a\nb" with a written backslash
// and n.
std::string quoted(tool::wchars text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.length; ++i) {
    char16_t c = text[i];
    size_t n = 1;
    switch (c) {
      case '"':
        out += "\\\"";
        // This continues the for loop, not the switch, so the conversion below is skipped for a
        // character already written as an escape.
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      n = 2;  // a whole pair is one character
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) {
      // Room for a backslash, the u, four hex digits and the closing null, seven bytes in all; a
      // char16_t never needs more than four digits.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
      continue;
    }
    // sub takes a begin and an end, not a length, so i to i + n covers one unit or both halves of
    // a pair.
    tool::string s = tool::u8::from_utf16(text.sub(i, i + n));
    out.append(s.chars(), s.length());
    // Steps over the second half of a pair. With n = 2 this adds one and the loop adds the other;
    // with n = 1 it adds nothing.
    i += n - 1;
  }
  return out + "\"";
}

// Copies by length, so the name need not end in a null. The copies also serve as keys of the
// entity maps.
std::string text_of(tool::chars name) { return std::string(name.start, name.length); }

// The end of the input falls to the default and reads "end" like an end tag; the kind number
// printed beside the name tells the two apart.
const char* kind_name(int kind) {
  switch (kind) {
    case scanner::tk_error:
      return "error";
    case scanner::tk_tag_start:
      return "start";
    case scanner::tk_tag_end:
      return "end";
    case scanner::tk_head_end:
      return "head-end";
    case scanner::tk_empty_end:
      return "empty-end";
    case scanner::tk_attribute:
      return "attribute";
    case scanner::tk_text:
      return "text";
    case scanner::tk_comment:
      return "comment";
    case scanner::tk_cdata:
      return "cdata";
    case scanner::tk_pi:
      return "pi";
    case scanner::tk_doctype:
      return "doctype";
    case scanner::tk_entity:
      return "entity";
    default:
      return "end";
  }
}

// The selection markers the reader would take with this token.
std::string markers(scanner& s, int kind) {
  // Reading the markers also clears them in the scanner, so call this once per token, before the
  // next one is read. Text carries offsets into itself, while tags only carry a flag that a marker
  // is waiting.
  std::string out;
  if (kind == scanner::tk_text) {
    if (s.start_marker_offset != scanner::no_offset)
      out += " [start@" + std::to_string(s.start_marker_offset) + "]";
    if (s.end_marker_offset != scanner::no_offset)
      out += " [end@" + std::to_string(s.end_marker_offset) + "]";
    // Without this reset the same marker would be reported again with the next text token.
    s.start_marker_offset = s.end_marker_offset = scanner::no_offset;
  } else if (kind == scanner::tk_tag_start || kind == scanner::tk_tag_end) {
    if (s.start_marker_pending) out += " [start]";
    if (s.end_marker_pending) out += " [end]";
    s.start_marker_pending = s.end_marker_pending = false;
  }
  return out;
}

// The line number is the stream's position at the time of the call, so a token has to be printed
// before the scanner moves on. An empty detail takes the shorter format, which leaves no padding
// at the line's end.
void print(const html::istream& in, int kind, const std::string& detail) {
  if (detail.empty())
    std::printf("%5d %3d %s\n", in.line(), kind, kind_name(kind));
  else
    std::printf("%5d %3d %-9s %s\n", in.line(), kind, kind_name(kind), detail.c_str());
}

int dump_tokens(const std::vector<uint8_t>& data, const char* file, const char* charset) {
  html::build_name_tables(true);
  html::istream in(tool::bytes(data.data(), data.size()), tool::string(file));
  // Set before the first token is read, so that the whole input is decoded with the named
  // character set.
  if (charset) in.set_code_page(charset);

  // The map owns copies of names and values, since a reference may come long after its definition.
  // Defining a name twice keeps the later value.
  std::map<std::string, std::u16string> entities;
  // Carries the text of a definition from the definer callback to the tk_entity case below, which
  // prints it.
  std::string defined;
  auto definer = [&](tool::chars name, tool::wchars value) {
    defined = text_of(name) + " = " + quoted(value);
    entities[text_of(name)] = std::u16string(value.start, value.length);
  };
  // For an unknown name nothing is written to the sink, and false tells the scanner that there is
  // no replacement.
  auto resolver = [&](tool::chars name, tool::stream_o<char16_t>& sink) {
    auto it = entities.find(text_of(name));
    if (it == entities.end()) return false;
    sink.write(it->second.data(), it->second.size());
    return true;
  };
  // Both callbacks refer to the locals above, so those must be declared before the scanner and
  // outlive it.
  scanner s(in, resolver, definer);

  // Holds the name of the last start tag until its head ends. Attribute tokens come in between,
  // and the raw-text check needs the name after them.
  std::string tag;
  for (;;) {
    int kind = s.next_token();
    // The end token is not printed here but after the loop, so that the exit from inside raw text
    // finishes with the same line.
    if (kind == scanner::tk_end) break;
    std::string detail;
    switch (kind) {
      case scanner::tk_tag_start:
        tag = text_of(s.tag_name());
        detail = tag;
        break;
      case scanner::tk_tag_end:
        detail = text_of(s.tag_name());
        break;
      case scanner::tk_attribute:
        detail = text_of(s.attribute_name()) + " = " + quoted(s.token_text());
        break;
      case scanner::tk_text:
      case scanner::tk_comment:
      case scanner::tk_cdata:
      case scanner::tk_pi:
      case scanner::tk_doctype:
        detail = quoted(s.token_text());
        break;
      case scanner::tk_entity:
        detail = defined;
        break;
      default:
        break;
    }
    print(in, kind, detail + markers(s, kind));
    // The check waits for the end of the head, so attributes are listed before the content. For
    // <script src=a> the lines are start, attribute, head-end and then one cdata token with
    // everything up to </script>. A tag closed as empty gives another kind and starts no raw text.
    if (kind == scanner::tk_head_end && html::tag::content_kind(html::tag::symbol_of_chars(tool::chars(
                                            tag.data(), tag.size()))) == html::tag::KIND_RAW_TEXT) {
      // The closing mark is built from the name of the open tag: style gives </style>.
      tool::ustring end =
          tool::ustring(u"</") + tool::u8::to_ustring(tool::chars(tag.data(), tag.size())) + u">";
      // This stands outside the switch, so it leaves the token loop and goes on to the final end
      // line.
      if (s.read_raw_text(end()) != scanner::tk_cdata) break;  // the input ended inside it
      print(in, scanner::tk_cdata, quoted(s.token_text()));
    }
  }
  print(in, scanner::tk_end, "");
  return 0;
}

// The document side of a parse: entity definitions answer later references.
class dump_host : public html::markup::document_host {
 public:
  explicit dump_host(const char* url) : url_(url) {}
  tool::string document_url() override { return url_; }
  // Fills out only when the name is known; otherwise it is left as it came and false is returned.
  bool resolve_entity(tool::chars name, tool::ustring& out) override {
    auto it = entities_.find(text_of(name));
    if (it == entities_.end()) return false;
    out = tool::ustring(tool::wchars(it->second.data(), it->second.size()));
    return true;
  }
  void define_entity(tool::chars name, tool::wchars value) override {
    // Copies the value into the map, so it does not depend on the parser's buffer. A later
    // definition of the same name replaces this one.
    entities_[text_of(name)] = std::u16string(value.start, value.length);
  }
  // Counts up before returning, so the numbers start at 1 and do not repeat within one host.
  uint32_t next_style_unit() override { return ++style_units_; }
  // Does nothing: the tree mode shows the parsed nodes and needs no style sheets applied.
  void style_element(html::element*) override {}

 private:
  tool::string url_;
  std::map<std::string, std::u16string> entities_;
  uint32_t style_units_ = 0;
};

// Writes the message to stdout, the same stream as the dumps. No newline is added after the text.
void print_warning(void*, unsigned, unsigned, const char16_t* text, unsigned length) {
  tool::string s = tool::u8::from_utf16(tool::wchars(text, length));
  std::printf("warning: %s", s.c_str());
}

int dump_tree(const std::vector<uint8_t>& data, const char* file, const char* charset) {
  html::build_name_tables(true);
  html::istream in(tool::bytes(data.data(), data.size()), tool::string(file));
  if (charset) in.set_code_page(charset);
  // the root of a document that has no markup root of its own writes its content only
  tool::handle<html::element> doc(new html::element(html::TAG_HTML));
  doc->flags |= html::element_flags::SYNTHETIC;
  dump_host host(file);
  // Messages are redirected for the parse alone, and the default output is put back right after
  // it. The tree is printed later, so the warnings stand before it.
  tool::set_debug_output(&print_warning, nullptr);
  html::parse_result result = html::parse_html(nullptr, in, doc, &host);
  tool::set_debug_output(&tool::default_debug_output, nullptr);
  // With a root in the markup, the tree hangs on doc and is dumped as one. Otherwise the parsed
  // nodes are in the result's list and are dumped one after another.
  if (result.has_root) {
    std::fputs(html::dump_tree(doc, true).c_str(), stdout);
  } else {
    for (const tool::handle<html::node>& n : result.nodes)
      std::fputs(html::dump_tree(n, true).c_str(), stdout);
  }
  return 0;
}

int dump_sheet(const std::vector<uint8_t>& data, const char* file) {
  html::build_name_tables(true);
  tool::handle<html::document> doc(new html::document(tool::chars(file), html::TAG_HTML));
  tool::handle<html::doc_style_bag> bag(new html::doc_style_bag());
  // The bag must be attached before parsing, since the parser is given only the document. The
  // local handle keeps the bag at hand for the dump at the end.
  doc->style_store = bag.ptr();
  // Has to be in place before the parse, because imports are loaded while the sheet is read.
  html::set_host_load_callback(&styled_document::load_file);
  // The bytes are always taken as UTF-8; the --charset option does not reach this mode.
  tool::ustring text =
      tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(data.data()), data.size()));
  tool::set_debug_output(&print_warning, nullptr);
  {
    // The inner block ends the parser's life while print_warning is still installed, so anything
    // it reports on its way out is shown too.
    html::css_parser parser(tool::string("1"), text(), doc, tool::string(file), 1);
    parser.parse_style_sheet(tool::wchars(), false, nullptr);
  }
  tool::set_debug_output(&tool::default_debug_output, nullptr);
  std::fputs(html::dump_style_bag(*bag).c_str(), stdout);
  return 0;
}

// Appends an element, its properties and then its child elements to out. Names are indented by two
// spaces a level and properties by two more: at depth 1 the name starts after two spaces and its
// properties after four.
void dump_computed(html::element* e, int depth, std::string& out) {
  out.append(size_t(depth) * 2, ' ');
  out += e->tag_name().c_str();
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) out += std::string("#") + tool::ustring_to_utf8(id()).c_str();
  out += '\n';
  // An element without a style record still gets its name line, and its children are still
  // visited.
  if (html::style* s = html::as_style_record(e->computed_style)) {
    for (int p = 0; p < html::css_property::PROP_TOTAL; ++p) {
      tool::value v = html::get_style_property(*s, p);
      // Properties without a value are left out, so the list shows only what the computed style
      // holds.
      if (v.is_undefined()) continue;
      out.append(size_t(depth) * 2 + 2, ' ');
      out += html::css_property::name(p).c_str();
      out += ": ";
      out += tool::to_string(v).c_str();
      out += '\n';
    }
  }
  for (const tool::handle<html::node>& n : e->children)
    if (html::element* child = html::as_element(n)) dump_computed(child, depth + 1, out);
}

int dump_styles(const std::vector<uint8_t>& data, const char* file) {
  tool::handle<html::document> doc = styled_document::load(data, file);
  std::string out;
  // Starts from the document's children, so the document itself gets no line and the top elements
  // stand at depth 0.
  for (const tool::handle<html::node>& n : doc->children)
    if (html::element* e = html::as_element(n)) dump_computed(e, 0, out);
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Where an element's box origin sits in the document.
gool::point document_origin(html::element* e) {
  // Added up in 64 bits so that partial sums do not overflow; only the result is narrowed.
  int64_t x = 0, y = 0;
  // Positions are relative to the layout parent, which is why the walk does not follow the DOM
  // parent. The step limit ends it even if the chain were to loop.
  for (int depth = 0; e && depth < 4096; e = e->layout_parent_ptr(), ++depth)
    x += e->layout->x, y += e->layout->y;
  return {int32_t(x), int32_t(y)};
}

// Element boxes outlined and the glyph runs of text flows drawn, to check layout by eye.
void draw_layout(d2d::application& app, ID2D1RenderTarget* target, html::element* e, int depth = 0) {
  // An element that still has the default layout has no box of its own, and it is skipped together
  // with everything below it.
  if (!e || depth > 256 || e->layout == html::layout_data::default_instance()) return;
  gool::point o = document_origin(e);
  const html::layout_data& d = *e->layout;
  D2D1_COLOR_F grey{0.6f, 0.7f, 0.9f, 1};
  sys::com_ptr<ID2D1SolidColorBrush> brush;
  if (SUCCEEDED(target->CreateSolidColorBrush(&grey, nullptr, brush.put())) && brush) {
    // The half-pixel inset puts a stroke of width 1 on whole pixels. A box at x = 10 with width
    // 100 gets edges at 10.5 and 109.5, which colour the columns 10 and 109, both inside the box.
    D2D1_RECT_F r{float(o.x) + 0.5f, float(o.y) + 0.5f, float(o.x + d.width) - 0.5f,
                  float(o.y + d.height) - 0.5f};
    target->DrawRectangle(&r, brush.get(), 1, nullptr);
  }
  if (auto* f = tool::type_cast<html::tflow::text_flow>(e->layout.ptr())) {
    // Gathers the flow's glyph arrays in the form that draw_glyph_run takes; each run below then
    // picks its part by first glyph and count.
    d2d::shaped_text st;
    st.glyphs = f->glyph_ids;
    st.advances = f->line_advances;
    st.offsets.size(f->glyph_ids.length());
    // The offsets lie flat as pairs, so glyph 3 has its two values at 6 and 7. The second
    // condition stops the loop when the flow holds fewer pairs than glyphs.
    for (int g = 0; g < st.offsets.length() && 2 * g + 1 < f->glyph_offsets.length(); ++g)
      st.offsets[g] = {f->glyph_offsets[2 * g], f->glyph_offsets[2 * g + 1]};
    for (const auto& gr : f->glyph_runs) {
      // Runs that stand for an inline element hold no text to draw.
      if (gr.inline_element(nullptr)) continue;
      d2d::text_run r;
      r.first_glyph = uint32_t(gr.first_glyph);
      r.glyph_count = uint32_t(gr.glyph_count);
      r.font = gr.font;
      r.analysis = uint32_t(gr.bidi_level) << d2d::analysis_bidi_shift;
      const html::tflow::text_line& l = f->line(gr.line);
      // Glyphs are placed by their baseline, not their top. With the box at y = 20, the line's top
      // at 18 and its baseline at 14, the run is drawn at y = 52.
      app.draw_glyph_run(target, st, r, D2D1_POINT_2F{float(o.x) + gr.x, float(o.y + l.top + l.baseline)},
                         0xFF202020, false);
    }
  }
  e->for_each_layout_child([&](html::element* c) {
    draw_layout(app, target, c, depth + 1);
    return false;
  });
}

int dump_layout(const std::vector<uint8_t>& data, const char* file, int32_t width, int32_t height,
                const char* png = nullptr) {
  // Static because its address is installed for the whole process; a plain local would leave a
  // dangling pointer once this function returns.
  static d2d::application fonts;
  // Text layout must be installed before the document is loaded and laid out.
  d2d::install_text_layout(fonts);
  gool::install_application(&fonts);  // images' natural sizes in every format
  tool::handle<html::document> doc = styled_document::load(data, file);
  html::element* root = doc;
  layout_fixture::layout_root(root, width, height);
  std::fputs(layout_fixture::dump_boxes(root).c_str(), stdout);
  // The text dump is already printed by now, so a failure with the picture changes the exit code
  // but loses no output.
  if (png) {
    sys::com_ptr<ID2D1RenderTarget> target;
    // A viewport with a zero side is accepted for the text dump, but no picture can be made of it.
    if (width == 0 || height == 0 ||
        FAILED(sys::d2d::create_memory_render_target(UINT(width), UINT(height), target.put())))
      return 1;
    target->BeginDraw();
    D2D1_COLOR_F white{1, 1, 1, 1};
    target->Clear(&white);
    draw_layout(fonts, target.get(), root);
    // Errors of the drawing calls surface in EndDraw. It is checked first, so a failed drawing is
    // never written to the file.
    if (FAILED(target->EndDraw(nullptr, nullptr)) || FAILED(sys::d2d::write_png(target.get(), png))) return 1;
  }
  return 0;
}

// Where a node sits: the tags (with ids) from the top down, a text node as #text and its index.
std::string node_path(html::node* n) {
  std::vector<std::string> parts;
  // Collects from the node upwards. In a tree deeper than the limit, the topmost names are the
  // ones missing.
  for (int depth = 0; n && depth < 256; n = n->parent_ptr(), ++depth) {
    std::string part;
    if (html::element* e = html::as_element(n)) {
      tool::string tn = e->tag_name();
      part.assign(tn.chars(), tn.length());
      tool::ustring id = e->attributes.find(html::ATTR_ID);
      if (!id.is_empty()) {
        tool::string s = tool::u8::from_utf16(id());
        part += "#" + std::string(s.chars(), s.length());
      }
    } else {
      part = (n->is_text() ? "#text[" : "#node[") + std::to_string(n->index) + "]";
    }
    parts.push_back(part);
  }
  std::string out;
  // Turns the order round. The parts #text[0], p, body become body > p > #text[0]; index 0 is the
  // node itself, so no separator follows it.
  for (size_t i = parts.size(); i-- > 0;) out += parts[i] + (i ? " > " : "");
  return out;
}

int dump_caret(const std::vector<uint8_t>& data, const char* file, int32_t width, int32_t height, int32_t x,
               int32_t y) {
  static d2d::application fonts;
  d2d::install_text_layout(fonts);
  html::install_paint();
  tool::handle<html::document> doc = styled_document::load(data, file);
  html::element* root = doc;
  layout_fixture::layout_root(root, width, height);
  std::printf("point %d,%d\n", x, y);
  html::bookmark pos = root->position_at_point(nullptr, gool::point(x, y));
  // A point that maps to no position is a valid answer, not an error, so the exit code stays 0.
  if (!pos.valid()) {
    std::printf("position none\n");
    return 0;
  }
  // The offset names a character, and the word after it tells on which side of that character the
  // caret stands.
  std::printf("position %s offset %d %s\n", node_path(pos.node).c_str(), pos.index(),
              pos.after ? "after" : "before");
  if (pos.node->is_text()) {
    tool::wchars chars = pos.node->chars();
    int32_t i = pos.index();
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. An
    // index at the end of the text has no character to show.
    if (i >= 0 && size_t(i) < chars.length)
      std::printf("character %s\n", quoted(chars.sub(size_t(i), size_t(i) + 1)).c_str());
  }
  html::caret_metrics m;
  if (!html::caret_metrics_of(nullptr, pos, m)) {
    std::printf("caret none\n");
    return 0;
  }
  // This rectangle is in view coordinates and is asked for separately; the lines below print the
  // metrics as they were filled in.
  gool::rect r = html::caret_rect_in_view(pos, nullptr);
  std::printf("caret (%d,%d) %dx%d\n", r.left, r.top, r.width(), r.height());
  std::printf("metrics x=%d x_end=%d glyph=[%d,%d] line=%d [%d,%d]%s%s\n", m.x, m.x_end, m.glyph_top,
              m.glyph_bottom, m.line, m.line_top, m.line_bottom, m.after ? " after" : "",
              m.is_element_box ? " element-box" : "");
  // The temporary string from node_path lives until the printf call is done, so its c_str may be
  // passed here. Without an element a dash stands in.
  std::printf("box (%d,%d) %dx%d in %s\n", m.box.left, m.box.top, m.box.width(), m.box.height(),
              m.element ? node_path(m.element).c_str() : "-");
  return 0;
}

// Returns 2 so that main can write return usage(); files that cannot be read, and failed pictures,
// give 1.
int usage() {
  std::fprintf(stderr,
               "usage: htmldump --tokens|--tree [--charset NAME] FILE | --sheet FILE\n"
               "       htmldump --computed FILE | --layout WxH [--png OUT] FILE\n"
               "       htmldump --caret WxH X,Y FILE\n");
  return 2;
}

}  // namespace

// Every mode has its own flag, which lets the options come in any order and the check after the
// loop find clashes.
int main(int argc, char** argv) {
  bool tokens = false, tree = false, sheet = false, layout = false, computed = false, caret = false;
  int width = 0, height = 0, x = 0, y = 0;
  const char* charset = nullptr;
  const char* file = nullptr;
  const char* png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tokens") == 0)
      tokens = true;
    else if (std::strcmp(argv[i], "--tree") == 0)
      tree = true;
    else if (std::strcmp(argv[i], "--sheet") == 0)
      sheet = true;
    else if (std::strcmp(argv[i], "--computed") == 0)
      computed = true;
    else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
      // An option that lacks its value does not enter its branch. It falls through to the test for
      // a leading dash and ends in the usage text.
      layout = true;
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 0 || height < 0) return usage();
    } else if (std::strcmp(argv[i], "--caret") == 0 && i + 2 < argc) {
      caret = true;
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 0 || height < 0) return usage();
      // Unlike the size, the point may be negative, so positions outside the page can be tried
      // too.
      if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) return usage();
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
      png = argv[++i];
    else if (std::strcmp(argv[i], "--charset") == 0 && i + 1 < argc)
      charset = argv[++i];
    else if (argv[i][0] == '-' || file)
      return usage();
    else
      file = argv[i];
  }
  // The flags add up as 0 or 1, so no mode or two different ones are refused, while the same mode
  // given twice still counts once.
  if (int(tokens) + int(tree) + int(sheet) + int(layout) + int(computed) + int(caret) != 1 || !file)
    return usage();
  std::error_code ec;
  // A folder can open as a stream on some systems and then read as empty, so it is caught first.
  // With the error code the call does not throw, and a missing path goes on to the message below.
  if (std::filesystem::is_directory(file, ec)) {
    std::fprintf(stderr, "htmldump: %s is a folder, not a file\n", file);
    return 1;
  }
  // Binary mode keeps line ends and all other bytes as they are in the file.
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "htmldump: cannot read %s\n", file);
    return 1;
  }
  // The stream buffer iterators keep white space, which formatted reading would skip. The extra
  // parentheses stop the line from being parsed as a function declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (sheet) return dump_sheet(data, file);
  if (computed) return dump_styles(data, file);
  if (layout) return dump_layout(data, file, width, height, png);
  if (caret) return dump_caret(data, file, width, height, x, y);
  // Just these two modes take the character set; the others ignore it.
  return tree ? dump_tree(data, file, charset) : dump_tokens(data, file, charset);
}
