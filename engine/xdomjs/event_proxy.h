// html::event_proxy: the native behind every script Event object. It borrows a live record while
// the engine dispatches it and owns a copy once that record ends (or the record a script made).
// Script objects are not cached: every wrapping makes a new Event object, and the objects made
// for one record share its proxy, so a change through one is seen through all and by the engine.
#pragma once
#include "base/resource.h"
#include "quickjs.h"
#include "view/event.h"

namespace html {

class event_proxy : public tool::resource, public event_script_link {
 public:
  explicit event_proxy(event* live) : live_(live) {}
  explicit event_proxy(tool::handle<event> own) : own_(std::move(own)) {}
  ~event_proxy() override;

  // The live record when there is one, else the own one.
  event* record() const { return live_ ? live_ : own_.ptr(); }
  void live_record_ends(const event& record) override;

 private:
  event* live_ = nullptr;
  tool::handle<event> own_;
};

}  // namespace html

namespace qjs {

// A new Event object for the record, sharing the record's proxy (made on first need).
JSValue wrap_event(JSContext* ctx, html::event* e);
// The record behind an Event object; throws "Event was deleted" when it has none.
html::event* unwrap_event(JSContext* ctx, JSValueConst v);

}  // namespace qjs
