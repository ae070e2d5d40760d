// "file": an input that holds the path of one file the user chose. Pressing it (the mouse, Space or
// Enter) opens the platform's open-file dialog, filtered by the extensions "accept" lists; the
// chosen file's name shows in the input's caption and its path is the input's value, marked as a
// file path so that a form uploads the file (always as a multipart POST). Pages cannot put a path
// into it themselves: a value set from outside can only clear it, so a page cannot make a form
// upload a file the user did not choose.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "controls/buttons.h"

namespace html {
namespace behavior {

class file_input_ctl : public abutton {
 public:
  tool::chars behavior_name() const override { return tool::chars("file"); }
  int type_code() const override;
  bool attach(view* v, element* el) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool is_empty(const element* el, bool& empty) const override;
  bool enter_activates(view*, element*) override { return true; }
  bool click(view* v, element* el, element* target, bool from_pointer) override;

  // The (description, pattern) pairs of the dialog's filter for an "accept" text: the extensions it
  // lists (".png", "txt"; MIME types are skipped), then every file.
  static tool::array<tool::ustring> filter_for(tool::wchars accept);
  // Shows the chosen path (empty: none) and posts the change when it differs.
  void choose(view* v, element* el, const tool::ustring& chosen, bool from_pointer);

  tool::ustring path;
};

void register_file_input_behavior();

}  // namespace behavior
}  // namespace html
