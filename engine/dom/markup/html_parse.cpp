/*
 * Drives the reader and the builder for whole documents and for insertions. A document parse
 * handles the first events itself, to learn whether the markup brings its own root, then lets the
 * builder run the same reader to the end. An insertion first turns its mode into a parent and a
 * child index, and afterwards picks the element to hand back. In both, the reader reaches the
 * host's entity table through two small callbacks.
 */
#include "dom/markup/html_parse.h"
#include "base/char_table.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"

namespace html {

namespace {

// The document's entity table answers references and takes definitions.
markup::scanner::reference_resolver resolver_of(markup::document_host* host) {
  if (!host) return {};
  // The callback keeps the plain host pointer, so the host must outlive the reader that holds it.
  return [host](tool::chars name, tool::stream_o<char16_t>& sink) {
    tool::ustring value;
    if (!host->resolve_entity(name, value)) return false;
    sink.write(value());
    return true;
  };
}

markup::scanner::entity_definer definer_of(markup::document_host* host) {
  if (!host) return {};
  return [host](tool::chars name, tool::wchars value) { host->define_entity(name, value); };
}

}  // namespace

namespace markup {

bool is_svg(istream& input) {
  bool answer = false;
  {
    scanner s(input);
    for (bool going = true; going;) {
      switch (s.next_token()) {
        case scanner::tk_text:
        case scanner::tk_comment:
        case scanner::tk_pi:
          // Goes on with the loop, whereas a break from the switch ends it. The first start tag or
          // doctype thus decides, and another token, such as an end tag, leaves the answer false.
          continue;
        case scanner::tk_tag_start:
          answer = tag::symbol_of_chars(s.tag_name()) == TAG_SVG;
          break;
        case scanner::tk_doctype:
          answer = tool::ustring(s.token_text()).like(tool::wchars(u"*svg *"));
          break;
        default:
          break;
      }
      going = false;
    }
  }
  input.rewind();
  return answer;
}

}  // namespace markup

parse_result parse_html(view* v, istream& input, element* document, markup::document_host* host,
                        bookmark* selection_start, bookmark* selection_end) {
  parse_result result;
  markup::reader events(input, resolver_of(host), definer_of(host));
  markup::builder build(document, host, events, v);
  // The prologue: up to the first event that tells whether the markup has its own root.
  int kind;
  // While this holds, end tags, comments and blank text are dropped; the first real content or
  // root tag ends it.
  bool prologue = true;
  while (prologue && events.next_event(kind)) {
    switch (kind) {
      case markup::EVENT_END:
      case markup::EVENT_COMMENT:
        break;
      case markup::EVENT_TEXT:
        // Leaves before the offsets are taken, so they stay pending in the reader for a later
        // event.
        if (tool::trim(events.text).length == 0) break;
        build.add_text(events.text, events.take_start_offset(), events.take_end_offset());
        prologue = false;
        break;
      case markup::EVENT_START: {
        bool sm = events.take_start_marker(), em = events.take_end_marker();
        if (events.tag == TAG_HTML || (events.tag == TAG_SVG && document->is_svg_root())) {
          // The existing document element takes over the attributes of the root tag; no second
          // root is opened inside it.
          document->attributes = events.attributes;
          // The root may have been styled before its own attributes arrived (its inline style).
          document->reset_styles(v);
          document->flags &= ~element_flags::SYNTHETIC;
          result.has_root = true;
          if (events.tag == TAG_SVG) input.set_code_page(tool::chars("utf-8"));
          prologue = false;
        } else if (events.tag == TAG_INCLUDE) {
          // The prologue stays open after an include, so a root tag that follows is still
          // recognised.
          build.open_element(events.tag, events.attributes, events.self_closing, sm, em);
        } else {
          build.tag_line = events.start_tag_line;
          build.open_element(events.tag, events.attributes, events.self_closing, sm, em);
          prologue = false;
        }
        break;
      }
    }
  }
  // Continues with the event after the last one handled above, so nothing is read twice.
  build.run();
  if (v) v->queue_element_update(document, UPDATE_REMEASURE);
  if (selection_start && selection_end) {
    *selection_start = build.selection_start;
    *selection_end = build.selection_end;
  }
  if (v) v->document_parsed(document);
  if (result.has_root)
    result.nodes.push(tool::handle<node>(document));
  else
    result.nodes = document->children;
  return result;
}

bool insert_html(view* v, istream& input, element* document, markup::document_host* host,
                 tool::handle<element>& el, int mode, int32_t index) {
  if (mode < INSERT_CONTENT || mode > INSERT_AFTER || !el) return false;
  tool::handle<element> target = el;
  // Relies on the order of the mode values: up to append the target itself is the parent, above
  // that its parent is. A target without a parent is therefore refused for replace, before and
  // after.
  tool::handle<element> root = mode <= INSERT_APPEND ? target : tool::handle<element>(target->parent_ptr());
  if (!root) return false;
  int32_t at = UNDEFINED_POS;
  uint32_t change = CONTENT_ADDED;
  switch (mode) {
    case INSERT_CONTENT:
      target->remove_all_children(v);
      change = CONTENT_ADDED | CONTENT_REMOVED;
      break;
    case INSERT_AT_INDEX:
      at = index == UNDEFINED_POS ? 0 : index;
      break;
    case INSERT_APPEND:
      at = target->children.length();
      break;
    case INSERT_REPLACE:
      // The new nodes go in front of the target, which stays in place during the parse. With
      // children x, t, y and t as the target, inserting n gives x, n, t, y, and the detach below
      // leaves x, n, y.
      at = target->index;
      change = CONTENT_ADDED | CONTENT_REMOVED;
      break;
    case INSERT_BEFORE:
      at = target->index;
      break;
    case INSERT_AFTER:
      at = target->index + 1;
      break;
  }
  markup::reader events(input, resolver_of(host), definer_of(host));
  markup::builder build(document, host, events, v);
  // Must come before the run, as it directs the nodes to the chosen parent and position.
  build.set_root(root, at);
  build.run();
  if (v) {
    v->notify_content_changed(root, change);
    v->queue_element_update(root, UPDATE_CHILDREN_CHANGED);
  }
  switch (mode) {
    case INSERT_AT_INDEX:
      el = target->first_element_child();
      break;
    case INSERT_APPEND:
      el = target->last_element_child();
      break;
    case INSERT_REPLACE:
      // The sibling is taken before the detach, while the target still has its place among the
      // children. If the input made no element, this is the earlier neighbour, or null when there
      // is none.
      el = target->previous_element_sibling();
      target->detach(1, v);
      break;
    case INSERT_BEFORE:
      el = target->previous_element_sibling();
      break;
    case INSERT_AFTER:
      el = target->next_element_sibling();
      break;
    // After a content replacement the handle still names the target.
    default:
      break;
  }
  return true;
}

}  // namespace html
