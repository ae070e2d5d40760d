// qjs::context: the script context of one view's document. It defines the globals, runs the
// document's scripts and modules (each module URL once), reports script exceptions to the debug
// output, keeps the timers and animation frames, and runs the promise jobs when its host pumps it.
// qjs::xcontext is the light handle every native called from script makes on entry.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "base/weak.h"
#include "dom/document.h"
#include "dom/ports/document_resources.h"
#include "quickjs.h"
#include "xdomjs/runtime.h"
#include "xdomjs/script_host.h"

namespace html {
class view;
}

namespace qjs {

class object_proxy;
class wrapper_ref;

class context : public html::script_context {
 public:
  // Timers fire no sooner than this after they were set.
  static constexpr uint32_t min_timer_delay_ms = 16;

  // A context for `doc` (may be null) on the thread's runtime; `host` outlives the context.
  context(html::document* doc, script_host* host, tool::handle<runtime> rt = get_runtime());
  ~context() override;
  context(const context&) = delete;
  context& operator=(const context&) = delete;

  // The context behind an engine context, or null for one that is not ours.
  static context* of(JSContext* ctx);

  JSContext* ctx() const { return ctx_; }
  runtime& rt() const { return *rt_; }
  script_host* host() const { return host_; }
  html::document* document() const { return doc_.lock().ptr(); }
  html::view* view() const;

  // ---- running scripts ----------------------------------------------------------------------
  // Runs a classic script; an exception is reported and gives false. The result, when asked for,
  // is a new reference (undefined on failure).
  bool eval(tool::chars source, tool::chars url, JSValue* result = nullptr);
  // Runs module source under the URL (its imports resolve against it); false when it throws.
  bool eval_module(tool::chars source, tool::chars url);
  // The module at the URL, loaded and run once per context: its namespace object (new reference),
  // or null when the load failed (the loader's exception is then pending).
  JSValue import_module(tool::chars url);
  // Runs the SCRIPT elements of the document in order (classic or type "module", inline or by
  // "src"), then marks the document loaded. False when one of them failed.
  bool run_document_scripts();
  // Markup that a running document script writes: parsed in after its SCRIPT element once the
  // script ends. A script writes at most this many characters: past it, what it wrote is dropped.
  static constexpr size_t max_written_chars = size_t(8) << 20;
  enum write_result { WRITE_KEPT, WRITE_NOT_LOADING, WRITE_TOO_LONG };
  write_result write_markup(tool::wchars markup);
  // Calls a function within the time limit; the exception marker when it threw.
  JSValue call(JSValueConst fn, JSValueConst this_val, int argc, JSValueConst* argv);

  // Offers the exception (the pending one when none is given) to the script's unhandled-exception
  // handler when one is set, else writes its message and stack to the debug output.
  void report_exception(JSValue ex = JS_UNINITIALIZED);
  void set_unhandled_exception_handler(JSValueConst fn);
  // Script diagnostics (subsystem 3) to the host's debug output.
  void debug_output(unsigned severity, tool::wchars text);
  // The host goes before the context: nothing is asked of it any more.
  void forget_host() { host_ = nullptr; }

  // ---- pumping -------------------------------------------------------------------------------
  // Asks the host to run the pending promise jobs when there are any.
  void request_job_pump();
  // Runs the pending promise jobs of the runtime (at most `limit`), reporting exceptions; answers
  // whether jobs remain.
  bool run_jobs(int limit = 1000);
  // Fires the timers due by now; answers how many fired.
  int run_due_timers();
  // When the next timer falls due (sys::now_100ns ticks), 0 for none.
  uint64_t next_timer_due() const;
  // Calls the animation-frame callbacks requested so far; answers how many ran.
  int run_animation_frames();

  // ---- timers (the script globals call these) -----------------------------------------------
  int32_t set_timer(JSValueConst fn, uint32_t delay_ms, bool repeat, int argc, JSValueConst* argv);
  void clear_timer(int32_t id);
  int32_t request_frame(JSValueConst fn);
  void cancel_frame(int32_t id);

  // ---- script objects held by native code ---------------------------------------------------
  void attach(object_proxy* p);
  void detach(object_proxy* p);
  // Wrappers held in node slots: let go of when the context goes.
  void attach(wrapper_ref* w);
  void detach(wrapper_ref* w);

  // ---- nodes made by script -----------------------------------------------------------------
  // Appends the node to the context's holding fragment (made on first need; its parent link
  // names the document without it being one of its children), where it stays until a script
  // inserts it elsewhere. The fragment is unloaded with what it holds when the context goes.
  void adopt_element(html::node* n);

 private:
  struct timer {
    int32_t id;
    uint64_t due;
    uint32_t delay_ms;
    bool repeat;
    JSValue fn;
    std::vector<JSValue> args;
  };
  struct frame {
    int32_t id;
    JSValue fn;
  };
  void define_globals();
  bool run_script_element(html::document* d, html::element* el, int index);
  void free_timer(timer& t);
  void ask_for_timer();
  int32_t next_id();

  tool::handle<runtime> rt_;
  JSContext* ctx_ = nullptr;
  tool::weak_handle<html::document> doc_;
  script_host* host_;
  JSValue unhandled_handler_ = JS_UNDEFINED;
  // Timers by id, and their (due, id) pairs in the order they fall due: setting, clearing and
  // firing one costs O(log n) however many wait.
  std::map<int32_t, timer> timers_;
  std::set<std::pair<uint64_t, int32_t>> due_order_;
  std::vector<frame> frames_;
  int32_t next_timer_id_ = 1;
  object_proxy* proxies_ = nullptr;
  wrapper_ref* wrappers_ = nullptr;
  tool::handle<html::element> holding_;
  html::element* running_script_ = nullptr;  // held by run_document_scripts
  tool::ustring written_;
};

// The handle every native called from script makes on entry: the script context of the call and,
// through it, the context's document and view (either may be null).
class xcontext {
 public:
  explicit xcontext(JSContext* c) : ctx(c), pctx(context::of(c)) {}
  html::document* document() const { return pctx ? pctx->document() : nullptr; }
  html::view* view() const { return pctx ? pctx->view() : nullptr; }
  JSValue new_string(tool::chars utf8) const { return JS_NewStringLen(ctx, utf8.start, utf8.length); }

  JSContext* ctx;
  context* pctx;
};

// The view's promise jobs: asks the host of the call's context to run them when any wait.
void request_job_pump(JSContext* ctx);
// The exception of the call's context reported (see context::report_exception).
void report_exception(JSContext* ctx, JSValue ex = JS_UNINITIALIZED);
// Script diagnostics of the call's context to its view's debug output (the process-wide sink
// without a context).
void debug_output(JSContext* ctx, unsigned severity, tool::wchars text);

}  // namespace qjs
