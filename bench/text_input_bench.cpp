// Typing into a 1 MB textarea and undoing it: characters go through the view's key input to the
// editor one by one (each changes the text and lays the element out again), then "edit:undo" runs
// until the text is back. The peer is bench/text_input_peer.html, the same script on a textarea
// in headless Chromium.
#include <benchmark/benchmark.h>
#include <string>
#include "api/halvir.h"
#include "controls/textarea.h"
#include "dom/element.h"
#include "sys/user/window.h"
#include "view/commands.h"
#include "view/host_view.h"

namespace {

constexpr uint32_t KEY_CHAR = 2;

std::string page() {
  const std::string line = "0123456789 abcdefghij klmnopqrst uvwxyz ABCDEFGHIJ KLMNOPQRST UVWXYZ 01234567\n";
  std::string text;
  while (text.size() < (1u << 20)) text += line;
  text.resize(1u << 20);
  return "<html><body><textarea id=t cols=80 rows=20 maxlength=0>" + text + "</textarea></body></html>";
}

void BM_TypeAndUndoInLargeTextarea(benchmark::State& state) {
  const halvir_host_api* api = HalvirAPI();
  HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  tool::handle<html::host_view> v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
  std::string html = page();
  if (!v || api->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), u"file:///b/") != 1) {
    state.SkipWithError("no window");
    return;
  }
  v->window()->on_size(800, 600);
  v->update_now(false);
  html::element* t = v->document()->find_by_id(tool::wchars(u"t", 1), false, true);
  v->set_focus(t, 1, false);
  v->update_now(false);
  const int64_t n = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) {
      v->process_key_input(KEY_CHAR, uint32_t('a' + i % 26), 0, -1);
      v->update_now(false);
    }
    while (html::exec_command(v, t, t, html::cmd_edit_undo(), tool::value())) {
      v->update_now(false);
      tool::value val;
      t->behaviors->get_value(v, t, val);
      if (val.get_chars().length <= (1u << 20)) break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  v = nullptr;
  DestroyWindow(w);
}

BENCHMARK(BM_TypeAndUndoInLargeTextarea)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
