/*
 * Supplies a document's default answers to behavior and key events. Link clicks go through a fixed
 * series of destinations, and clicks on elements with a command attribute become commands sent
 * with exec_command. Close and unload requests are reissued as new events on the document itself.
 * Scrolling keys become an event_scroll that send_scroll takes down to the target and back up. A
 * false answer means the event was left unhandled here.
 */
#include "view/document_events.h"

#include "base/format.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element_find.h"
#include "dom/tag_table.h"
#include "dom/ports/request.h"
#include "sys/shell/execute.h"
#include "view/commands.h"
#include "view/element_scrolling.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {
namespace {

// A document inside a frame has a parent element, the one holding it; the root has none.
bool is_root_document(element* el) { return el && el->is_document() && !el->parent_element(); }

// A behavior event of the document's own to its controls (and, in the script-aware view, its
// script handlers); the answer is whether it was handled.
bool deliver_to_document(host_view* v, element* doc, event_behavior* e) { return v->offer_behavior_event(doc, e); }

// "file://" URLs become local paths for the desktop's opener; others stay as they are.
tool::ustring system_location(const tool::string& href) {
  tool::string s = href;
  if (tool::chars(s).starts_with(tool::chars("file://"))) s = tool::string(tool::chars(s).prune(7));
  return tool::utf8_to_ustring(s());
}

bool open_with_system(const tool::string& href) {
  // This local must outlive the call, because lpFile points into its buffer.
  tool::ustring file = system_location(href);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpVerb = u"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  // The shell reports success with an hInstApp above 32; lower values are error codes.
  return ShellExecuteExW(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
}

// The first shown frame whose id or name is the target, in this document (and the documents its
// frames hold), then in the documents that hold it. The target is compared as it is.
element* find_frame(host_view* v, element* doc, tool::wchars target) {
  auto named = [v, target](element* e) {
    return (e->tag == TAG_FRAME || e->tag == TAG_IFRAME) &&
           (attribute_is(e, ATTR_ID, target) || attribute_is(e, ATTR_NAME, target)) && e->is_visible(v);
  };
  // Climbs one document per turn: from the holding element to the document that element is in,
  // ending after the root. The nearest match therefore wins over one further out.
  for (element* d = doc; d; d = d->parent_element() ? d->parent_element()->get_document() : nullptr)
    if (element* f = first_element_below(d, named, true)) return f;
  return nullptr;
}

// True means only that the request was issued, not that anything has loaded. The requester is the
// element the content is for; doc is recorded as the initiator.
bool load_into(host_view* v, element* requester, element* doc, const tool::string& href) {
  tool::handle<html::request> rq(new html::request(href, DATA_HTML));
  rq->for_element = requester;
  rq->initiator = doc;
  // A local page answers at once: it still arrives through the queue, as a network answer does.
  v->issue_request(rq.ptr());
  return true;
}

}  // namespace

bool navigate_hyperlink(host_view* v, element* doc, element* link) {
  if (!link || !doc) return false;
  tool::ustring href_text = link->attributes.find(ATTR_HREF);
  if (href_text.is_empty() || href_text == tool::wchars(u"#")) return false;
  tool::string raw = tool::ustring_to_utf8(href_text());
  auto* d = type_cast<html::document>(doc);
  // A bare fragment such as "#top" is kept unresolved, so that the test below still finds no
  // protocol or host and treats it as a place in this document. The empty check above makes
  // reading the first character valid.
  tool::string href = (raw()[0] == '#' || !d) ? raw : d->resolve_url(raw());
  tool::ustring target = link->attributes.find(ATTR_TARGET);
  tool::url u;
  u.parse_url(href());
  if (!u.hash.is_empty() && u.protocol.is_empty() && u.hostname.is_empty() && u.port <= 0) {
    tool::ustring name = tool::utf8_to_ustring(u.hash());
    auto anchored = [&name](element* e) { return attribute_is(e, ATTR_ID, name()) || attribute_is(e, ATTR_NAME, name()); };
    // Comes before the target rules, so a fragment that is found scrolls whatever the target
    // attribute says. One that is not found goes on as an ordinary link.
    if (element* found = first_element_below(doc, anchored)) {
      v->request_scroll(found, 1, 0);
      return true;
    }
  }
  if (target == tool::wchars(u"@system")) return open_with_system(href);
  // Names with a leading underscore, "_blank" for example, are left unhandled and never looked up
  // as frames.
  if (target.length() && target()[0] == u'_') return false;
  if (!target.is_empty())
    if (element* frame = find_frame(v, doc, target())) return load_into(v, frame, doc, href);
  // Also reached when a named frame was not found: the link then replaces the document itself,
  // directly for the root, through a queued request for its holder otherwise.
  if (is_root_document(doc)) return v->load_url_sync(href);
  if (element* holder = doc->parent_element()) return load_into(v, holder, doc, href);
  return false;
}

bool document_behavior_event(host_view* v, element* doc, event_behavior* e) {
  switch (e->code) {
    case CLOSE_REQUEST: {
      if (e->target.ptr() != doc) return false;
      // The handlers see a separate event with the same data, so their PREVENTED bit has to be
      // copied back to e for the sender of the request to see it.
      tool::handle<event_behavior> c(new event_behavior(doc, doc, DOCUMENT_CLOSE, 0));
      c->data = e->data;
      deliver_to_document(v, doc, c.ptr());
      if (c->code & PREVENTED) {
        e->code |= PREVENTED;
        return true;
      }
      return false;
    }
    case BEFORE_UNLOAD: {
      if (e->target.ptr() != doc) return false;
      // A notification only: nothing is copied back to e, and the answer is false whatever the
      // handlers do.
      tool::handle<event_behavior> c(new event_behavior(doc, doc, DOCUMENT_BEFORE_UNLOAD, 0));
      deliver_to_document(v, doc, c.ptr());
      return false;
    }
    case HYPERLINK_CLICK:
      if (!e->source()) return false;
      // A frame holding the document follows the link itself, further up the path.
      if (!is_root_document(doc) && doc->parent_element() && doc->parent_element()->find_behavior(tool::chars("frame")))
        return false;
      return navigate_hyperlink(v, doc, e->target.ptr());
    case BUTTON_CLICK:
    case ELEMENT_CLICK: {
      tool::handle<element> source(e->source());
      if (!source || !e->target) return false;
      tool::ustring name = e->target->attributes.find(ATTR_COMMAND);
      if (name.is_empty()) return false;
      // The roles swap here: the clicked element becomes the command's source, and the click
      // event's source becomes the element that receives the command.
      return exec_command(v, e->target.ptr(), source.ptr(), name, tool::value());
    }
    case SCROLL_TO_VIEW:
      if (!e->target) return false;
      v->request_scroll(e->target.ptr(), 1, 3);
      return true;
    default:
      return false;
  }
}

bool document_key_event(host_view* v, element* doc, event_key* e) {
  // A framed document declines, leaving the key to the root. Tooltips close for every key that
  // passes this test, even one that scrolls nothing.
  if (e->code != 0 || !is_root_document(doc)) return false;
  v->close_tooltips();
  uint32_t command = 0;
  bool vertical = true;
  switch (e->key) {
    case 262:
      command = SCROLL_STEP_FORWARD, vertical = false;
      break;
    case 263:
      command = SCROLL_STEP_BACK, vertical = false;
      break;
    case 264:
      command = SCROLL_STEP_FORWARD;
      break;
    case 265:
      command = SCROLL_STEP_BACK;
      break;
    case 266:
      command = SCROLL_PAGE_BACK;
      break;
    case 267:
      command = SCROLL_PAGE_FORWARD;
      break;
    case 268:
      command = SCROLL_HOME;
      break;
    case 269:
      command = SCROLL_END;
      break;
    default:
      return false;
  }
  tool::handle<element> target(v->focus_element());
  // Without a focus element in this view, the document itself scrolls.
  if (!target || !belongs_to(target, v)) target = doc;
  tool::handle<event_scroll> s(new event_scroll(target.ptr(), command));
  s->vertical = vertical ? 1 : 0;
  s->source_kind = SCROLL_BY_KEYBOARD;
  s->extra = e->key;
  return send_scroll(v, target.ptr(), s.ptr());
}

// Runs two passes: with SINKING set, the view, its attached controls, then the target; with it
// cleared, the target, the controls, then the view. HANDLED only accumulates and stops no stage,
// so a handler may see an event that another has already handled. The handles keep the view and
// the target alive while handlers run.
bool send_scroll(host_view* v, element* el, event_scroll* e) {
  if (!el) return false;
  tool::handle<view> hold(v);
  tool::handle<element> target(el);
  e->code |= SINKING;
  if (v->on_scroll(v, target.ptr(), e)) e->code |= HANDLED;
  for (tool::handle<ctl> c(v->attached_controls()); c;) {
    if ((c->subscription_mask & HANDLE_SCROLL) && c->on_scroll(v, target.ptr(), e)) e->code |= HANDLED;
    // The next control gets its own handle before c is reassigned, since that assignment may
    // release the last reference to the current one.
    tool::handle<ctl> next = c->next;
    c = next;
  }
  if (handle_scroll_event(v, target.ptr(), e)) e->code |= HANDLED;
  e->code &= ~uint32_t(SINKING);
  if (handle_scroll_event(v, target.ptr(), e)) e->code |= HANDLED;
  for (tool::handle<ctl> c(v->attached_controls()); c;) {
    if ((c->subscription_mask & HANDLE_SCROLL) && c->on_scroll(v, target.ptr(), e)) e->code |= HANDLED;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  if (v->on_scroll(v, target.ptr(), e)) e->code |= HANDLED;
  return e->is_handled();
}

}  // namespace html
