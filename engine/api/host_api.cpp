// The host table: each entry checks its arguments and hands the work to the subsystem that owns it.
#include "api/halvir.h"

#include "api/engine_options.h"
#include "api/engine_root.h"
#include "api/host_callback.h"
#include "api/app_commands.h"
#include "api/request_table.h"
#include "base/debug_output.h"
#include "net/resource_archive.h"
#include "platform/windows/message_handler.h"
#include "style/sheets/master_style.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "dom/markup/istream.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include "xdomjs/runtime.h"
#include "api/window_rendering.h"
#include "base/xjson.h"
#include "controls/video_host.h"
#include "view/event_dispatch.h"

namespace halvir {

namespace {

// Declared ahead of its definition because the two functions below already need the lookup.
tool::handle<html::host_view> view_of(HWINDOW hwnd);

// ShowWindow's commands run from SW_HIDE (0) to SW_FORCEMINIMIZE (11).
constexpr int max_show_mode = 11;

int show_window(HWINDOW hwnd, int show_mode) {
  if (show_mode < 0 || show_mode > max_show_mode) return 0;
  // A null handle skips the lookup and ends in the same answer, 0, as a handle that belongs to no
  // engine window.
  tool::handle<html::host_view> v = hwnd ? view_of(hwnd) : tool::handle<html::host_view>();
  if (!v) return 0;
  return v->run_in_view_thread([hwnd, show_mode] {
    // The work may run on another thread after a wait, so the window can be gone by now and is
    // tested again. ShowWindow's own result tells whether the window was visible before, not
    // whether the call worked, so it is ignored.
    if (!IsWindow(hwnd)) return false;
    ShowWindow(hwnd, show_mode);
    return true;
  })
             ? 1
             : 0;
}

int destroy_window(HWINDOW hwnd) {
  tool::handle<html::host_view> v = hwnd ? view_of(hwnd) : tool::handle<html::host_view>();
  if (!v) return 0;
  // Windows lets only the creating thread destroy a window, hence the switch of thread. The answer
  // is 1 only when the handle was still a window, DestroyWindow agreed and the handle is really
  // gone afterwards.
  return v->run_in_view_thread([hwnd] { return IsWindow(hwnd) && DestroyWindow(hwnd) && !IsWindow(hwnd); }) ? 1
                                                                                                          : 0;
}

intptr_t window_proc_no_default(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                int* handled) {
  // Without a flag the host could not learn whether the message was consumed, so the message is
  // not passed to the engine at all.
  if (!handled) return 0;
  return mswin::window_message_handler(hwnd, message, wparam, lparam, handled);
}

intptr_t window_proc(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam) {
  int handled = 0;
  LRESULT r = mswin::window_message_handler(hwnd, message, wparam, lparam, &handled);
  // The flag starts at 0, so unless the handler sets it the message goes on to the default
  // procedure and r is dropped.
  return handled ? r : DefWindowProcW(hwnd, message, wparam, lparam);
}

tool::handle<html::host_view> view_of(HWINDOW hwnd) {
  return html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(hwnd)));
}

void set_callback(HWINDOW hwnd, halvir_host_callback callback, void* param) {
  set_host_callback(hwnd, callback, param);
}

// The text must not be null, since its length is counted up to the terminating zero; callers test
// that first. The result owns its bytes and does not depend on the temporary string.
std::string utf8_of(const char16_t* text) {
  tool::string s = tool::ustring_to_utf8(tool::wchars(text, std::char_traits<char16_t>::length(text)));
  return std::string(s.c_str(), size_t(s.length()));
}

int load_file(HWINDOW hwnd, const char16_t* url) {
  if (!hwnd || !url || !*url) return 0;
  tool::handle<html::host_view> v = view_of(hwnd);
  if (!v) return 0;
  std::string u = utf8_of(url);
  // The load runs directly on the calling thread, with no switch to the view's, which is why this
  // entry belongs to the window's thread.
  return v->load_url_sync(tool::string(u.c_str())) ? 1 : 0;
}

int load_html(HWINDOW hwnd, const uint8_t* html, uint32_t size, const char16_t* base_url) {
  if (!hwnd || !html || !size) return 0;
  tool::handle<html::host_view> v = view_of(hwnd);
  if (!v) return 0;
  // A null base URL is allowed and becomes an empty string.
  std::string base = base_url ? utf8_of(base_url) : std::string();
  html::istream in(tool::bytes(html, size), tool::string(base.c_str()), v->debug_mode());
  v->load_document(in);
  // Loading reports nothing here, so success is judged by whether the view holds a document
  // afterwards.
  return v->document() ? 1 : 0;
}

int root_attribute(HWINDOW hwnd, const char* name, char* buf, uint32_t* size) {
  if (!hwnd || !name || !size) return 0;
  tool::handle<html::host_view> v = view_of(hwnd);
  // An unknown window and a view without a document both end as a null root, which the next test
  // refuses before the attribute is looked up.
  html::element* root = v ? v->document() : nullptr;
  tool::ustring value;
  if (!root || !root->attributes.get(tool::intern_symbol(name), value)) return 0;
  tool::string text = tool::ustring_to_utf8(value());
  // The capacity has to be saved before *size is overwritten with the full length. A 10-byte value
  // with room for 4 copies 3 bytes and a zero, sets *size to 10 and still answers 1, so a caller
  // detects truncation by *size being no smaller than its capacity.
  uint32_t room = *size;
  *size = uint32_t(text.length());
  // A null buffer or zero room makes the call a pure length query. Zero must be kept out because
  // room - 1 is unsigned and would wrap to the largest value.
  if (buf && room) {
    uint32_t n = std::min<uint32_t>(room - 1, uint32_t(text.length()));
    std::memcpy(buf, text.c_str(), n);
    buf[n] = 0;
  }
  return 1;
}

int set_option(HWINDOW hwnd, uint32_t option, uintptr_t value) {
  if (!hwnd) {
    // The option store goes first and may refuse the value; the side effects below run only for an
    // accepted one, so a refused option changes nothing else.
    if (!set_engine_option(option, value)) return 0;
    if (option == HALVIR_OPTION_DEBUG_MODE) html::set_engine_debug_mode(value != 0);
    // These two options also affect the platform's media variables, which are therefore published
    // again.
    if (option == HALVIR_OPTION_GRAPHICS_LAYER || option == HALVIR_OPTION_UX_THEMING)
      publish_platform_media_vars();
    return 1;
  }
  tool::handle<html::host_view> v = view_of(hwnd);
  // The options a window accepts are all switches, so anything above 1 is refused before the
  // option id is even looked at.
  if (!v || value > 1) return 0;
  switch (option) {
    case HALVIR_OPTION_MAIN_WINDOW:
      v->set_main_window(value != 0);
      return 1;
    case HALVIR_OPTION_DEBUG_MODE:
      v->set_debug_mode(int32_t(value));
      return 1;
    case HALVIR_OPTION_LOGICAL_PIXELS:
      // Unlike the two flags above, this one restyles the document, so it is applied on the view's
      // thread. The lambda holds its own handle to the view.
      return v->run_in_view_thread([v, value] {
        v->set_logical_pixels(value != 0);
        return true;
      })
                 ? 1
                 : 0;
    default:
      return 0;  // engine-wide options, and window settings this build keeps engine-wide only
  }
}

int set_master_css(const uint8_t* utf8, uint32_t length) {
  if (!utf8 || !length) return 0;
  // The last argument chooses between replacing the sheet (false) and extending it (true, in
  // append_master_css). Empty text is refused in both, so a zero length does not clear the sheet.
  html::set_master_style_sheet(tool::bytes(utf8, length), false);
  return 1;
}

int append_master_css(const uint8_t* utf8, uint32_t length) {
  if (!utf8 || !length) return 0;
  html::set_master_style_sheet(tool::bytes(utf8, length), true);
  return 1;
}

// A window's debug output handed to the host's callback.
class host_debug_sink : public html::debug_output_sink {
 public:
  host_debug_sink(halvir_debug_output cb, void* param) : cb_(cb), param_(param) {}
  void output(int subsystem, int severity, tool::wchars text) override {
    // The callback is called without a null test; setup_debug_output makes a sink only for a
    // non-null callback.
    cb_(param_, unsigned(subsystem), unsigned(severity), text.start, unsigned(text.length));
  }

 private:
  halvir_debug_output cb_;
  void* param_;
};

// One record for the whole process. Its address is handed out as the callback's parameter, so it
// has static lifetime and is changed in place rather than replaced.
struct engine_debug_target {
  halvir_debug_output cb = nullptr;
  void* param = nullptr;
} engine_debug;

void to_engine_debug(void* param, int subsystem, int severity, const char16_t* text, size_t length) {
  auto* t = static_cast<engine_debug_target*>(param);
  if (t->cb) t->cb(t->param, unsigned(subsystem), unsigned(severity), text, unsigned(length));
}

int setup_debug_output(HWINDOW hwnd, void* param, halvir_debug_output callback) {
  if (hwnd) {
    tool::handle<html::host_view> v = view_of(hwnd);
    if (!v) return 0;
    v->set_debug_sink(callback ? new host_debug_sink(callback, param) : nullptr);
    return 1;
  }
  // Both the process-wide sink and the views' fallback go to the host (or nowhere).
  tool::set_debug_output(callback, callback ? param : nullptr);
  // The record is filled before the forwarder that reads it is installed.
  engine_debug = engine_debug_target{callback, callback ? param : nullptr};
  html::set_debug_output_callback(callback ? &to_engine_debug : nullptr, &engine_debug);
  return 1;
}

HARCHIVE open_archive(const uint8_t* bytes, uint32_t length) {
  if (!bytes || !length) return nullptr;
  tool::handle<html::resource_archive> archive = html::open_resource_archive(tool::bytes(bytes, length));
  // Bytes that open as an archive without items are refused like bytes that do not open.
  if (!archive || archive->item_count() == 0) return nullptr;
  // The local handle drops its own reference on return; this extra one keeps the object alive
  // behind the raw pointer given to the host.
  archive->add_ref();  // given back by close_archive
  return reinterpret_cast<HARCHIVE>(archive.ptr());
}

int get_archive_item(HARCHIVE archive, const char16_t* path, const uint8_t** bytes, uint32_t* length) {
  if (!archive || !path || !bytes || !length) return 0;
  auto* reader = reinterpret_cast<html::resource_archive*>(archive);
  tool::bytes found = reader->lookup(tool::wchars(path, std::char_traits<char16_t>::length(path)));
  // A null start means that no item has this path, and the outputs are left untouched. An item
  // with a non-null start counts as found even if its length is zero.
  if (!found.start) return 0;
  *bytes = found.start;
  *length = uint32_t(found.length);
  return 1;
}

int close_archive(HARCHIVE archive) {
  if (!archive) return 0;
  // Gives back the one reference taken by open_archive, so each opened handle may be closed once
  // and must not be used afterwards.
  reinterpret_cast<html::resource_archive*>(archive)->release();
  return 1;
}

uint32_t make_atom(const char* name) {
  if (!name) return 0;
  // The calling thread's script runtime is kept alive, so the atoms it gives stay valid.
  thread_local tool::handle<qjs::runtime> runtime = qjs::get_runtime();
  // The id comes from the runtime of the calling thread, so it is meant for scripts of that
  // thread.
  return runtime->intern_atom(tool::chars(name, std::char_traits<char>::length(name)));
}

// A JSON object's text as a map value; undefined for anything else.
tool::value map_of_json(const char* json) {
  if (!json) return tool::value();
  tool::value v =
      tool::xjson::parse(tool::chars(json, std::char_traits<char>::length(json)), false, [](tool::wchars) {});
  // The parser's error callback does nothing, so bad text shows up only as a value that is not a
  // map. Valid JSON such as [1,2] or 5 is turned away here too.
  return v.is_map() ? v : tool::value();
}

int set_media_vars(HWINDOW hwnd, const char* json) {
  tool::value map = map_of_json(json);
  if (!map.is_map()) return 0;
  if (!hwnd) {
    // The process-wide variables belong to no view, so they are set at once on the calling thread.
    html::set_global_media_vars(map);
    return 1;
  }
  tool::handle<html::host_view> v = view_of(hwnd);
  if (!v) return 0;
  // Parsing is done by now; only the change to the view is moved to its thread, with the map and
  // the view handle captured by value.
  return v->run_in_view_thread([v, map] {
    v->set_media_vars(map, false, false);
    return true;
  })
             ? 1
             : 0;
}

int set_media_type(HWINDOW hwnd, const char* names) {
  if (!hwnd || !names) return 0;
  tool::handle<html::host_view> v = view_of(hwnd);
  if (!v) return 0;
  tool::ustring list = tool::utf8_to_ustring(tool::chars(names, std::char_traits<char>::length(names)));
  // The list is converted and captured by value, so the work does not depend on the host's text
  // staying in place.
  return v->run_in_view_thread([v, list] {
    v->set_media_names(list(), true, false);
    return true;
  })
             ? 1
             : 0;
}

// A bare cast without any check. Dereference the result only after holds_element has confirmed the
// handle, on the same view and thread.
html::element* element_of(HELEMENT he) { return reinterpret_cast<html::element*>(he); }

// Whether the handle is one of the live elements of the view's document. Only addresses are
// compared: a handle from a document that is gone, or one that never was an element, is never
// read. Runs on the view's thread.
bool holds_element(html::host_view* v, HELEMENT he) {
  html::element* root = v->document();
  // Walks the whole tree, so the cost grows with the document. With no document the root is null
  // and the loop does not start.
  for (html::element* e = root; e; e = e->next_in_subtree(root))
    if (reinterpret_cast<HELEMENT>(e) == he) return true;
  return false;
}

// Runs fn(view, element) on the thread of the view whose document holds the element (the calling
// thread's views are searched first); false when no window's document holds it. The element stays
// valid during fn.
template <typename F>
bool with_element(HELEMENT he, F fn) {
  if (!he) return false;
  tool::array<tool::handle<html::host_view>> views = html::host_view::registered_views();
  // Two passes over the same list: first the views of this thread, then those of other threads,
  // where each check may have to wait.
  for (bool own_thread : {true, false})
    for (const tool::handle<html::host_view>& v : views) {
      if (v->is_destroyed() || v->on_view_thread() != own_thread) continue;
      // Shared rather than a plain local, because a call to another thread can give up waiting
      // while the work is still queued; the flag must outlive this frame.
      auto found = std::make_shared<bool>(false);
      bool done = v->run_in_view_thread([v, he, fn, found] {
        if (!holds_element(v.ptr(), he)) return false;
        *found = true;
        return bool(fn(v.ptr(), element_of(he)));
      });
      // The flag separates "not in this document" from "fn answered false", which look alike in
      // done. Once the owning view is found its answer is final and the search stops.
      if (*found) return done;
    }
  return false;
}

HELEMENT root_element(HWINDOW hwnd) {
  tool::handle<html::host_view> v = hwnd ? view_of(hwnd) : tool::handle<html::host_view>();
  // The document is read directly on the calling thread, without a switch to the view's.
  return v ? reinterpret_cast<HELEMENT>(v->document()) : nullptr;
}

int post_event(HELEMENT target, uint32_t code, HELEMENT source, uintptr_t reason) {
  return with_element(target, [code, source, reason](html::host_view* v, html::element* el) {
           // Only the target's view is searched, so a source from another window's document makes
           // the call fail and nothing is posted. Without a source the target stands as its own.
           if (source && !holds_element(v, source)) return false;
           html::element* from = source ? element_of(source) : el;
           tool::handle<html::event_behavior> e(new html::event_behavior(from, el, code, int64_t(reason)));
           v->post_event(e.ptr(), false);
           return true;
         })
             ? 1
             : 0;
}

int show_popup(HELEMENT popup, HELEMENT anchor, uint32_t placement, int x, int y) {
  return with_element(popup, [anchor, placement, x, y](html::host_view* v, html::element* el) {
           // The anchor must live in the same document as the popup. The point is passed along
           // whether or not there is an anchor.
           if (anchor && !holds_element(v, anchor)) return false;
           gool::point p{x, y};
           return v->show_popup(el, anchor ? element_of(anchor) : nullptr, 2, placement, &p, 1);
         })
             ? 1
             : 0;
}

int hide_popup(HELEMENT popup) {
  return with_element(popup,
                      [](html::host_view* v, html::element* el) {
                        // Being in the document is not enough: an element that is not currently
                        // shown as a popup answers 0 without a close attempt.
                        return v->is_shown_popup(el) && v->close_popup(el, true);
                      })
             ? 1
             : 0;
}

// Runs the delivery on the window's thread, in an event scope of the target, and tells whether a
// handler took the event; 0 when the window is not an engine window or the target (if any) is not
// in its document.
template <typename F>
int deliver_input(HWINDOW hwnd, HELEMENT target, int* handled, F deliver) {
  tool::handle<html::host_view> v = hwnd ? view_of(hwnd) : tool::handle<html::host_view>();
  if (!v) return 0;
  // Delivery and handling are told apart. A key that no handler takes leaves delivered true and
  // taken false, so the call answers 1 with *handled 0; when delivery fails, *handled is not
  // written.
  auto delivered = std::make_shared<bool>(false);
  bool taken = v->run_in_view_thread([v, target, deliver, delivered] {
    if (target && !holds_element(v.ptr(), target)) return false;
    *delivered = true;
    html::element* el = target ? element_of(target) : nullptr;
    // Made before the delivery and alive until the lambda returns, so the handlers run inside it.
    // Without a target its element is null.
    html::host_view::event_scope scope(v.ptr(), el, false, false);
    return bool(deliver(v.ptr(), el));
  });
  if (!*delivered) return 0;
  if (handled) *handled = taken ? 1 : 0;
  return 1;
}

int send_key_event(HWINDOW hwnd, const halvir_key_event* rec, int* handled) {
  if (!rec) return 0;
  // The record is copied because the lambda may run on another thread and must not read the host's
  // memory from there.
  halvir_key_event r = *rec;
  return deliver_input(hwnd, r.target, handled, [r](html::host_view* v, html::element* el) {
    tool::handle<html::event_key> e(new html::event_key(el, r.code));
    e->key = r.key_code;
    e->key_state = r.key_state;
    return html::send_key_event(v, el, e.ptr());
  });
}

// The pointer's input as the window's own: hit testing picks the element under the point, hover
// and active states follow, clicks are made from presses and releases.
int send_mouse_event(HWINDOW hwnd, const halvir_mouse_event* rec, int* handled) {
  // The code is unsigned, so the upper bound alone covers the range.
  if (!rec || rec->code > HALVIR_MOUSE_WHEEL) return 0;
  halvir_mouse_event r = *rec;
  return deliver_input(hwnd, r.target, handled, [r](html::host_view* v, html::element* el) {
    gool::point at(r.pos_view.x, r.pos_view.y);
    // With a target, pos_view is ignored: a border box at (100, 40) and a pos of (5, 6) give the
    // view point (105, 46). The target only fixes this point; hit testing there decides who
    // receives the event, which may be an element lying over the target.
    if (el) {
      gool::point origin = el->border_box(v, 4).origin();
      at = gool::point(origin.x + r.pos.x, origin.y + r.pos.y);
    }
    if (r.code == HALVIR_MOUSE_LEAVE) return v->mouse_left(at);
    // Entering is the first move inside the window: the view raises it with that move.
    int type = r.code == HALVIR_MOUSE_ENTER ? int(HALVIR_MOUSE_MOVE) : int(r.code);
    // Apart from entering, which is sent as 2, the public codes go to the view unchanged, so the
    // numbering of halvir_mouse_code must stay in step with the view's. For a wheel event
    // button_state carries the turn and is passed through as it is.
    return v->process_mouse_message(type, r.button_state, r.key_state, at);
  });
}

int render_window(HWINDOW hwnd, HELEMENT element, int keep_content) {
  if (!hwnd) return 0;
  // The element serves only as a condition; painting below covers the window either way.
  if (element) {
    tool::handle<html::host_view> v = view_of(hwnd);
    if (!v || !v->run_in_view_thread([v, element] { return holds_element(v.ptr(), element); })) return 0;
  }
  return paint_window_now(hwnd, keep_content != 0) ? 1 : 0;
}

int render_on_d2d_target(HWINDOW hwnd, void* target) {
  if (!hwnd || !target) return 0;
  // The cast is unchecked: the host must pass a pointer that really is an ID2D1RenderTarget*.
  return paint_onto_target(hwnd, static_cast<ID2D1RenderTarget*>(target)) ? 1 : 0;
}

int render_on_dxgi_surface(HWINDOW hwnd, HELEMENT element, void* host_object) {
  if (!hwnd || !host_object) return 0;
  gool::rect box;
  if (element) {
    tool::handle<html::host_view> v = view_of(hwnd);
    // Checked and measured on the calling thread without a switch, so this entry may be called
    // only on the window's thread.
    if (!v || !holds_element(v.ptr(), element)) return 0;
    box = element_of(element)->border_box(v.ptr(), 4);
  }
  // A null box stands for the whole view. The pointer must be the object's IUnknown*, since a cast
  // from void* cannot adjust it.
  return render_onto_dxgi_surface(hwnd, element ? &box : nullptr, static_cast<IUnknown*>(host_object)) ? 1 : 0;
}

void* video_destination_of(HELEMENT element) {
  halvir::video_destination* out = nullptr;
  with_element(element, [&out](html::host_view*, html::element* el) {
    for (const char* name : {"custom-video", "video"}) {
      // The behavior may be absent or of another class; the cast then gives null and the next name
      // is tried.
      auto* c = dynamic_cast<html::behavior::zero_video_ctl*>(el->find_behavior(tool::chars(name)));
      if (c && c->get_interface(halvir::VIDEO_DESTINATION_INTERFACE, &out)) return true;
    }
    return false;
  });
  // Stays null when no document holds the element or neither behavior offers the interface, so the
  // search's own result is not needed.
  return out;
}

const halvir_request_api* request_api() { return request_table(); }

const halvir_graphics_api graphics_table = {sizeof(halvir_graphics_api)};
const halvir_graphics_api* graphics_api() { return &graphics_table; }

halvir_host_api make_table() {
  // Zeroed first, so an entry left unassigned below is null, which is how hosts recognize one that
  // is not provided. A new entry in the struct therefore needs its line here.
  halvir_host_api t = {};
  t.version = HALVIR_API_VERSION;
  t.size = sizeof(halvir_host_api);
  t.create_window = &create_window;
  t.show_window = &show_window;
  t.load_html = &load_html;
  t.load_file = &load_file;
  t.root_attribute = &root_attribute;
  t.window_proc = &window_proc;
  t.window_proc_no_default = &window_proc_no_default;
  t.set_callback = &set_callback;
  t.set_option = &set_option;
  t.set_master_css = &set_master_css;
  t.append_master_css = &append_master_css;
  t.setup_debug_output = &setup_debug_output;
  t.open_archive = &open_archive;
  t.get_archive_item = &get_archive_item;
  t.close_archive = &close_archive;
  t.make_atom = &make_atom;
  t.app_exec = &app_exec;
  t.request_api = &request_api;
  t.graphics_api = &graphics_api;
  t.render_window = &render_window;
  t.set_media_vars = &set_media_vars;
  t.set_media_type = &set_media_type;
  t.root_element = &root_element;
  t.post_event = &post_event;
  t.send_key_event = &send_key_event;
  t.send_mouse_event = &send_mouse_event;
  t.render_on_d2d_target = &render_on_d2d_target;
  t.render_on_dxgi_surface = &render_on_dxgi_surface;
  t.show_popup = &show_popup;
  t.hide_popup = &hide_popup;
  t.destroy_window = &destroy_window;
  t.video_destination = &video_destination_of;
  return t;
}

}  // namespace

}  // namespace halvir

// The engine is started before the table is handed out; repeated calls are harmless because
// start_engine is idempotent. The table is a function-local static, which C++ initializes once
// even when threads race, so callers share one constant table and may keep the pointer.
extern "C" const halvir_host_api* HalvirAPI(void) {
  halvir::start_engine();
  static const halvir_host_api table = halvir::make_table();
  return &table;
}
