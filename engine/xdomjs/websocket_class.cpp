// The script class WebSocket: a client connection made from a "ws:" or "wss:" URL whose
// notifications become the events "open", "message", "error" and "close" of the script object,
// heard through its handler properties (onopen, ...) and addEventListener.
#include <string>
#include <vector>
#include "base/url.h"
#include "base/utf.h"
#include "net/websocket_connection.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

// Declared ahead of the class because websocket_class below needs its address, while its body
// needs the complete script_websocket.
void finalize_websocket(JSRuntime*, JSValue val);
script_class websocket_class{"WebSocket", &finalize_websocket};

// Two owners keep each other alive: the script object holds one reference to the socket (dropped
// in finalize_websocket), and the socket holds a duplicate of the script object in obj_. A
// connection thus survives a script that forgets its variable. let_go breaks the circle by freeing
// obj_, after "close" or once a failed start has been replayed.
class script_websocket : public tool::async::websocket_connection {
 public:
  script_websocket(JSContext* ctx, JSValueConst obj) : cx_(context::of(ctx)), ctx_(ctx), obj_(JS_DupValue(ctx, obj)) {}
  ~script_websocket() override { let_go(); }

  // Starts the connection. Whatever a failing start reports is told once the constructor has
  // returned, so handlers set after it hear it.
  void start(tool::chars url) {
    // connect_url may call the on_ws_ methods before it returns; while this flag is set, fire
    // stores those events in held_ instead of running handlers inside the constructor.
    starting_ = true;
    bool started = connect_url(url);
    starting_ = false;
    // If the failed attempt reported something itself, those events stand and none are added.
    // Otherwise the script gets an "error" followed by a "close", the same pair of names it would
    // hear from a live connection.
    if (!started && held_.empty()) {
      // Refused before any connection was tried (no host, a name TLS cannot check).
      held_.push_back({"error", held_value{held_value::ERROR_TEXT, tool::string("cannot connect to ") + tool::string(url)}});
      held_.push_back({"close", held_value{}});
    }
    if (held_.empty()) return;
    // The posted function captures this handle, so the socket stays valid until replay has run.
    tool::handle<script_websocket> self(this);
    tool::async::dispatch::current()->post([self] { self->replay(); });
  }

  // Folds the connection's states into the four numbers of the web's readyState: 0 connecting, 1
  // open, 2 closing, 3 closed. A transport that is open but still in the WebSocket handshake
  // counts as 0, since "open" has not been told yet.
  int ready_state() const {
    switch (state()) {
      case resolving:
      case connecting: return 0;
      case reserved:
      case open: return is_handshake_done() ? 1 : 0;
      case closing: return 2;
      default: return 3;
    }
  }

  void add_listener(JSContext* ctx, tool::string name, JSValueConst fn) {
    // Functions are compared by object identity, so the same function under the same name is
    // registered once; under another name it is a separate entry.
    for (const listener& l : listeners_)
      if (l.name == name && JS_VALUE_GET_PTR(l.fn) == JS_VALUE_GET_PTR(fn)) return;
    listeners_.push_back({name, JS_DupValue(ctx, fn)});
  }
  // add_listener refuses duplicates, so at most one entry can match and the search stops there.
  // The reference taken on adding is freed before the entry goes; erase keeps the order of the
  // rest.
  void remove_listener(JSContext* ctx, const tool::string& name, JSValueConst fn) {
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].name == name && JS_VALUE_GET_PTR(listeners_[i].fn) == JS_VALUE_GET_PTR(fn)) {
        JS_FreeValue(ctx, listeners_[i].fn);
        listeners_.erase(listeners_.begin() + long(i));
        return;
      }
  }
  // The script object is being collected.
  void forget_object() {
    // The engine is already freeing the object, so obj_ is overwritten without JS_FreeValue;
    // let_go then finds undefined there and leaves the dying object alone.
    obj_ = JS_UNDEFINED;
    let_go();
  }

 protected:
  void on_ws_open() override { fire("open", held_value{}); }
  void on_ws_text(tool::wchars text) override { fire("message", held_value{held_value::TEXT, tool::ustring_to_utf8(text)}); }
  // The frame's bytes are copied with their explicit length, because the event may wait in held_
  // after the connection's buffer is gone.
  void on_ws_binary(tool::bytes data) override {
    fire("message", held_value{held_value::BYTES, tool::string(reinterpret_cast<const char*>(data.start), data.length)});
  }
  void on_ws_error(tool::chars text) override { fire("error", held_value{held_value::ERROR_TEXT, tool::string(text)}); }
  void on_ws_closed(uint16_t, tool::wchars) override {
    fire("close", held_value{});
    // While events are held, the script object is still needed to hear them, so replay does the
    // letting go in that case.
    if (!starting_ && held_.empty()) let_go();
  }

 private:
  struct listener {
    tool::string name;
    JSValue fn;
  };
  // An event's data as it waits to be told: none, text, bytes or an error's message.
  struct held_value {
    enum kind_t { NONE, TEXT, BYTES, ERROR_TEXT } kind = NONE;
    tool::string bytes;
  };
  struct held_event {
    // Points to a string literal at each call of fire, so it stays valid however long the event is
    // held.
    const char* name;
    held_value value;
  };

  void replay() {
    std::vector<held_event> list;
    // Emptying held_ before the first handler runs means the list being walked cannot change
    // underneath the loop.
    list.swap(held_);
    for (const held_event& e : list) deliver(e.name, e.value);
    if (state() == closed || state() == none) let_go();
  }

  void fire(const char* name, held_value value) {
    if (starting_) {
      held_.push_back({name, std::move(value)});
      return;
    }
    deliver(name, value);
  }

  // Builds one event object and hands it to the matching listeners in order of registration, then
  // to the object's "on" property. After let_go there is no context or object left, and the event
  // is dropped.
  void deliver(const char* name, const held_value& value) {
    if (!cx_ || !cx_->ctx() || JS_IsUndefined(obj_)) return;
    JSContext* ctx = cx_->ctx();
    // A handler may give up the last other reference to this socket; this one keeps the members
    // valid until the end.
    tool::handle<script_websocket> hold(this);
    JSValue data = JS_UNDEFINED;
    switch (value.kind) {
      case held_value::TEXT: data = new_string(ctx, value.bytes()); break;
      case held_value::BYTES:
        data = JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(value.bytes.c_str()), size_t(value.bytes.length()));
        break;
      case held_value::ERROR_TEXT: {
        // The "error" event carries an Error object as its data; "message" is defined without the
        // enumerable flag, as on errors the engine makes.
        data = JS_NewError(ctx);
        JS_DefinePropertyValueStr(ctx, data, "message", new_string(ctx, value.bytes()),
                                  JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
        break;
      }
      default: break;
    }
    JSValue event = JS_NewObject(ctx);
    JS_SetPropertyStr(ctx, event, "type", JS_NewString(ctx, name));
    JS_SetPropertyStr(ctx, event, "target", JS_DupValue(ctx, obj_));
    // JS_SetPropertyStr takes over the value it is given, so data is not freed here, while obj_
    // has to be duplicated for "target".
    JS_SetPropertyStr(ctx, event, "data", data);
    // The functions are copied with a reference each before any is called, so a handler that adds
    // or removes listeners changes neither this round nor the life of a function still to be
    // called.
    std::vector<JSValue> targets;
    for (const listener& l : listeners_)
      if (l.name == name) targets.push_back(JS_DupValue(ctx, l.fn));
    // The handler property is read at delivery: "message" looks up "onmessage". If it was not set,
    // the value is undefined and neither branch below applies.
    targets.push_back(JS_GetPropertyStr(ctx, obj_, (std::string("on") + name).c_str()));
    for (JSValue fn : targets) {
      JSValue r = JS_UNDEFINED;
      if (JS_IsFunction(ctx, fn)) {
        r = cx_->call(fn, obj_, 1, &event);
      } else if (JS_IsObject(fn)) {
        // A listener may be an object with a handleEvent method, which is called with that object
        // as `this`.
        JSValue handle_event = JS_GetPropertyStr(ctx, fn, "handleEvent");
        if (JS_IsFunction(ctx, handle_event)) r = cx_->call(handle_event, fn, 1, &event);
        JS_FreeValue(ctx, handle_event);
      }
      // A throwing handler is reported and the loop goes on, so the remaining targets still hear
      // the event.
      if (JS_IsException(r)) cx_->report_exception();
      JS_FreeValue(ctx, r);
      JS_FreeValue(ctx, fn);
    }
    JS_FreeValue(ctx, event);
    cx_->request_job_pump();
  }

  // After "close": the script object and the context are no longer held.
  void let_go() {
    JSContext* ctx = ctx_;
    // ctx_ is a plain pointer; the handle in cx_ is what vouches for it, so values are freed just
    // while cx_ is set.
    if (cx_) {
      for (listener& l : listeners_) JS_FreeValue(ctx, l.fn);
      JS_FreeValue(ctx, obj_);
    }
    listeners_.clear();
    obj_ = JS_UNDEFINED;
    cx_ = nullptr;
  }

  tool::handle<context> cx_;
  JSContext* ctx_;
  JSValue obj_;
  std::vector<listener> listeners_;
  std::vector<held_event> held_;
  bool starting_ = false;
};

void finalize_websocket(JSRuntime*, JSValue val) {
  // The opaque pointer is null for an object whose constructor did not get as far as attaching a
  // socket. release() gives back the reference construct_websocket added.
  if (auto* ws = static_cast<script_websocket*>(JS_GetOpaque(val, websocket_class.id))) {
    ws->forget_object();
    ws->release();
  }
}

script_websocket* live_socket(JSContext*, JSValueConst this_val) {
  auto* ws = static_cast<script_websocket*>(JS_GetOpaque(this_val, websocket_class.id));
  // Reached for instance when a member is read on WebSocket.prototype, which has no socket behind
  // it.
  if (!ws) throw om::type_error("WebSocket was deleted");
  return ws;
}

// Lets the constructor report a bad URL as a script SyntaxError. The text goes through "%s", so a
// percent sign in it is not read as a format.
class syntax_error : public om::error {
 public:
  explicit syntax_error(const char* text) : error(text) {}
  JSValue raise(JSContext* ctx) const override { return JS_ThrowSyntaxError(ctx, "%s", what()); }
};

JSValue construct_websocket(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    // A value that is not a string is refused rather than converted.
    if (argc < 1 || !JS_IsString(argv[0])) throw syntax_error("URL expected");
    tool::string text = value_to_string(ctx, argv[0]);
    tool::url u;
    if (!u.parse_url(text()) || u.protocol.length() == 0) throw syntax_error("URL expected");
    if (u.protocol != "ws" && u.protocol != "wss") throw syntax_error("ws:// or wss:// URL schema is expected");
    // Taking the prototype from new_target gives a class that extends WebSocket its own prototype.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, websocket_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    tool::handle<script_websocket> ws = new script_websocket(ctx, obj);
    ws->add_ref();  // the script object's reference
    JS_SetOpaque(obj, ws.ptr());
    // The socket is attached to the object before the start, and the object is returned afterwards
    // with the creator's own reference, apart from the duplicate the socket keeps.
    ws->start(text());
    return obj;
  });
}

JSValue get_ready_state(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_NewInt32(ctx, live_socket(ctx, this_val)->ready_state()); });
}

JSValue get_buffered_amount(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] {
    // Called for its check alone: it throws when `this` has no socket.
    live_socket(ctx, this_val);
    return JS_NewBigInt64(ctx, 0);
  });
}

// Strings go out as UTF-8 text frames and typed arrays as binary frames. The result is what
// websocket_send_frame answers; other data gives false instead of an exception.
JSValue send(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    script_websocket* ws = live_socket(ctx, this_val);
    JSValueConst data = argc > 0 ? argv[0] : JS_UNDEFINED;
    if (JS_IsString(data)) {
      tool::string text = value_to_string(ctx, data);
      return JS_NewBool(ctx, ws->websocket_send_frame(tool::bytes(reinterpret_cast<const uint8_t*>(text.c_str()),
                                                                  text.length()),
                                                      tool::async::websocket_connection::text));
    }
    size_t offset = 0, length = 0, element = 0;
    JSValue buffer = JS_GetTypedArrayBuffer(ctx, data, &offset, &length, &element);
    if (JS_IsException(buffer)) {
      // The failed lookup left an exception pending in the engine; it is taken out and freed so
      // that returning false is a normal return.
      JS_FreeValue(ctx, JS_GetException(ctx));
      return JS_FALSE;
    }
    size_t size = 0;
    uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, buffer);
    // The typed array held by the caller keeps its buffer alive, so `bytes` stays valid after this
    // reference is given back.
    JS_FreeValue(ctx, buffer);
    if (!bytes || offset + length > size) return JS_FALSE;
    return JS_NewBool(ctx, ws->websocket_send_frame(tool::bytes(bytes + offset, length),
                                                    tool::async::websocket_connection::binary));
  });
}

JSValue close(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    script_websocket* ws = live_socket(ctx, this_val);
    // Reason and code are converted so that a failing conversion throws before the connection is
    // touched. close_websocket takes neither value.
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
      const char* reason = JS_ToCString(ctx, argv[1]);
      if (!reason) throw om::js_error();
      JS_FreeCString(ctx, reason);
    }
    if (argc > 0 && !JS_IsUndefined(argv[0])) {
      int32_t code = 0;
      if (JS_ToInt32(ctx, &code, argv[0]) < 0) throw om::js_error();
    }
    ws->close_websocket();
    return JS_TRUE;
  });
}

// Serves both listener methods: the table's last number arrives as `remove`, 0 for
// addEventListener and 1 for removeEventListener. Fewer than two arguments, or adding something
// that is not an object, is ignored.
JSValue listen(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int remove) {
  return om::guarded(ctx, [&] {
    script_websocket* ws = live_socket(ctx, this_val);
    if (argc < 2) return JS_UNDEFINED;
    tool::string name = value_to_string(ctx, argv[0]);
    if (remove)
      ws->remove_listener(ctx, name, argv[1]);
    else if (JS_IsObject(argv[1]))
      ws->add_listener(ctx, name, argv[1]);
    return JS_UNDEFINED;
  });
}

const JSCFunctionListEntry websocket_functions[] = {
    string_entry("[Symbol.toStringTag]", "WebSocket"),
    getset_entry("readyState", get_ready_state, nullptr),
    getset_entry("bufferedAmount", get_buffered_amount, nullptr),
    function_entry("send", 1, send),
    function_entry("close", 2, close),
    function_entry("addEventListener", 2, listen, 0),
    function_entry("removeEventListener", 2, listen, 1),
};

}  // namespace

void define_websocket(JSContext* ctx, JSValueConst global) {
  define_class(ctx, websocket_class, websocket_functions, int(std::size(websocket_functions)), construct_websocket, 2, global);
}

}  // namespace qjs
