// "form": gathers the values of the named elements inside the element into a map, remembers the
// first map as the values a reset returns to, sets values back from a map, presses the default or
// cancel button on Enter or Escape, turns clicks on "submit" and "reset" buttons into form events
// and submits the values to the "action" URL, form-encoded or as a multipart body with files, for
// the frame that "target" names.
#pragma once
#include <cstdint>
#include "base/value.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "dom/ports/request.h"

namespace html {
namespace behavior {

// Control kind of a file input: a form holding one submits a multipart body.
constexpr int CTL_FILE_INPUT = 24;
// The string unit that marks a value as the path of a file to upload.
constexpr uint32_t FILE_PATH_STRING_UNIT = 0xFFFE;

class form_ctl : public ctl {
 public:
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("form"); }
  int type_code() const override { return CTL_FORM; }
  bool attach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;

  tool::value collect_values(view* v, element* root, element* submitter);
  void set_values(view* v, element* root, const tool::value& map);
  bool submit(view* v, element* form, element* initiator);
  bool reset(view* v, element* source);
  // Builds the submission's request (null when nothing is to be sent: no document, or an action
  // that is not an HTTP URL with a host) and the frame that shows its answer.
  tool::handle<request> make_request(view* v, element* form, const tool::value& values, tool::handle<element>& owner);
  bool send_request(view* v, element* form, const tool::value& values);

  element* element_ = nullptr;
  tool::value initial_values;
  bool has_files = false;

 private:
  tool::value value_of(view* v, element* named, element* submitter);
};

}  // namespace behavior
}  // namespace html
