/*
 * Routes debug text from the engine to whoever listens. debug_printf formats a message and hands
 * it to the current view, or to the engine-wide callback when there is no view. A view gives it to
 * its own sink if it has one; otherwise it forwards the text and, in debug mode, keeps it in a
 * ring that set_debug_sink replays to the next sink.
 */
#include <atomic>
#include <cstdarg>

#include "base/utf.h"
#include "view/host_view.h"

namespace html {
namespace {

std::atomic<debug_output_callback> engine_callback{nullptr};
std::atomic<void*> engine_callback_param{nullptr};
std::atomic<bool> engine_debug{false};

void to_engine_callback(int subsystem, int severity, tool::wchars text) {
  if (debug_output_callback cb = engine_callback.load())
    cb(engine_callback_param.load(), subsystem, severity, text.start, text.length);
}

}  // namespace

void set_debug_output_callback(debug_output_callback cb, void* param) {
  // The parameter goes in before the callback and to_engine_callback loads them the other way
  // round, so a thread that sees the new callback finds its parameter in place.
  engine_callback_param.store(param);
  engine_callback.store(cb);
}

bool engine_debug_mode() { return engine_debug.load(); }
void set_engine_debug_mode(bool on) { engine_debug.store(on); }

void debug_printf(int subsystem, int severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tool::string narrow = tool::string::format_args(format, args);
  va_end(args);
  tool::ustring text = tool::utf8_to_ustring(narrow());
  if (host_view* v = host_view::current())
    v->debug_output(subsystem, severity, text());
  else
    to_engine_callback(subsystem, severity, text());
}

void host_view::debug_output(int subsystem, int severity, tool::wchars text) {
  if (debug_sink_) {
    // The sink is away while it runs: what it prints itself does not come back to it.
    tool::handle<debug_output_sink> sink = std::move(debug_sink_);
    debug_sink_.release();
    sink->output(subsystem, severity, text);
    debug_sink_ = sink;
    return;
  }
  debug_forward(subsystem, severity, text);
  if (!debug_mode()) return;
  debug_entry& e = debug_ring_[debug_write_];
  e.subsystem = subsystem;
  e.severity = severity;
  e.text = tool::ustring(text);
  // After the step, equal read and write indices can mean an empty or a full ring; debug_count_
  // tells them apart.
  debug_write_ = (debug_write_ + 1) % debug_ring_size;
  if (debug_count_ == debug_ring_size)
    debug_read_ = debug_write_;  // full: the oldest entry was overwritten
  else
    ++debug_count_;
}

void host_view::debug_forward(int subsystem, int severity, tool::wchars text) {
  if (debug_forward_sink_)
    debug_forward_sink_->output(subsystem, severity, text);
  else
    to_engine_callback(subsystem, severity, text);
}

void host_view::set_debug_sink(debug_output_sink* sink) {
  debug_sink_ = sink;
  while (debug_count_ > 0 && debug_sink_) {
    // The entry leaves the ring before the sink runs, so a nested call here goes on with the next
    // entry instead of repeating this one.
    debug_entry e = debug_ring_[debug_read_];
    debug_ring_[debug_read_] = debug_entry();
    debug_read_ = (debug_read_ + 1) % debug_ring_size;
    --debug_count_;
    tool::handle<debug_output_sink> s = debug_sink_;
    s->output(e.subsystem, e.severity, e.text());
  }
}

}  // namespace html
