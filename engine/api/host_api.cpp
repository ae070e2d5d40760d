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
#include "xdomjs/runtime.h"

namespace halvir {

namespace {

int show_window(HWINDOW hwnd, int show_mode) {
  if (!hwnd) return 0;
  ShowWindow(hwnd, show_mode);
  return 1;
}

intptr_t window_proc_no_default(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                int* handled) {
  if (!handled) return 0;
  return mswin::window_message_handler(hwnd, message, wparam, lparam, handled);
}

intptr_t window_proc(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam) {
  int handled = 0;
  LRESULT r = mswin::window_message_handler(hwnd, message, wparam, lparam, &handled);
  return handled ? r : DefWindowProcW(hwnd, message, wparam, lparam);
}

void set_callback(HWINDOW hwnd, halvir_host_callback callback, void* param) {
  set_host_callback(hwnd, callback, param);
}

int set_option(HWINDOW hwnd, uint32_t option, uintptr_t value) {
  // Options of a window need its view, which this build does not make yet.
  if (hwnd) return 0;
  return set_engine_option(option, value) ? 1 : 0;
}

int set_master_css(const uint8_t* utf8, uint32_t length) {
  if (!utf8 || !length) return 0;
  html::set_master_style_sheet(tool::bytes(utf8, length), false);
  return 1;
}

int append_master_css(const uint8_t* utf8, uint32_t length) {
  if (!utf8 || !length) return 0;
  html::set_master_style_sheet(tool::bytes(utf8, length), true);
  return 1;
}

int setup_debug_output(HWINDOW hwnd, void* param, halvir_debug_output callback) {
  if (hwnd) return 0;  // a window's own output needs its view
  tool::set_debug_output(callback, callback ? param : nullptr);
  return 1;
}

HARCHIVE open_archive(const uint8_t* bytes, uint32_t length) {
  if (!bytes || !length) return nullptr;
  tool::handle<html::resource_archive> archive = html::open_resource_archive(tool::bytes(bytes, length));
  if (!archive || archive->item_count() == 0) return nullptr;
  archive->add_ref();  // given back by close_archive
  return reinterpret_cast<HARCHIVE>(archive.ptr());
}

int get_archive_item(HARCHIVE archive, const char16_t* path, const uint8_t** bytes, uint32_t* length) {
  if (!archive || !path || !bytes || !length) return 0;
  auto* reader = reinterpret_cast<html::resource_archive*>(archive);
  tool::bytes found = reader->lookup(tool::wchars(path, std::char_traits<char16_t>::length(path)));
  if (!found.start) return 0;
  *bytes = found.start;
  *length = uint32_t(found.length);
  return 1;
}

int close_archive(HARCHIVE archive) {
  if (!archive) return 0;
  reinterpret_cast<html::resource_archive*>(archive)->release();
  return 1;
}

uint32_t make_atom(const char* name) {
  if (!name) return 0;
  // The calling thread's script runtime is kept alive, so the atoms it gives stay valid.
  thread_local tool::handle<qjs::runtime> runtime = qjs::get_runtime();
  return runtime->intern_atom(tool::chars(name, std::char_traits<char>::length(name)));
}

const halvir_request_api* request_api() { return request_table(); }

const halvir_graphics_api graphics_table = {sizeof(halvir_graphics_api)};
const halvir_graphics_api* graphics_api() { return &graphics_table; }

halvir_host_api make_table() {
  halvir_host_api t = {};
  t.version = HALVIR_API_VERSION;
  t.size = sizeof(halvir_host_api);
  t.create_window = &create_window;
  t.show_window = &show_window;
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
  return t;
}

}  // namespace

}  // namespace halvir

extern "C" const halvir_host_api* HalvirAPI(void) {
  halvir::start_engine();
  static const halvir_host_api table = halvir::make_table();
  return &table;
}
