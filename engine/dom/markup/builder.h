// The HTML tree builder. The reader groups the scanner's tokens into four events (start element
// with its attributes, end element, text, comment), taking care of void, raw-text and self-closing
// elements; the builder places each event in the tree: implied table parts, items and paragraphs
// closed by what follows them, inline elements re-opened after an early end tag, stray text moved
// out of tables. Every input gives a tree; oddities are warnings on the debug output.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/attribute_list.h"
#include "dom/markup/scanner.h"
#include "dom/markup/shared_texts.h"
#include "dom/node.h"

namespace html {

class element;
class view;

namespace markup {

class document_host;

enum event_kind : int { EVENT_START = 0, EVENT_END = 1, EVENT_TEXT = 2, EVENT_COMMENT = 3 };

class reader {
 public:
  explicit reader(istream& input, scanner::reference_resolver resolver = {},
                  scanner::entity_definer definer = {});

  // The next event; false once the input is exhausted.
  bool next_event(int& kind);

  istream& input() { return tokens_.input(); }
  scanner& tokens() { return tokens_; }
  // Selection markers met since they were last taken.
  bool take_start_marker() { return take(tokens_.start_marker_pending); }
  bool take_end_marker() { return take(tokens_.end_marker_pending); }
  int32_t take_start_offset() { return take(tokens_.start_marker_offset); }
  int32_t take_end_offset() { return take(tokens_.end_marker_offset); }

  // The current event.
  uint32_t tag = 0;
  attribute_list attributes;
  bool self_closing = false;
  int32_t start_tag_line = 0;  // the line of the last start tag that ended with ">"
  tool::wchars text;
  // The text event follows a text token with nothing read between them (the scanner ends a text
  // at every "<", also one that starts no markup).
  bool text_continues = false;

 private:
  enum class resume { token, after_start, after_raw_text, after_self_closing };

  static bool take(bool& flag) {
    bool was = flag;
    flag = false;
    return was;
  }
  static int32_t take(int32_t& offset) {
    int32_t was = offset;
    offset = scanner::no_offset;
    return was;
  }

  scanner tokens_;
  bool after_text_token_ = false;
  resume resume_ = resume::token;
  bool exhausted_ = false;
  tool::string name_as_written_;
  shared_texts values_;
};

class builder {
 public:
  // Open elements nest at most this deep below the root; deeper ones become siblings.
  static constexpr int max_depth = 512;
  // At most this many inline elements wait to be re-opened.
  static constexpr int max_pending = 8;

  builder(element* document, document_host* host, reader& events, view* v);

  void open_element(uint32_t tag, const attribute_list& attributes, bool self_closing, bool start_marker,
                    bool end_marker);
  void close_element(uint32_t tag, bool start_marker, bool end_marker);
  void add_text(tool::wchars text, int32_t start_offset, int32_t end_offset);
  void add_comment(tool::wchars text);
  // Closes what the tag may not open inside; false when the tag is to be dropped.
  bool place(uint32_t tag);
  // Runs the events of the reader into the tree.
  void run();
  // Where the next nodes go: the root (or, for insertions, a position in it).
  void set_root(element* root, int32_t insertion_index);

  element* document() const { return document_; }
  element* current() const { return current_; }

  int32_t tag_line = 0;
  bookmark selection_start, selection_end;

 private:
  // The text node the last text event made or grew; text straight after it joins it.
  node* last_text_ = nullptr;

 public:
 private:
  void reopen_pending();
  // Appends a new element to the current one (or inserts it at the insertion index) and makes it
  // current.
  void enter(element* el, bool placed);
  void append_node(node* n);
  void end_of_element(element* el);
  static void fit_children(element* e);
  void warn_not_allowed(uint32_t tag);
  void paragraph_rule(element* from, uint32_t tag);
  bool meta_check(element* meta);
  // An INCLUDE is read in place when its "src" loads through the view and its "media" text holds.
  // The media text is compiled as a list of style expressions and evaluated by the view for the
  // document; empty text, text that does not compile, and a condition the view cannot evaluate
  // (no document to evaluate it for) all hold. Without a view nothing is included.
  void include(const attribute_list& attributes, bool self_closing);
  bool include_media_holds(tool::wchars media, const tool::string& source_url, int32_t line);

  tool::handle<element> document_;
  tool::handle<element> root_;
  tool::handle<element> current_;
  tool::array<tool::handle<element>> pending_;
  document_host* host_;
  reader& events_;
  view* view_;
  int32_t insertion_index_ = UNDEFINED_POS;
  int depth_ = 0;
  shared_texts texts_;
};

}  // namespace markup
}  // namespace html
