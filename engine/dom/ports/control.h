// Implemented by: engine/controls/
// Controls attached to elements; the controls framework implements them and keeps the registry
// that turns behavior names into controls.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/asset.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/ports/event_handler.h"
#include "graphics/geom.h"

namespace gool {
class graphics;
class image;
}  // namespace gool

namespace html {

class element;
class iwindow;
class selection_ctx;
class view;

// Kinds of controls as type_code answers them; other code recognises controls by these.
enum control_type_code : int {
  CTL_GENERIC = 1,
  CTL_EDIT = 2,
  CTL_NUMERIC = 3,
  CTL_CLICKABLE = 4,
  CTL_BUTTON = 5,
  CTL_CHECKBOX = 6,
  CTL_RADIO = 7,
  CTL_SELECT_SINGLE = 8,
  CTL_SELECT_MULTIPLE = 9,
  CTL_DD_SELECT = 10,
  CTL_TEXTAREA = 11,
  CTL_HTMLAREA = 12,
  CTL_PASSWORD = 13,
  CTL_PROGRESS = 14,
  CTL_SLIDER = 15,
  CTL_SCROLLBAR = 18,
  CTL_LIST = 19,
  CTL_RICHTEXT = 20,
  CTL_DATE = 22,
  CTL_TIME = 23,
  CTL_HYPERLINK = 26,
  CTL_FORM = 27,
  CTL_MENUBAR = 28,
  CTL_MENU = 29,
  CTL_POPUP_MENU = 30,
  CTL_FRAME = 31,
  CTL_FRAMESET = 32,
  CTL_WINDOWED = 37,
  CTL_LABEL = 38,
  CTL_MEDIA = 39,
  CTL_PLAINTEXT = 40,
};

// Subscription bits beyond the eight event groups of event_handler.h.
enum control_subscription : uint32_t {
  HANDLE_DRAW = 0x40,
  HANDLE_DATA_ARRIVAL = 0x80,
  HANDLE_METHOD_CALL = 0x200,
  HANDLE_SCRIPTING_METHOD_CALL = 0x400,
  HANDLE_ATTRIBUTE_CHANGE = 0x4000,
};

// A call offered to the controls: an int32 method code, 255 for a call by name.
struct call_record {
  explicit call_record(int32_t c) : code(c) {}
  int32_t code;
};
constexpr int32_t SCRIPT_CALL_BY_NAME = 255;
struct script_call_record : call_record {
  script_call_record() : call_record(SCRIPT_CALL_BY_NAME) {}
  tool::string name;
  tool::array<tool::value> argv;
  tool::value result;
};

// The asset interface name get_interface answers to.
constexpr const char* CONTROL_ASSET_INTERFACE = "halvir.asset";

// A built-in or host-supplied control. The first control of an element holds the next one, so
// the element's handle keeps the whole chain. A control that has nothing to say about a question
// leaves it to the next control, and in the end to the element.
//
// One count owns a control: the tool::resource count. The asset face that scripts and hosts hold
// (hom_asset_t) adds and releases references on that same count.
class ctl : public tool::resource, public hom_asset_t, public event_handler {
 public:
  ctl();
  ~ctl() override;

  // ---- asset face -----------------------------------------------------------------------------
  hom_asset_t* asset() { return this; }
  // The control behind an asset face made by a control; null for any other asset.
  static ctl* from_asset(hom_asset_t* a);
  // For the asset interface name: a new reference and true.
  virtual bool get_interface(const char* name, hom_asset_t** out);
  // How scripts see the control; null when they see no class of its own.
  virtual const hom_class_record* script_class() { return nullptr; }

  // ---- identity -------------------------------------------------------------------------------
  // The name under which the control's factory is registered.
  virtual tool::chars behavior_name() const { return tool::chars(); }
  // The kind code (control_type_code); CTL_GENERIC without a kind of its own.
  virtual int type_code() const { return CTL_GENERIC; }
  // Detach by name passes a pinned control over.
  virtual bool is_pinned() const { return false; }
  // Attach by name puts an auxiliary control second, after a built-in head.
  virtual bool is_auxiliary() const { return false; }
  // A script object of its own that property lookups on the element go to.
  virtual bool get_script_object(tool::value&) { return false; }

  // ---- element questions ----------------------------------------------------------------------
  // True when the control answers; the answer is then in `empty`.
  virtual bool is_empty(const element* el, bool& empty) const;
  // The control makes its element focusable.
  virtual bool is_focusable(const element* el) const;
  virtual bool wants_focus(const element* el) const { return is_focusable(el); }
  // The control kind that accessibility and editing read (0: none).
  virtual int control_type(const element* el) const;
  // Whether the element is atomic for caret movement, given its display value.
  virtual bool is_atomic(const element* el, int32_t display) const;
  virtual bool is_drop_down(view*, element*) { return false; }
  virtual bool get_current_item(view*, element*, tool::handle<element>&) { return false; }
  virtual bool collect_child_elements(element*, tool::array<tool::handle<element>>&) { return false; }
  virtual bool adjust_state_flags(view*, element*, uint64_t&) { return false; }
  virtual element* list_element(element*) { return nullptr; }
  virtual bool wants_text_input(element*) { return false; }
  // The element whose children Zurared may patch (none forbids it), and the element that
  // receives children inserted or removed by script (none makes those operations fail).
  virtual element* reconciliation_target(element*) { return nullptr; }
  virtual element* mutation_target(element* el) { return el; }
  virtual bool is_disabled(const element* el) const;
  virtual bool is_read_only(const element* el) const;
  bool is_enabled(const element* el) const { return !is_disabled(el) && !is_read_only(el); }

  // ---- notifications --------------------------------------------------------------------------
  // Once, right after the control is linked into the chain; false rejects it.
  virtual bool attach(view*, element*) { return true; }
  // Once, when the control is unlinked (or the view it is attached to closes).
  virtual void detach(view* v, element* el);
  // The element's styles were reset.
  virtual void on_style_reset(element* el);
  virtual void on_refresh(element* el, view* v, int kind);
  // An attribute of the element was set or removed; its language or theme changed.
  // An attribute of the element changed; a new "value" goes to set_value as text.
  virtual void on_attribute_change(view* v, element* el, uint32_t attribute);
  virtual void on_language_change(view*, element*) {}
  virtual void on_theme_change(view*, element*) {}
  // The element's content changed behind the control (element::notify_controls).
  virtual void on_subtree_notify(view*, element*) {}
  virtual void on_resource_loaded(view*, element*, const tool::string&) {}
  virtual void on_invalidate(element*, const gool::rect&) {}
  // A view timer of this control fired (key and kind as set); true keeps it running.
  virtual bool on_timer(view* v, element* el, uint64_t key, int kind);
  // The element (or, with a null element, the view) changed size.
  virtual void on_size(view* v, element* el);
  virtual bool on_scroll_layout(view*, element*) { return false; }
  virtual bool on_data_arrived(view*, element*, tool::resource*) { return false; }
  virtual bool on_data_request(view*, element*, tool::resource*) { return false; }

  // ---- values and text ------------------------------------------------------------------------
  // The element's value as the control keeps it; true when the control answers.
  virtual bool get_value(view* v, element* el, tool::value& out);
  virtual bool set_value(view* v, element* el, const tool::value& val);
  // get_value, as text.
  virtual bool get_text_value(view* v, element* el, tool::ustring& out);
  virtual bool get_text(view*, element*, tool::ustring&) { return false; }
  virtual bool set_text(view*, element*, tool::wchars) { return false; }
  virtual bool load_content(view*, element*, tool::wchars) { return false; }
  virtual bool caret_rect(view*, element*, gool::rect&) { return false; }
  virtual bool intrinsic_width(view*, element*, int32_t&) { return false; }
  virtual bool intrinsic_height(view*, element*, int32_t&) { return false; }

  // ---- accessibility --------------------------------------------------------------------------
  // (collect_child_elements adds the elements a control shows beside the element's children, and
  // adjust_state_flags adjusts the state word that assistive technology reads.)
  // Hit tests for assistive technology stop at the control's element.
  virtual bool is_accessible_object(view*, element*) { return false; }

  // ---- state requests -------------------------------------------------------------------------
  // A request to set (or clear) state bits of `el` (the control's element or a descendant); the
  // control may change the bits. True when it took the request over.
  virtual bool on_state_request(view*, element*, uint64_t& /*bits*/, bool /*set*/) { return false; }

  // ---- calls ----------------------------------------------------------------------------------
  // A call by name goes to on_script_call, everything else (and a call by name it did not take)
  // to on_method_call.
  virtual bool dispatch_call(view* v, element* el, call_record& rec);
  virtual bool on_method_call(view*, element*, call_record&) { return false; }
  virtual bool on_script_call(view*, element*, const tool::string& /*name*/, unsigned /*argc*/,
                              const tool::value* /*argv*/, tool::value& /*result*/) {
    return false;
  }

  // ---- drawing --------------------------------------------------------------------------------
  // Each true suppresses the element's own drawing of that layer.
  virtual bool draw_background(view*, element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_content(view*, element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_foreground(view*, element*, gool::graphics*, gool::point) { return false; }
  virtual bool draw_outline(view*, element*, gool::graphics*, gool::point) { return false; }
  // A fifth layer of the same form, after the others.
  virtual bool draw_extra(view*, element*, gool::graphics*, gool::point) { return false; }
  // Asked of the first control only, for an element marked to have its content painted by it.
  virtual bool paint_content(view*, gool::graphics*, element*, gool::point) { return false; }
  // The element's content image; the first control to give one wins.
  virtual gool::image* get_image(view*, element*) { return nullptr; }

  // ---- scrolling, windows, selection and held objects -------------------------------------------
  // The element's scroll metrics after the engine filled them; a control may replace them.
  virtual bool get_scroll_metrics(view*, element*, gool::point& /*pos*/, gool::size& /*client*/,
                                  gool::rect& /*content*/) {
    return false;
  }
  // A control that is a window of its own reports it.
  virtual bool get_window(iwindow*& /*out*/) { return false; }
  // The selection context the element's selection queries use; none when the control has none.
  virtual selection_ctx* selection_context() { return nullptr; }
  // Objects the control keeps for elements that no longer exist (a history keeps entries).
  virtual void visit_held_objects(const std::function<void(tool::resource*)>& /*visitor*/) {}

  // The event groups the control receives (every group but size changes by default).
  uint32_t subscription_mask = ~uint32_t(HANDLE_SIZE);
  tool::handle<ctl> next;
};

// Turns a behavior name into a new control for an element (the controls framework's registry).
class behavior_registry_port {
 public:
  // A new, unattached control; null when the name is unknown or its factory makes none.
  virtual tool::handle<ctl> create_behavior(element* el, tool::chars name) = 0;

 protected:
  ~behavior_registry_port() = default;
};

// Installed once at start-up by the composition root; null removes it.
void install_behavior_registry(behavior_registry_port* r);
behavior_registry_port* installed_behavior_registry();

}  // namespace html
