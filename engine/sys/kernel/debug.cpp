/*
 * Sends each text to the installed sink, or to standard error without one. One mutex covers both
 * the choice of sink and the call to it, so texts from different threads do not mix, and a
 * replaced sink is no longer running once set_debug_output_sink returns.
 */
#include "sys/kernel/debug.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "sys/nls/utf.h"

namespace {

std::mutex g_mutex;
sys::debug_output_sink g_sink = nullptr;
void* g_context = nullptr;

void write_stderr(const char* text, size_t size) {
  std::fwrite(text, 1, size, stderr);
  std::fflush(stderr);
}

}  // namespace

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::u16string_view view(text);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sink) {
    g_sink(g_context, view.data(), view.size());
    return;
  }
  std::string utf8 = sys::to_utf8(view);
  write_stderr(utf8.data(), utf8.size());
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  size_t size = std::strlen(text);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sink) {
    std::u16string wide = sys::to_utf16(std::string_view(text, size));
    g_sink(g_context, wide.data(), wide.size());
    return;
  }
  write_stderr(text, size);
}

namespace sys {

void set_debug_output_sink(debug_output_sink sink, void* context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = sink;
  // Sink and context change under the same lock, so a sink never runs with another one's context.
  g_context = sink ? context : nullptr;
}

}  // namespace sys
