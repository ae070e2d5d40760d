/*
 * Gives controls their default behaviour and joins two faces of one object, the counted control
 * and the asset that scripts and hosts hold. The constructor points the asset at a static function
 * table, whose functions cast back to the control and use its one count. Value, attribute and call
 * defaults route into the virtual methods that derived controls override. A separate atomic
 * pointer holds the behavior registry.
 */
#include "dom/ports/control.h"
#include <atomic>
#include <cstring>
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/element.h"

namespace html {

namespace {

// The asset face of every control: references go to the control's one count.
long asset_add_ref(hom_asset_t* a) { return static_cast<ctl*>(a)->add_ref(); }
long asset_release(hom_asset_t* a) { return static_cast<ctl*>(a)->release(); }
long asset_get_interface(hom_asset_t* a, const char* name, hom_asset_t** out) {
  return static_cast<ctl*>(a)->get_interface(name, out) ? 1 : 0;
}
const hom_class_record* asset_passport(hom_asset_t* a) { return static_cast<ctl*>(a)->script_class(); }

const hom_asset_class control_asset_class{&asset_add_ref, &asset_release, &asset_get_interface, &asset_passport};

std::atomic<behavior_registry_port*> registry{nullptr};

}  // namespace

ctl::ctl() { isa = &control_asset_class; }
ctl::~ctl() { isa = nullptr; }

// The table's address serves as the type tag: it is private to this file and set by the
// constructor, so a match makes the downcast valid.
ctl* ctl::from_asset(hom_asset_t* a) {
  return a && a->isa == &control_asset_class ? static_cast<ctl*>(a) : nullptr;
}

bool ctl::get_interface(const char* name, hom_asset_t** out) {
  if (!name || std::strcmp(name, CONTROL_ASSET_INTERFACE) != 0) return false;
  // With a null out the new reference is dropped again and the call only tests the name; otherwise
  // the caller owns the reference and must release it.
  add_ref();
  if (out)
    *out = asset();
  else
    release();
  return true;
}

// A control that does not override a question does not answer it.
bool ctl::is_empty(const element*, bool&) const { return false; }
bool ctl::is_focusable(const element*) const { return false; }
int ctl::control_type(const element*) const { return type_code(); }
bool ctl::is_atomic(const element*, int32_t) const { return false; }
bool ctl::is_disabled(const element* el) const { return el && el->is_disabled(); }
bool ctl::is_read_only(const element* el) const { return el && el->is_read_only(); }
void ctl::on_style_reset(element*) {}
void ctl::on_refresh(element*, view*, int) {}
bool ctl::on_timer(view*, element*, uint64_t, int) { return false; }
void ctl::on_size(view*, element*) {}
bool ctl::get_value(view*, element*, tool::value&) { return false; }
bool ctl::set_value(view*, element*, const tool::value&) { return false; }
void ctl::detach(view*, element*) {}

void ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  tool::ustring text;
  // When the attribute cannot be read, the control keeps the value it has.
  if (attribute == ATTR_VALUE && el && el->attributes.get(ATTR_VALUE, text)) set_value(v, el, tool::value(text));
}

bool ctl::get_text_value(view* v, element* el, tool::ustring& out) {
  tool::value val;
  // A control that declines leaves out untouched.
  if (!get_value(v, el, val)) return false;
  out = tool::value_to_text(val);
  return true;
}

bool ctl::dispatch_call(view* v, element* el, call_record& rec) {
  if (rec.code == SCRIPT_CALL_BY_NAME) {
    // The code alone vouches for this cast, so a plain call_record must not carry 255.
    auto& call = static_cast<script_call_record&>(rec);
    // An empty argv has no element 0 to point at, so it goes as null with a count of 0.
    if (on_script_call(v, el, call.name, unsigned(call.argv.length()),
                       call.argv.length() ? &call.argv[0] : nullptr, call.result))
      return true;
  }
  return on_method_call(v, el, rec);
}

void install_behavior_registry(behavior_registry_port* r) { registry.store(r); }
behavior_registry_port* installed_behavior_registry() { return registry.load(); }

}  // namespace html
