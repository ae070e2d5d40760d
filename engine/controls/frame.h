// "frame": an element that holds one child document, loaded from its "src" attribute, from script,
// from bytes or from a link followed inside the child document. The control issues the request,
// claims its answer, builds the new document (HTML or SVG), parses it, adds the "content-style"
// sheet, hands the previous document to a navigation history (or unloads it) and lays the new one
// out in the element's box. It also swaps its document for one a history kept (method 254) and
// offers the child document media variables of its own. Script class "frame".
#pragma once
#include <cstdint>
#include <functional>
#include "base/dictionary.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/element_find.h"
#include "dom/ports/control.h"
#include "dom/ports/document_resources.h"
#include "dom/ports/request.h"

namespace html {
namespace behavior {

// Behavior events of the frame group.
enum frame_event_code : uint32_t {
  HYPERLINK_ACTIVATED = 128,
  FRAME_SET_RESIZED = 149,
  FORM_SUBMIT = 150,
  FORM_RESET = 151,
  DOCUMENT_REPLACING = 153,
  HISTORY_UNDO_PUSH = 154,
  HISTORY_GO_BACK = 155,
  HISTORY_GO_FORWARD = 156,
  HISTORY_CHANGED = 157,
  FRAME_DOCUMENT_CLOSE_REQUEST = 193,
  FRAME_UNLOAD_DOCUMENT = 200,
};

// The method code of the history swap, and its record: the document, focus, scroll position and
// frame size to show; on return, the state that was shown before.
constexpr int32_t HISTORY_SWAP_METHOD = 254;
struct history_state : call_record {
  history_state() : call_record(HISTORY_SWAP_METHOD) {}
  tool::handle<document> doc;
  tool::handle<element> focus;
  int32_t scroll_x = 0, scroll_y = 0;
  int32_t width = 0, height = 0;
};

// Frames inside frames load documents down to this depth; a page that frames itself stops there.
constexpr int MAX_FRAME_NESTING = 8;

class frame_ctl : public ctl, public media_vars_provider {
 public:
  frame_ctl() { subscription_mask = ~uint32_t(0); }
  ~frame_ctl() override;
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("frame"); }
  int type_code() const override { return CTL_FRAME; }
  bool attach(view* v, element* el) override;
  bool on_method_call(view* v, element* el, call_record& rec) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool on_data_arrived(view* v, element* el, tool::resource* rq) override;
  bool on_data_request(view* v, element* el, tool::resource* rq) override;
  void on_size(view* v, element* el) override;
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  bool wants_focus(const element* el) const override;
  bool is_focusable(const element* el) const override { return wants_focus(el); }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  const media_variables& media_vars() override { return vars; }

  // The single entry that replaces the child document (through the element's content-change
  // effect when it declares one). Answers the load's result, false while it waits for the effect.
  bool load_data(view* v, element* el, const tool::string& url, tool::bytes data, const tool::string& encoding);
  bool load_document(view* v, element* el, const tool::string& url, tool::bytes data, const tool::string& encoding);
  // Requests the URL as the frame's next document; false without a live view.
  bool navigate(view* v, const tool::string& url, element* initiator = nullptr);
  void load_src(view* v);
  // Merges the map or plain object into the variables (emptied first with reset); restyles the
  // child document.
  void set_media_vars(view* v, const tool::value& map, bool reset);
  // The frame element's content as UTF-8 HTML behind a byte-order mark.
  tool::array<uint8_t> serialize() const;
  // Writes serialize() to the path (a "file://" or "home://" URL, or a plain path); true only when
  // every byte was written.
  bool save_to(tool::wchars path) const;
  tool::value media_vars_map() const;
  virtual tool::string content_style_url(element* el);

  static document* child_document(const element* el);

  media_variables vars;
  tool::handle<request> pending_request;
  tool::handle<request> loaded_request;
  bool debug_mode = false;
  tool::weak_handle<element> element_;
};

// Unloads a child document: its close notices and its elements out of the view.
bool unload_document(view* v, element* frame, document* doc);
// Adds the element once to the parties of the request (the script's "onrequest" hears of it);
// answers the party's index.
int request_add_consumer(view* v, element* el, request* rq);
// The element that scopes frame lookups by target name: the nearest ancestor-or-self with a
// "history" behavior, else with a "frame" behavior, else the view's document.
element* find_navigation_scope(view* v, element* frame);
// Issues the request through the view; an answer that came at once is delivered through the
// view's queue. False without a live view or when the view refused it.
bool issue_request(view* v, request* rq);
// A request for the URL owned by the element, issued through the view; an answer that came at
// once is delivered through the view's queue. False without a live view.
bool issue_document_request(view* v, element* owner, const tool::string& url, element* initiator,
                            tool::handle<request>* out = nullptr);

}  // namespace behavior
}  // namespace html
