/*
 * Runs scripts for one document on an engine context and owns the native state that hangs on it:
 * timers, frame callbacks, and the lists of proxies and wrappers. Scripts enter through eval,
 * eval_module, import_module and call, each inside a runtime::entry, after which the host is asked
 * for a pump if promise jobs wait. The host later drives run_jobs, run_due_timers and
 * run_animation_frames, which pass script exceptions to report_exception. The engine context
 * carries a pointer back to its context object, so static callbacks find it through context::of;
 * the destructor clears that pointer before giving up the engine context.
 */
#include "xdomjs/context.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/window_class.h"
#include <algorithm>
#include "base/debug_output.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/tag_table.h"
#include "dom/attribute_names.h"
#include "dom/data_holders.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "sys/kernel/clock.h"
#include "dom/document_fragment.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/globals.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/script_url.h"
#include "xdomjs/storage_module.h"
#include "xdomjs/uv/sys_module.h"
#include "xdomjs/vnode.h"

namespace qjs {

namespace {

// Subsystem code and severities of script diagnostics on the debug output.
constexpr unsigned script_subsystem = 3;
constexpr unsigned severity_error = 2;

// The engine frees the returned name with its own allocator, so the result has to be a js_strdup
// copy and not a pointer into the local string.
char* normalize_module_name(JSContext* ctx, const char* base, const char* name, void*) {
  tool::string resolved = resolve_module_name(tool::chars(base), tool::chars(name));
  return js_strdup(ctx, resolved.c_str());
}

// Refused names are tested first, then built-in modules, and only then is the host asked, so a
// host file cannot stand in for a built-in name. Each null return leaves an exception pending,
// which the engine turns into the failure of the import.
JSModuleDef* load_module(JSContext* ctx, const char* name, void*) {
  if (const char* reason = refused_builtin_module(ctx, name)) {
    JS_ThrowReferenceError(ctx, "module '%s' %s", name, reason);
    return nullptr;
  }
  if (JSModuleDef* m = builtin_module(ctx, name)) return m;
  context* c = context::of(ctx);
  tool::array<uint8_t> data;
  // A context being torn down has no opaque pointer left, and forget_host leaves no host: both end
  // in the same load error as a missing file.
  if (!c || !c->host() || !c->host()->load_script(tool::string(name), data)) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
    return nullptr;
  }
  // The compiler reads the text up to a NUL after it, which a loaded file does not end with.
  size_t length = size_t(data.length());
  // The length was taken before this push, so the NUL is not counted as source. For an empty file
  // it also gives &data[0] an element to refer to.
  data.push(0);
  // Compiling without running lets the engine link the imports of this module first and run it
  // afterwards in dependency order.
  JSValue fn = JS_Eval(ctx, reinterpret_cast<const char*>(&data[0]), length, name,
                       JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(fn)) return nullptr;
  auto* m = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(fn));
  JS_FreeValue(ctx, fn);  // the context keeps the compiled module
  return m;
}

// The engine calls this again with is_handled set when a handler is attached later, and that call
// has nothing to report. The reason is borrowed while report_exception consumes its argument,
// hence the extra reference.
void track_rejection(JSContext* ctx, JSValueConst, JSValueConst reason, JS_BOOL is_handled, void*) {
  if (is_handled) return;
  if (context* c = context::of(ctx)) c->report_exception(JS_DupValue(ctx, reason));
}

// ASCII case-insensitive comparison of a type attribute with a known type.
bool same_type(tool::wchars text, const char* known) {
  size_t n = strlen(known);
  if (text.length != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != char16_t(known[i])) return false;
  }
  return true;
}

bool is_module_type(const tool::ustring& type) { return same_type(type(), "module"); }

// A SCRIPT without a type attribute reads as the empty string and so counts as classic. Apart from
// ASCII case the match is exact: "Text/JavaScript" is classic, while "text/javascript;
// charset=utf-8" is neither classic nor a module and its element is skipped.
bool is_classic_type(const tool::ustring& type) {
  for (const char* c :
       {"", "text/javascript", "application/javascript", "text/ecmascript", "application/ecmascript"})
    if (same_type(type(), c)) return true;
  return false;
}

}  // namespace

context::context(html::document* doc, script_host* host, tool::handle<runtime> rt)
    : rt_(std::move(rt)), doc_(doc), host_(host) {
  ctx_ = JS_NewContext(rt_->rt());
  if (!ctx_) throw std::bad_alloc();
  // This has to come before define_globals, since context::of answers null for the engine context
  // until the pointer is set.
  JS_SetContextOpaque(ctx_, this);
  JS_AddIntrinsicBigFloat(ctx_);
  JS_AddIntrinsicBigDecimal(ctx_);
  JS_AddIntrinsicOperators(ctx_);
  JS_EnableBignumExt(ctx_, 1);
  // The loader and the rejection tracker belong to the runtime, not to one context. Each context
  // installs the same functions with a null opaque, and these tell contexts apart by the JSContext
  // they are given.
  JS_SetModuleLoaderFunc(rt_->rt(), &normalize_module_name, &load_module, nullptr);
  JS_SetHostPromiseRejectionTracker(rt_->rt(), &track_rejection, nullptr);
  define_globals();
}

// Everything that holds script values or may call into the engine is released first, while ctx_
// still works. The engine context goes last.
context::~context() {
  close_open_storages(ctx_);
  close_sys_handles(ctx_);
  if (holding_) {
    // The fragment is moved out of the member first, so the member is already empty while the
    // nodes are unbound and removed.
    tool::handle<html::element> fragment = std::move(holding_);
    holding_ = nullptr;
    fragment->unbind(nullptr);
    fragment->remove_all_children(nullptr);
  }
  // Each round takes the current head and unlinks it before telling it to forget, so the loop
  // advances even if letting go of one wrapper removes others from the list. The proxies below are
  // handled the same way.
  while (wrappers_) {
    wrapper_ref* w = wrappers_;
    detach(w);
    w->forget();
  }
  while (proxies_) {
    object_proxy* p = proxies_;
    detach(p);
    p->detach();
  }
  for (auto& [id, t] : timers_) free_timer(t);
  timers_.clear();
  due_order_.clear();
  for (frame& f : frames_) JS_FreeValue(ctx_, f.fn);
  frames_.clear();
  JS_FreeValue(ctx_, unhandled_handler_);
  // Jobs queued for this context may outlive it in the runtime: they must not find it.
  JS_SetContextOpaque(ctx_, nullptr);
  // This drops one reference; jobs still queued in the runtime can hold others. The rt_ member is
  // released only after this body, so the runtime is still there for the call.
  JS_FreeContext(ctx_);
}

context* context::of(JSContext* ctx) {
  return ctx ? static_cast<context*>(JS_GetContextOpaque(ctx)) : nullptr;
}

// The host's view wins. The document's own view serves when there is no host or the host has no
// view, and the answer may still be null.
html::view* context::view() const {
  if (host_)
    if (html::view* v = host_->host_view()) return v;
  html::document* d = document();
  return d ? d->get_view() : nullptr;
}

void context::define_globals() {
  JSValue global = JS_GetGlobalObject(ctx_);
  define_console(ctx_, global);
  define_timers(ctx_, global);
  define_jsx(ctx_, global);
  define_zurared(ctx_, global);
  define_misc_globals(ctx_, global);
  define_tokenizer(ctx_, global);
  define_url(ctx_, global);
  define_dom_classes(ctx_, global);
  define_navigator(ctx_, global);
  define_graphics_classes(ctx_, global);
  define_unit_values(ctx_, global);
  define_window_class(ctx_, global);
  define_fetch(ctx_, global);
  define_websocket(ctx_, global);
  define_audio(ctx_, global);
  // The runtime's variables are set after the built-in globals, so a variable can take the place
  // of a built-in of the same name. JS_SetPropertyStr consumes the converted value, which is why
  // nothing is freed in the loop.
  const auto& vars = rt_->global_variables();
  for (int i = 0; i < vars.size(); ++i)
    JS_SetPropertyStr(ctx_, global, vars.key(i).c_str(), value_to_script(ctx_, vars.value(i)));
  JS_FreeValue(ctx_, global);
}

// ---- running scripts ----------------------------------------------------------------------------

bool context::eval(tool::chars source, tool::chars url, JSValue* result) {
  tool::string name(url);
  tool::string code(source);  // the engine wants a terminating zero
  runtime::entry in(*rt_);
  JSValue r = JS_Eval(ctx_, code.c_str(), code.length(), name.c_str(), JS_EVAL_TYPE_GLOBAL);
  bool ok = !JS_IsException(r);
  if (!ok) report_exception();
  if (result)
    *result = r;
  else
    JS_FreeValue(ctx_, r);
  request_job_pump();
  return ok;
}

bool context::eval_module(tool::chars source, tool::chars url) {
  tool::string name(url);
  tool::string code(source);
  runtime::entry in(*rt_);
  JSValue r = JS_Eval(ctx_, code.c_str(), code.length(), name.c_str(), JS_EVAL_TYPE_MODULE);
  bool ok = !JS_IsException(r);
  if (!ok) report_exception();
  JS_FreeValue(ctx_, r);
  request_job_pump();
  return ok;
}

// Makes an asynchronous import look synchronous: a small script function starts the import and
// notes its outcome in a box object, and promise jobs are then run here until the box says done.
JSValue context::import_module(tool::chars url) {
  // A dynamic import settles through promise jobs; the module itself is cached by the engine
  // under its resolved name, so a URL is loaded and run once per context.
  static const char importer[] =
      "(function (url, box) { import(url).then(function (ns) { box.ns = ns; box.done = true; },"
      " function (e) { box.error = e; box.failed = true; box.done = true; }); })";
  runtime::entry in(*rt_);
  JSValue fn = JS_Eval(ctx_, importer, sizeof(importer) - 1, "<import>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(fn)) return JS_NULL;
  JSValue box = JS_NewObject(ctx_);
  // JS_Call only borrows its arguments, so both references made here are released after the call.
  // The box keeps its first reference for the reads that follow.
  JSValue args[2] = {new_string(ctx_, url), JS_DupValue(ctx_, box)};
  JSValue r = JS_Call(ctx_, fn, JS_UNDEFINED, 2, args);
  JS_FreeValue(ctx_, args[0]);
  JS_FreeValue(ctx_, args[1]);
  JS_FreeValue(ctx_, fn);
  if (JS_IsException(r)) {
    JS_FreeValue(ctx_, box);
    return JS_NULL;
  }
  JS_FreeValue(ctx_, r);
  // The jobs run here are the runtime's, not just those of this import. The count bounds jobs that
  // keep queuing more, and an empty queue ends the wait for a module that depends on something
  // other than a job, such as a timer.
  for (int guard = 0; guard < 100000; ++guard) {
    JSValue done = JS_GetPropertyStr(ctx_, box, "done");
    bool settled = JS_ToBool(ctx_, done) > 0;
    JS_FreeValue(ctx_, done);
    if (settled) break;
    JSContext* job_ctx = nullptr;
    int ran = JS_ExecutePendingJob(rt_->rt(), &job_ctx);
    // The pending exception is kept by the runtime, so it can be taken through ctx_ whichever
    // context the job ran in.
    if (ran < 0) report_exception();
    if (ran == 0) break;
  }
  JSValue failed = JS_GetPropertyStr(ctx_, box, "failed");
  bool bad = JS_ToBool(ctx_, failed) > 0;
  JS_FreeValue(ctx_, failed);
  JSValue out;
  if (bad) {
    // The caught error is made pending again, so a caller that gets null can pick it up with
    // report_exception(). JS_Throw consumes the reference read from the box.
    JS_Throw(ctx_, JS_GetPropertyStr(ctx_, box, "error"));
    out = JS_NULL;
  } else {
    out = JS_GetPropertyStr(ctx_, box, "ns");
    // An import that has not settled when the loop ends has no ns yet, and null is returned for it
    // too.
    if (JS_IsUndefined(out)) out = JS_NULL;
  }
  JS_FreeValue(ctx_, box);
  request_job_pump();
  return out;
}

// The list of scripts is fixed before the first one runs. SCRIPT elements added during the run, by
// script or by written markup, are not part of this pass.
bool context::run_document_scripts() {
  html::document* d = document();
  if (!d) return false;
  bool all_ok = true;
  if (d->scripts_enabled) {
    tool::string doc_url = d->document_url();
    int index = 0;
    // SCRIPT elements in document order; handles keep them while scripts change the tree.
    tool::array<tool::handle<html::element>> scripts;
    // Documents inside frames run theirs in contexts of their own.
    for (html::element* e = d->next_in_subtree(d); e;) {
      if (e->is_document()) {
        e = e->next_after_subtree(d);
        continue;
      }
      if (e->tag == html::TAG_SCRIPT) scripts.push(tool::handle<html::element>(e));
      e = e->next_in_subtree(d);
    }
    for (const tool::handle<html::element>& el : scripts()) {
      ++index;
      // write_markup accepts text only while this is set. It is reset before the written markup is
      // parsed in.
      running_script_ = el.ptr();
      written_.clear();
      bool ok = run_script_element(d, el.ptr(), index);
      running_script_ = nullptr;
      // The script may have unloaded the document or removed its own element. Without the element
      // in the tree there is no place to insert after, and the text is dropped.
      if (written_.length() && document() == d && el->parent_ptr()) {
        // The UTF-8 byte order mark tells the parser how the bytes are encoded.
        tool::string bytes("\xEF\xBB\xBF");
        bytes += tool::ustring_to_utf8(written_());
        html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.length()), doc_url);
        tool::handle<html::element> at = el;
        html::insert_html(view(), in, d, d, at, html::INSERT_AFTER, 0);
      }
      written_.clear();
      all_ok = all_ok && ok;
      if (!document()) break;  // a script unloaded the document
    }
  }
  // The document is looked up again because a script may have unloaded it. It is marked loaded
  // even when scripts are disabled or some of them failed.
  if (html::document* now = document()) now->load_state = html::DOC_LOADED;
  run_jobs();
  return all_ok;
}

// An element of unknown type counts as success, so data blocks do not make run_document_scripts
// answer false. The index serves only to give inline modules distinct names.
bool context::run_script_element(html::document* d, html::element* el, int index) {
  tool::string doc_url = d->document_url();
  tool::ustring type = el->attributes.find(html::ATTR_TYPE, u"");
  bool module = is_module_type(type);
  if (!module && !is_classic_type(type)) return true;
  tool::ustring src;
  // An empty src is treated as absent, and the element's own text is run.
  if (el->attributes.get(html::ATTR_SRC, src) && src.length()) {
    tool::string url = resolve_script_url(doc_url(), tool::ustring_to_utf8(src())());
    if (module) {
      JSValue ns = import_module(url());
      bool ok = !JS_IsNull(ns);
      if (!ok) report_exception();
      JS_FreeValue(ctx_, ns);
      return ok;
    }
    tool::array<uint8_t> data;
    if (!host_ || !host_->load_script(url, data)) {
      debug_output(severity_error,
                   tool::utf8_to_ustring(tool::string::format("failed to load script %s\n", url.c_str())())());
      return false;
    }
    // An empty file has no first element to take the address of, so it is passed as a null pointer
    // with length 0.
    return eval(tool::chars(reinterpret_cast<const char*>(data.length() ? &data[0] : nullptr), data.length()),
                url());
  }
  // Lines of reports and stacks count from the start of the file: the text is run from the line
  // of its SCRIPT tag.
  tool::string code;
  int32_t line = html::source_line_number(*el);
  if (line > 1) code = tool::string('\n', size_t(line - 1));
  code += tool::ustring_to_utf8(el->text_content()());
  if (module) {
    tool::string name = tool::string::format("%s#script-%d", doc_url.c_str(), index);
    return eval_module(code(), name());
  }
  return eval(code(), doc_url());
}

// The limit counts UTF-16 units and a total of exactly 8388608 is still kept. When a write would
// pass it, the earlier text of the script is dropped as well, and a later write starts again from
// empty.
context::write_result context::write_markup(tool::wchars markup) {
  if (!running_script_) return WRITE_NOT_LOADING;
  if (size_t(written_.length()) + markup.length > max_written_chars) {
    written_.clear();
    return WRITE_TOO_LONG;
  }
  written_ += markup;
  return WRITE_KEPT;
}

// An exception is left pending for the caller, who must report it or pass it on. Jobs are
// requested even then, since the function may have queued some before it threw.
JSValue context::call(JSValueConst fn, JSValueConst this_val, int argc, JSValueConst* argv) {
  runtime::entry in(*rt_);
  JSValue r = JS_Call(ctx_, fn, this_val, argc, argv);
  request_job_pump();
  return r;
}

// ---- exceptions ---------------------------------------------------------------------------------

void context::set_unhandled_exception_handler(JSValueConst fn) {
  JS_FreeValue(ctx_, unhandled_handler_);
  // Anything that is not a function removes the handler, and exceptions go to the debug output
  // again.
  unhandled_handler_ = JS_IsFunction(ctx_, fn) ? JS_DupValue(ctx_, fn) : JS_UNDEFINED;
}

void context::debug_output(unsigned severity, tool::wchars text) {
  if (host_)
    host_->debug_output(script_subsystem, severity, text);
  else
    tool::debug_output(script_subsystem, severity, text.start, unsigned(text.length));
}

void debug_output(JSContext* ctx, unsigned severity, tool::wchars text) {
  if (context* c = context::of(ctx))
    c->debug_output(severity, text);
  else
    tool::debug_output(script_subsystem, severity, text.start, unsigned(text.length));
}

namespace {
void write_exception(JSContext* ctx, JSValueConst ex) {
  tool::ustring text = value_to_wstring(ctx, ex);
  if (JS_IsObject(ex)) {
    JSValue stack = JS_GetPropertyStr(ctx, ex, "stack");
    // Reading the stack can itself throw, for example from a getter. That second exception is
    // taken and dropped so it does not stay pending over the one being written.
    if (JS_IsException(stack)) JS_FreeValue(ctx, JS_GetException(ctx));
    if (!JS_IsUndefined(stack) && !JS_IsException(stack)) {
      text += u'\n';
      text += value_to_wstring(ctx, stack);
    }
    JS_FreeValue(ctx, stack);
  }
  if (!text.length() || text[text.length() - 1] != u'\n') text += u'\n';
  debug_output(ctx, severity_error, text());
}
}  // namespace

// Consumes the reference in ex. The uninitialized marker stands for the pending exception, because
// undefined and null are values a script can throw.
void context::report_exception(JSValue ex) {
  if (JS_IsUninitialized(ex)) ex = JS_GetException(ctx_);
  if (rt_->take_memory_exhausted() && JS_IsNull(ex)) {
    // The engine could not make its error object: say what happened.
    static const char16_t text[] = u"InternalError: out of memory\n";
    debug_output(severity_error, tool::wchars(text, std::size(text) - 1));
    return;
  }
  if (JS_IsFunction(ctx_, unhandled_handler_)) {
    // The handler may replace itself through set_unhandled_exception_handler, which frees the
    // stored reference. This one keeps the function alive until the call returns.
    JSValue handler = JS_DupValue(ctx_, unhandled_handler_);
    JSValue r = JS_Call(ctx_, handler, JS_UNDEFINED, 1, &ex);
    JS_FreeValue(ctx_, handler);
    if (JS_IsException(r)) {
      // The handler failed too: both go to the debug output.
      JSValue again = JS_GetException(ctx_);
      write_exception(ctx_, ex);
      write_exception(ctx_, again);
      JS_FreeValue(ctx_, again);
    }
    JS_FreeValue(ctx_, r);
  } else {
    write_exception(ctx_, ex);
  }
  JS_FreeValue(ctx_, ex);
}

// ---- pumping ------------------------------------------------------------------------------------

void context::request_job_pump() {
  if (host_ && rt_->has_pending_jobs()) host_->request_job_pump();
}

// The limit keeps jobs that queue further jobs from holding the host indefinitely; the answer
// tells it whether to come back. Each job has its own runtime::entry, which has ended by the time
// an exception is reported.
bool context::run_jobs(int limit) {
  for (int i = 0; i < limit; ++i) {
    JSContext* job_ctx = nullptr;
    int r;
    {
      runtime::entry in(*rt_);
      r = JS_ExecutePendingJob(rt_->rt(), &job_ctx);
    }
    if (r == 0) break;
    if (r < 0) {
      // The queue is shared by the runtime, so the job may belong to another context, which then
      // does the reporting. If that context is already gone, the exception is taken and dropped.
      context* c = context::of(job_ctx);
      if (c)
        c->report_exception();
      else
        JS_FreeValue(job_ctx, JS_GetException(job_ctx));
    }
  }
  return rt_->has_pending_jobs();
}

int32_t context::next_id() {
  // Ids of timers and frames share one count; one still in use after a wrap is skipped.
  for (;;) {
    int32_t id = next_timer_id_++;
    if (next_timer_id_ <= 0) next_timer_id_ = 1;
    if (!timers_.count(id)) return id;
  }
}

int32_t context::set_timer(JSValueConst fn, uint32_t delay_ms, bool repeat, int argc, JSValueConst* argv) {
  if (delay_ms < min_timer_delay_ms) delay_ms = min_timer_delay_ms;
  timer t;
  t.id = next_id();
  // The clock counts 100 ns ticks, 10000 to the millisecond. A delay of 0 is first raised to 16 ms
  // and so falls due 160000 ticks from now.
  t.due = sys::now_100ns() + uint64_t(delay_ms) * 10000;
  t.delay_ms = delay_ms;
  t.repeat = repeat;
  t.fn = JS_DupValue(ctx_, fn);
  for (int i = 0; i < argc; ++i) t.args.push_back(JS_DupValue(ctx_, argv[i]));
  int32_t id = t.id;
  // This is tested before the insertion, while the set holds only the other timers. Equal due
  // times are ordered by id.
  bool earliest = due_order_.empty() || std::make_pair(t.due, id) < *due_order_.begin();
  due_order_.emplace(t.due, id);
  timers_.emplace(id, std::move(t));
  // The host is asked again only when this timer comes before every other one.
  if (earliest) ask_for_timer();
  return id;
}

void context::free_timer(timer& t) {
  JS_FreeValue(ctx_, t.fn);
  for (JSValue& a : t.args) JS_FreeValue(ctx_, a);
  t.args.clear();
  t.fn = JS_UNDEFINED;
}

// An unknown id is ignored. The timer leaves both containers before its values are freed;
// due_order_ is searched by the stored due time, so t.due and the pair in the set must change
// together.
void context::clear_timer(int32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  due_order_.erase({it->second.due, id});
  timer gone = std::move(it->second);
  timers_.erase(it);
  free_timer(gone);
}

uint64_t context::next_timer_due() const { return due_order_.empty() ? 0 : due_order_.begin()->first; }

void context::ask_for_timer() {
  if (uint64_t due = next_timer_due(); due && host_) host_->request_timer(due);
}

// The time is read once, and every delay is at least 16 ms, so a timer set or repeated during the
// run cannot be due again within it and the loop ends.
int context::run_due_timers() {
  uint64_t now = sys::now_100ns();
  // Earliest first. A callback may clear timers still waiting here; the timers it sets and the
  // repeating ones fall due after now, so they wait for a later run.
  int fired = 0;
  while (!due_order_.empty() && due_order_.begin()->first <= now) {
    int32_t id = due_order_.begin()->second;
    due_order_.erase(due_order_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    timer& t = it->second;
    // The callback may clear its own timer, which frees the stored function and arguments. The
    // call works on references of its own.
    JSValue fn = JS_DupValue(ctx_, t.fn);
    std::vector<JSValue> args;
    for (JSValue a : t.args) args.push_back(JS_DupValue(ctx_, a));
    if (t.repeat) {
      // The next due time counts from now, not from the missed one. A 100 ms interval served 350
      // ms late fires once and then again 100 ms from now, without catching up.
      t.due = now + uint64_t(t.delay_ms) * 10000;
      due_order_.emplace(t.due, id);
    } else {
      // A one-shot timer is gone before its callback runs, so clearing its own id from inside
      // finds nothing.
      timer gone = std::move(t);
      timers_.erase(it);
      free_timer(gone);
    }
    JSValue r = call(fn, JS_UNDEFINED, int(args.size()), args.data());
    if (JS_IsException(r)) report_exception();
    JS_FreeValue(ctx_, r);
    JS_FreeValue(ctx_, fn);
    for (JSValue& a : args) JS_FreeValue(ctx_, a);
    ++fired;
  }
  run_jobs();
  ask_for_timer();
  return fired;
}

int32_t context::request_frame(JSValueConst fn) {
  int32_t id = next_id();
  frames_.push_back(frame{id, JS_DupValue(ctx_, fn)});
  // One request to the host covers all callbacks waiting for the same frame. run_animation_frames
  // empties the list first, so a callback that asks for another frame triggers a new request.
  if (host_ && frames_.size() == 1) host_->request_animation_frame();
  return id;
}

void context::cancel_frame(int32_t id) {
  for (size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i].id == id) {
      JS_FreeValue(ctx_, frames_[i].fn);
      frames_.erase(frames_.begin() + ptrdiff_t(i));
      return;
    }
}

int context::run_animation_frames() {
  // Callbacks requested while these run wait for the next frame.
  std::vector<frame> now;
  now.swap(frames_);
  // All callbacks of a frame get the same time in milliseconds, with the fraction kept: 15000
  // ticks become 1.5.
  JSValue stamp = JS_NewFloat64(ctx_, double(sys::now_100ns()) / 10000.0);
  for (frame& f : now) {
    JSValue r = call(f.fn, JS_UNDEFINED, 1, &stamp);
    if (JS_IsException(r)) report_exception();
    JS_FreeValue(ctx_, r);
    JS_FreeValue(ctx_, f.fn);
  }
  run_jobs();
  return int(now.size());
}

// ---- proxies and wrappers ------------------------------------------------------------------------

namespace {

// The context's lists of what it lets go of when it goes: linked through each item's next and prev.
template <typename T>
void link_first(T*& head, T* item) {
  item->prev = nullptr;
  item->next = head;
  if (head) head->prev = item;
  head = item;
}

template <typename T>
void unlink(T*& head, T* item) {
  // An item that is in no list has null links and is not the head, so unlinking it changes nothing
  // and detaching twice is harmless.
  if (item->prev)
    item->prev->next = item->next;
  else if (head == item)
    head = item->next;
  if (item->next) item->next->prev = item->prev;
  item->next = item->prev = nullptr;
}

}  // namespace

void context::attach(object_proxy* p) { link_first(proxies_, p); }
void context::detach(object_proxy* p) { unlink(proxies_, p); }
void context::attach(wrapper_ref* w) { link_first(wrappers_, w); }
void context::detach(wrapper_ref* w) { unlink(wrappers_, w); }

// With no document the fragment is left without a parent. Nodes are appended with a null view.
void context::adopt_element(html::node* n) {
  if (!n) return;
  if (!holding_) {
    holding_ = new html::document_fragment();
    if (html::document* d = document()) holding_->parent = static_cast<html::element*>(d);
  }
  holding_->append_child(n, nullptr);
}

void request_job_pump(JSContext* ctx) {
  if (context* c = context::of(ctx)) c->request_job_pump();
}

// The exception is consumed in either case: without a context it is taken from the engine and
// dropped, so it does not stay pending.
void report_exception(JSContext* ctx, JSValue ex) {
  if (context* c = context::of(ctx)) {
    c->report_exception(ex);
  } else {
    if (JS_IsUninitialized(ex)) ex = JS_GetException(ctx);
    JS_FreeValue(ctx, ex);
  }
}

}  // namespace qjs
