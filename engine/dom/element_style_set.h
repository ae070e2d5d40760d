// An element's binding to a named style set: the set's name, the style sheet that defines it,
// whether its rules come before the document's (kind 0) or after them (kind 1), and the set found
// for it. The element that made the binding owns it; its descendants share it until their styles
// are reset.
#pragma once
#include "base/string.h"
#include "base/weak.h"
#include "dom/ports/style.h"

namespace html {

class style_bag;

class element_style_set : public style_set_holder {
 public:
  element_style_set(element* owner, const tool::string& name, const tool::string& source, int kind);
  bool belongs_to(const element* e) const override;
  // The stand-in an element stores when neither it nor an ancestor has a binding.
  bool is_empty() const { return name.is_empty(); }
  element* owner_element() const;

  tool::string name;
  tool::string source;
  int kind = 0;
  // The set found for the binding, looked up again once it has died (set and used by the cascade,
  // which knows the bag type).
  tool::weak_handle<style_bag> resolved;

 private:
  tool::weak_handle<element> owner_;
};

}  // namespace html
