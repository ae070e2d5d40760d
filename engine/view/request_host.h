// html::request_host: the host application's part in a view's requests. It may answer a request
// before the engine's own sources do (its own archives, resources of the executable), and it is
// told of every completed request, which it may take for itself.
#pragma once
#include "base/resource.h"

namespace html {

class view;
class request;
class element;
class ctl;

class request_host : public tool::resource {
 public:
  // True when the host filled the request now; false when it did not, or when it keeps the request
  // to answer later (it then sets the request's host_takeover).
  virtual bool load_data(view* v, request* rq) = 0;
  // A request of the view has completed; true when the host consumed its data.
  virtual bool data_loaded(view* v, request* rq) = 0;
  // A new control of the host's own for an element by behavior name; null when it has none.
  virtual tool::handle<ctl> create_ctl(view*, element*, tool::chars /*name*/) { return nullptr; }
};

}  // namespace html
