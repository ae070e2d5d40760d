/*
 * Turns markup into a tree of elements, texts and comments. The reader folds scanner tokens into
 * start, end, text and comment events, and the builder's run loop takes them one at a time until
 * the input is exhausted. New nodes go under the current element, which open_element moves down
 * and close_element moves up, with a depth count kept in step. Misnested markup is repaired on the
 * way: missing table parts are made, paragraphs and list items are closed when a new tag requires
 * it, and inline elements closed early wait in a pending list until later content reopens them.
 * META can switch the input's code page, and INCLUDE can push another source onto the input.
 */
#include "dom/markup/builder.h"
#include "base/char_table.h"
#include "base/debug_output.h"
#include "base/eval/compiler.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/data_holders.h"
#include "dom/markup/attributes.h"
#include "dom/markup/istream.h"
#include "dom/origin_key.h"
#include "dom/ports/document_host.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html::markup {

// ---- reader ------------------------------------------------------------------------------------

reader::reader(istream& input, scanner::reference_resolver resolver, scanner::entity_definer definer)
    : tokens_(input, std::move(resolver), std::move(definer)) {}

// Some events come from no token of their own: resume_ remembers, between calls, that the last
// start tag or raw text still owes an event. The tag field is left unchanged for such an end
// event, so it names the element just started. For "<br>" the first call gives a start and the
// next gives an end without reading further.
bool reader::next_event(int& kind) {
  text_continues = false;
  bool after_text = after_text_token_;
  after_text_token_ = false;
  if (exhausted_) return false;
  switch (resume_) {
    case resume::after_self_closing:
    case resume::after_raw_text:
      resume_ = resume::token;
      kind = EVENT_END;
      return true;
    case resume::after_start: {
      resume_ = resume::token;
      int content = tag::content_kind(int(tag));
      if (tag == TAG_BR || content == tag::KIND_EMPTY) {
        kind = EVENT_END;
        return true;
      }
      if (content == tag::KIND_RAW_TEXT) {
        // The end tag is built from the name as the start tag spelled it, not from the symbol,
        // which would be the same for all unrecognized names. The scanner consumes it with the
        // body, which is why the following call has to make the end event itself.
        tool::ustring end_tag = tool::ustring(u"</") + tool::utf8_to_ustring(name_as_written_()) + u">";
        if (tokens_.read_raw_text(end_tag()) != scanner::tk_cdata) {
          exhausted_ = true;  // the body is lost with the input
          return false;
        }
        text = tokens_.token_text();
        resume_ = resume::after_raw_text;
        kind = EVENT_TEXT;
        return true;
      }
      break;
    }
    case resume::token:
      break;
  }
  for (;;) {
    int token = tokens_.next_token();
    switch (token) {
      case scanner::tk_end:
        exhausted_ = true;
        return false;
      case scanner::tk_tag_start: {
        name_as_written_ = tool::string(tokens_.tag_name());
        tag = uint32_t(tag::symbol_of_chars(tokens_.tag_name()));
        if (tag == TAG_UNKNOWN) {
          tool::string url = input().url();
          debug_printf(0, 1, "unrecognized tag <%s> at (%s(%d))\n", name_as_written_.c_str(), url.c_str(),
                       int(input().line()));
        }
        int end = read_attributes(tokens_, attributes, &values_);
        if (end == scanner::tk_end) {
          exhausted_ = true;
          return false;
        }
        self_closing = end == scanner::tk_empty_end;
        if (self_closing) {
          resume_ = resume::after_self_closing;
        } else {
          start_tag_line = input().line();
          resume_ = resume::after_start;
        }
        kind = EVENT_START;
        return true;
      }
      case scanner::tk_tag_end:
        tag = uint32_t(tag::symbol_of_chars(tokens_.tag_name()));
        kind = EVENT_END;
        return true;
      case scanner::tk_text:
        text = tokens_.token_text();
        kind = EVENT_TEXT;
        // True only when the previous event was a text token too and nothing was skipped in
        // between; add_text then may extend the node it made last.
        text_continues = after_text;
        after_text_token_ = true;
        return true;
      case scanner::tk_comment:
        text = tokens_.token_text();
        kind = EVENT_COMMENT;
        return true;
      default:
        // A skipped token separates the texts around it, so the next one must start a node of its
        // own.
        after_text = false;
        continue;  // errors, stray CDATA, processing instructions, declarations
    }
  }
}

// ---- builder -----------------------------------------------------------------------------------

namespace {

int display_of(const element* e) { return e ? tag::type(int(e->tag)) : 0; }

// Cells are left out on purpose: text inside a TD stays there, while text directly inside one of
// these parts is moved in front of the table by add_text.
bool is_table_part(uint32_t t) {
  return t == TAG_TABLE || t == TAG_TBODY || t == TAG_THEAD || t == TAG_TFOOT || t == TAG_TR;
}

// White space other than the no-break space.
bool only_space(tool::wchars s) {
  for (char16_t c : s)
    if (c == 0xA0 || !tool::char_table::is_space(c)) return false;
  return true;
}

tool::wchars trim_right(tool::wchars s) {
  while (s.length && tool::char_table::is_space(s[s.length - 1])) --s.length;
  return s;
}

}  // namespace

builder::builder(element* document, document_host* host, reader& events, view* v)
    : document_(document), root_(document), current_(document), host_(host), events_(events), view_(v) {}

// With a defined index, nodes added directly to the root through append_node go in at that index,
// which advances each time: starting at 3, three nodes land at 3, 4 and 5 in source order. With
// UNDEFINED_POS they are appended. Depth is counted from this root, not from the top of the
// document.
void builder::set_root(element* root, int32_t insertion_index) {
  root_ = root;
  current_ = root;
  insertion_index_ = insertion_index;
  depth_ = 0;
}

void builder::warn_not_allowed(uint32_t t) {
  int id = int(t);
  tool::string name = tag::name(id);
  tool::string url = events_.input().url();
  debug_printf(0, 1, "<%s> element is not allowed at (%s(%d))\n", name.c_str(), url.c_str(),
               int(events_.input().line()));
}

void builder::append_node(node* n) {
  if (current_ == root_ && insertion_index_ != UNDEFINED_POS)
    root_->insert_child(insertion_index_++, n, nullptr);
  else
    current_->append_child(n, nullptr);
}

void builder::enter(element* el, bool placed) {
  // Past the depth limit a new element goes next to the deepest one instead of into it.
  if (depth_ >= max_depth && current_ != root_) {
    // Stepping up first keeps the depth at the limit: it drops by one here and rises by one below,
    // and the new element becomes a sibling of the deepest one.
    current_ = current_->parent_ptr();
    --depth_;
  }
  if (placed && current_ == root_ && insertion_index_ != UNDEFINED_POS)
    root_->insert_child(insertion_index_++, el, nullptr);
  else
    current_->append_child(el, nullptr);
  current_ = el;
  ++depth_;
}

void builder::reopen_pending() {
  while (pending_.length()) {
    tool::handle<element> p = pending_.pop();
    enter(p->clone(false, true), false);
  }
}

void builder::open_element(uint32_t t, const attribute_list& attributes, bool self_closing, bool start_marker,
                           bool end_marker) {
  if (t == TAG_INCLUDE) {
    include(attributes, self_closing);
    return;
  }
  int f = tag::type(int(t));
  if (pending_.length() && (f == tag::DISPLAY_INLINE_BLOCK || f == tag::DISPLAY_INLINE)) {
    reopen_pending();
  } else {
    auto implied = [this](uint32_t tag_id, bool synthetic) {
      tool::handle<element> e(new element(tag_id));
      enter(e, false);
      // after linking, which resets the state word of an element new to the tree
      if (synthetic) e->state |= state_bits::SYNTHETIC;
    };
    // Makes the table parts the markup left out, judging by the current element only. A cell
    // straight inside a TABLE gets just a TR; a cell inside a DIV gets a TABLE and then a TR; a
    // row straight inside a TABLE gets a TBODY marked synthetic. An open row or cell is closed
    // first when its own kind follows, and g is then read again because current_ has moved.
    int g = display_of(current_);
    if (f == tag::DISPLAY_ROW_GROUP) {
      if (g != tag::DISPLAY_TABLE) implied(TAG_TABLE, false);
    } else if (f == tag::DISPLAY_ROW) {
      if (g == tag::DISPLAY_ROW && current_ != root_) {
        close_element(current_->tag, events_.take_start_marker(), events_.take_end_marker());
        g = display_of(current_);
      }
      if (g != tag::DISPLAY_ROW_GROUP) implied(TAG_TBODY, true);
    } else if (f == tag::DISPLAY_CELL) {
      if (g == tag::DISPLAY_CELL && current_ != root_) {
        close_element(current_->tag, events_.take_start_marker(), events_.take_end_marker());
        g = display_of(current_);
      }
      if (g != tag::DISPLAY_ROW) {
        if (g != tag::DISPLAY_TABLE && g != tag::DISPLAY_ROW_GROUP) implied(TAG_TABLE, false);
        implied(TAG_TR, false);
      }
    }
  }
  tool::handle<element> el(new element(t));
  el->attributes = attributes;
  // A META that declares the encoding has done its work on the input and leaves no element in the
  // tree.
  if (t == TAG_META && !meta_check(el)) return;
  // Elements going directly to the insertion index skip the nesting rules of place, since the root
  // itself is never closed by them.
  if (current_ != root_ || insertion_index_ == UNDEFINED_POS) {
    if (!place(t)) return;
    enter(el, false);
  } else {
    enter(el, true);
  }
  if (start_marker) selection_start = el->start_position();
  if (end_marker) selection_end = el->start_position();
}

// Inline and unrendered ancestors are passed over, and the first other one decides. In
// "<p><b>x<div>" the walk passes B, finds P and closes it, which leaves B pending; in
// "<p><td>x<div>" style nesting the cell is met first and any P further out stays open.
void builder::paragraph_rule(element* from, uint32_t t) {
  for (element* e = from; e && e != root_; e = e->parent_ptr()) {
    int d = display_of(e);
    if (d == tag::DISPLAY_INLINE || d == tag::DISPLAY_NOT_RENDERED || d == tag::DISPLAY_NOT_GIVEN) continue;
    if (e->tag == TAG_P) {
      warn_not_allowed(t);
      close_element(TAG_P, events_.take_start_marker(), events_.take_end_marker());
    }
    return;
  }
}

bool builder::place(uint32_t t) {
  // What stops the walk (the tag is allowed there) and what it closes on the way.
  auto walk = [this, t](std::initializer_list<uint32_t> stop, std::initializer_list<uint32_t> twin) -> int {
    // The stop tags are checked before the twins at each level, so only a twin in the same
    // container is closed. In "<ul><li>a<li>b" the second LI closes the first, but an LI inside a
    // nested UL stops at that UL and leaves the outer item open.
    for (element* e = current_; e && e != root_; e = e->parent_ptr()) {
      for (uint32_t s : stop)
        if (e->tag == s) return 0;
      for (uint32_t s : twin)
        if (e->tag == s) {
          warn_not_allowed(t);
          close_element(e->tag, events_.take_start_marker(), events_.take_end_marker());
          return 1;
        }
    }
    return 0;
  };
  // Walking may move current_ up, while the paragraph rule has to start where the tag was met. The
  // handle holds that element through the closing.
  tool::handle<element> started_at = current_;
  switch (t) {
    case TAG_BODY:
      return walk({TAG_HTML}, {TAG_BODY}) == 0;
    case TAG_HEAD:
      return walk({TAG_HTML}, {TAG_HEAD}) == 0;
    case TAG_TBODY:
    case TAG_THEAD:
    case TAG_TFOOT:
      return walk({TAG_TABLE}, {TAG_THEAD, TAG_TBODY, TAG_TFOOT}) == 0;
    case TAG_LI:
      walk({TAG_UL, TAG_OL, TAG_MENU, TAG_DIR}, {TAG_LI});
      paragraph_rule(started_at, t);
      return true;
    case TAG_DD:
    case TAG_DT:
      walk({TAG_DL}, {TAG_DD, TAG_DT});
      paragraph_rule(started_at, t);
      return true;
    case TAG_TD:
    case TAG_TH:
      walk({TAG_TR}, {TAG_TD, TAG_TH});
      return true;
    case TAG_TR:
      walk({TAG_TABLE, TAG_TBODY, TAG_THEAD, TAG_TFOOT}, {TAG_TR});
      return true;
    default:
      break;
  }
  int d = tag::type(int(t));
  if (t == TAG_P || d == tag::DISPLAY_BLOCK || d == tag::DISPLAY_TABLE) paragraph_rule(started_at, t);
  return true;
}

// A closed element rarely gets more children (misnested markup can reopen it): the block of its
// children is cut to their number, since a whole document of closed elements stays in memory.
void builder::fit_children(element* e) {
  int n = e->children.length();
  if (e->children.capacity() <= n) return;
  tool::array<tool::handle<node>> fit;
  fit.reserve(n);
  for (const tool::handle<node>& c : e->children) fit.push(c);
  e->children = std::move(fit);
}

void builder::close_element(uint32_t t, bool start_marker, bool end_marker) {
  // A self-closing INCLUDE opens no element, yet the reader still makes an end event for it; that
  // event must not reach the walk below.
  if (t == TAG_INCLUDE) return;
  // Markers refer to the place where the end tag was met, so they are taken before current_ moves.
  if (start_marker) selection_start = current_->end_position();
  if (end_marker) selection_end = current_->end_position();
  int steps = 0;
  for (element* e = current_; e && e != root_; e = e->parent_ptr(), ++steps) {
    if (e->tag == t) {
      tool::handle<element> closed(e);
      for (element* c = current_; c != e; c = c->parent_ptr()) fit_children(c);
      fit_children(e);
      current_ = e->parent_ptr();
      depth_ -= steps + 1;
      end_of_element(closed);
      return;
    }
    // an inline element closed early comes back for what follows
    if (display_of(e) == tag::DISPLAY_INLINE && pending_.length() < max_pending)
      pending_.push(tool::handle<element>(e));
  }
  // The end tag may belong to an element that was already closed early. In "<p><b>x</p></b>y" the
  // first end tag makes B pending and the second removes it here, so y is not put in a new B. The
  // latest entry with the tag goes first.
  for (int i = pending_.length(); i-- > 0;)
    if (pending_[i]->tag == t) {
      pending_.remove(i);
      return;
    }
}

void builder::end_of_element(element* el) {
  if (!view_) return;
  switch (el->tag) {
    case TAG_STYLE: {
      // The id and line number are attached before the host gets the element, so they are already
      // there when it handles the style. The unit is 0 without a host.
      uint32_t unit = host_ ? host_->next_style_unit() : 0;
      add_sequential_id(*el, style_origin_key(unit));
      add_line_number(*el, tag_line);
      if (host_) host_->style_element(el);
      break;
    }
    case TAG_LINK: {
      if (!(el->attributes.find(ATTR_REL)() == tool::wchars(u"stylesheet"))) break;
      uint32_t unit = host_ ? host_->next_style_unit() : 0;
      add_sequential_id(*el, style_origin_key(unit));
      add_line_number(*el, tag_line);
      if (host_) host_->style_element(el);
      break;
    }
    case TAG_SCRIPT:
      add_line_number(*el, tag_line);
      break;
    default:
      break;
  }
}

void builder::add_text(tool::wchars s, int32_t a, int32_t b) {
  // White space alone does not bring pending inline elements back, so line breaks between blocks
  // make no empty clones.
  if (pending_.length() && trim_right(s).length) reopen_pending();
  // Each line or chunk in a TEXT element of its own.
  auto add_in_text_element = [this](tool::wchars chunk) {
    tool::handle<element> box(new element(TAG_TEXT));
    box->append_child(tool::handle<node>(new text(texts_.get(chunk))), nullptr);
    append_node(box);
  };
  if (current_->tag == TAG_PLAINTEXT) {
    for (bool first = true; s.length; first = false) {
      tool::wchars line = tool::next_line(s);
      // A blank first line, such as the one left by a line break right after the tag, is dropped;
      // later blank lines are kept.
      if (!first || !only_space(line)) add_in_text_element(line);
    }
    return;
  }
  if (s.length > 0x7FFF - 1) {
    while (s.length) add_in_text_element(tool::next_chunk(s));
    return;
  }
  // A text token straight after another one (markup such as "a < b" or a run of "<" is read in
  // pieces) joins the text node the previous one made, when that is still the current element's
  // last child: a node per piece costs far more than its characters. Texts carrying a selection
  // marker stay nodes of their own, as do those the length limit would cut.
  node* previous = events_.text_continues ? last_text_ : nullptr;
  // Set again only when this text is joined or simply appended, so a text placed at the insertion
  // index or in front of a table is never extended by the next one.
  last_text_ = nullptr;
  bool plain_append = !(current_ == root_ && insertion_index_ != UNDEFINED_POS) &&
                      !(is_table_part(current_->tag) && !only_space(s));
  if (previous && plain_append && a == scanner::no_offset && b == scanner::no_offset &&
      current_->last_child() == previous && previous != selection_start.node.ptr() &&
      previous != selection_end.node.ptr()) {
    auto* joined = static_cast<text*>(previous);
    if (joined->char_marks.length() == 0 && joined->characters.length() + s.length <= 0x7FFF - 1) {
      joined->characters += s;
      last_text_ = joined;
      return;
    }
  }
  tool::handle<text> t(new text(texts_.get(s)));
  if (current_ == root_ && insertion_index_ != UNDEFINED_POS) {
    root_->insert_child(insertion_index_++, t, nullptr);
  } else if (is_table_part(current_->tag) && !only_space(s)) {
    // Climbs to the outermost table part of the unbroken chain and inserts at its index, that is,
    // just before it. In "<div><table><tr>x" the climb passes TR, TBODY and TABLE, and x lands in
    // the DIV ahead of the TABLE. If the chain has no parent above it, the text stays in the
    // current element.
    element* through = current_;
    element* outside = through->parent_ptr();
    while (outside && is_table_part(outside->tag)) {
      through = outside;
      outside = outside->parent_ptr();
    }
    if (outside)
      outside->insert_child(through->index, t, nullptr);
    else
      current_->append_child(t, nullptr);
  } else {
    current_->append_child(t, nullptr);
  }
  if (plain_append) last_text_ = t.ptr();
  int32_t length = int32_t(s.length);
  // Keeps the position on an existing character, with a separate flag for offsets at or past the
  // end. For 5 characters, offset 2 gives position 2 and false, and offset 5 gives position 4 and
  // true; an empty text gives 0 and false.
  auto clamp = [length](int32_t offset) {
    if (length < 2) return 0;
    int32_t c = offset < length - 1 ? offset : length - 1;
    return c < 0 ? 0 : c;
  };
  if (a != scanner::no_offset) selection_start = bookmark(t, clamp(a), a >= length && length > 0);
  if (b != scanner::no_offset) selection_end = bookmark(t, clamp(b), b >= length && length > 0);
}

void builder::add_comment(tool::wchars s) { append_node(tool::handle<node>(new comment(s))); }

void builder::run() {
  int kind;
  while (events_.next_event(kind)) {
    switch (kind) {
      case EVENT_START: {
        // Kept in the builder because end_of_element needs the start tag's line when the end event
        // arrives.
        tag_line = events_.start_tag_line;
        bool sm = events_.take_start_marker(), em = events_.take_end_marker();
        open_element(events_.tag, events_.attributes, events_.self_closing, sm, em);
        break;
      }
      case EVENT_END: {
        bool sm = events_.take_start_marker(), em = events_.take_end_marker();
        close_element(events_.tag, sm, em);
        break;
      }
      case EVENT_TEXT: {
        int32_t a = events_.take_start_offset(), b = events_.take_end_offset();
        add_text(events_.text, a, b);
        break;
      }
      case EVENT_COMMENT:
        add_comment(events_.text);
        break;
    }
  }
}

// ---- META and INCLUDE --------------------------------------------------------------------------

bool builder::meta_check(element* meta) {
  static const uint32_t http_equiv = intern_symbol_locked("http-equiv");
  static const uint32_t content = intern_symbol_locked("content");
  static const uint32_t charset = intern_symbol_locked("charset");
  tool::ustring value;
  if (meta->attributes.get(http_equiv, value) && tool::eq_ci(value(), tool::wchars(u"content-type"))) {
    tool::ustring type = meta->attributes.find(content);
    type.to_lower();
    tool::wchars t = type();
    tool::wchars key(u"charset=");
    // Stays "system" when the content names no charset. The content was lowered above, so
    // "text/html; Charset=UTF-8" selects "utf-8"; everything after the equals sign, trimmed, is
    // taken as the name.
    tool::string name("system");
    for (size_t i = 0; i + key.length <= t.length; ++i)
      if (t.sub(i, i + key.length) == key) {
        tool::wchars rest = tool::trim(t.sub(i + key.length));
        if (rest.length) name = tool::ustring_to_utf8(rest);
        break;
      }
    events_.input().set_code_page(name());
    return false;
  }
  if (meta->attributes.get(charset, value)) {
    tool::string name = tool::ustring_to_utf8(value());
    events_.input().set_code_page(name());
    return false;
  }
  return true;
}

// Only a condition that was read completely and evaluated can refuse the include; an empty,
// malformed or partly read one, or one the view cannot evaluate, lets it through. It uses view_
// unchecked, so the caller tests that first.
bool builder::include_media_holds(tool::wchars media, const tool::string& source_url, int32_t line) {
  if (media.empty()) return true;
  tool::handle<tool::eval::conduit> condition(new tool::eval::conduit());
  try {
    tool::eval::eval_compiler compiler(condition, source_url(), line);
    if (!tool::eval::compile_list(compiler, media).empty()) return true;  // left unread: no condition
  } catch (const tool::eval::parse_error&) {
    return true;
  }
  if (!view_->eval_media_for(document_, condition)) return true;
  return condition->result;
}

void builder::include(const attribute_list& attributes, bool self_closing) {
  istream& in = events_.input();
  tool::ustring src = attributes.find(ATTR_SRC);
  tool::string url;
  if (!src.is_empty()) url = tool::combine_url(in.url()(), tool::ustring_to_utf8(src())());
  tool::array<uint8_t> data;
  bool loaded = false;
  if (!url.is_empty() && view_) {
    tool::ustring media = attributes.find(ATTR_MEDIA);
    tool::string source = host_ ? host_->document_url() : in.url();
    bool matches = include_media_holds(media(), source, events_.start_tag_line);
    // An empty resource counts as not loaded, so the fallback content is used for it.
    loaded = matches && view_->load_include(url, data) && data.length() > 0;
  }
  if (loaded) {
    if (!self_closing) {
      // the fallback content is not wanted: skip up to the matching end tag
      int kind, open = 1;
      bool closes_itself = false;  // the end event the reader makes for "<include/>"
      while (open && events_.next_event(kind)) {
        // Other events are dropped, but nested includes are counted so that the right end tag ends
        // the skipping. For fallback content "a<include>b</include>c" open goes from 1 to 2, back
        // to 1, and reaches 0 at the outer end tag.
        if (events_.tag != TAG_INCLUDE) continue;
        if (kind == EVENT_START) {
          if (events_.self_closing)
            closes_itself = true;
          else
            ++open;
        } else if (kind == EVENT_END) {
          if (closes_itself)
            closes_itself = false;
          else
            --open;
        }
      }
    }
    tool::string doc_url = host_ ? host_->document_url() : tool::string();
    // Pushed only after the fallback is skipped; otherwise the loop above would read the included
    // text instead.
    in.push_include(doc_url(), url(), data());
    return;
  }
  if (self_closing) return;
  // Nothing was loaded: the element is entered with its attributes, and the fallback content that
  // follows is built inside it.
  tool::handle<element> el(new element(TAG_INCLUDE));
  el->attributes = attributes;
  enter(el, false);
}

}  // namespace html::markup
