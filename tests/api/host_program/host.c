/* A host of a few lines: the engine's table, an option, and a window showing HTML text when the
 * engine can open windows here. */
#include <halvir.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const halvir_host_api* api = HalvirAPI();
  if (!api || api->version != HALVIR_API_VERSION) return 1;
  if (!api->set_option(NULL, HALVIR_OPTION_CONNECTION_TIMEOUT, 5000)) return 2;
  if (api->create_window && api->load_html) {
    static const char html[] = "<html><body><h1>Hello from a host</h1></body></html>";
    HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_MAIN, NULL, NULL, NULL, NULL);
    if (!w) return 3;
    if (!api->load_html(w, (const uint8_t*)html, (uint32_t)strlen(html), u"this://host/")) return 4;
    api->show_window(w, 1);
  }
  puts("host ok");
  return 0;
}
