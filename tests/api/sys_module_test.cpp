// The "@sys" module in documents a host loads: a local application lists a folder, reads a file
// and runs a program; a document from a network host gets the module only when the host allows it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include "host_document.h"
#include "support/temp_dir.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

// The pages work asynchronously, so they write their outcome into an attribute of the body, and
// the fixture polls for it from outside.
class SysModule : public test_api::HostDocument {
 protected:
  // The option is set without a window, so it would outlast this test's window and let network
  // documents of later tests have the module.
  void TearDown() override {
    api()->set_option(nullptr, HALVIR_OPTION_SYS_FOR_NETWORK_DOCUMENTS, 0);
    HostDocument::TearDown();
  }
  // The address given here, not the place the bytes come from, decides whether the document counts
  // as local or as coming from a network host.
  void load_at(const std::string& html, const char16_t* url) {
    ASSERT_EQ(api()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), url), 1);
  }
  // A value of the page's script context, as text.
  std::string page_value(const char* code) {
    html::element* d = v->document();
    auto* cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
    // A missing document reads like a missing attribute, whose text is also "null", so result()
    // simply keeps waiting.
    if (!cx) return "null";
    JSValue r = JS_UNDEFINED;
    if (!cx->eval(tool::chars(code), tool::chars("check.js"), &r)) {
      JS_FreeValue(cx->ctx(), r);
      return "exception";
    }
    // The text is copied into a std::string before the script value behind it is freed.
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
  // The body's "result" attribute once the page's script has set it (pumping the window's thread).
  std::string result() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      pump();
      std::string value = page_value("document.body.getAttribute('result')");
      if (value != "null") return value;
      if (std::chrono::steady_clock::now() > until) return "no result";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

// The import is dynamic so that a refusal arrives as a rejected promise the page can record. A
// static import would fail before any code of the module ran.
constexpr const char* import_page =
    "<html><body id=body><script type=module>"
    "import('@sys').then(sys => document.body.setAttribute('result', typeof sys.spawn),"
    "  e => document.body.setAttribute('result', 'refused: ' + e.message));"
    "</script></body></html>";

TEST_F(SysModule, NetworkDocumentsGetTheModuleOnlyWhenAllowed) {
  load_at(import_page, u"http://example.com/app/");
  EXPECT_EQ(result(), "refused: module '@sys' is not available to documents from network hosts");
  // The option takes 0 or 1; the value 2 is refused with 0.
  EXPECT_EQ(api()->set_option(nullptr, HALVIR_OPTION_SYS_FOR_NETWORK_DOCUMENTS, 2), 0);
  EXPECT_EQ(api()->set_option(nullptr, HALVIR_OPTION_SYS_FOR_NETWORK_DOCUMENTS, 1), 1);
  // The page is loaded again because the first document has already had its import refused.
  load_at(import_page, u"http://example.com/app/");
  EXPECT_EQ(result(), "function");
  load_at(import_page, u"file:///app/");
  EXPECT_EQ(result(), "function");
}

TEST_F(SysModule, ALocalApplicationListsReadsAndRuns) {
  test_support::temp_dir dir;
  dir.write("notes.txt", "first note");
  dir.write("todo.txt", "x");
  // The names are sorted since a folder is listed in no fixed order. Output of ls is read until
  // undefined marks its end, and only then is the process awaited. The final catch records a
  // failure at once, where result() would otherwise wait out its ten seconds.
  std::string page =
      "<html><body id=body><script type=module>"
      "import {fs, spawn} from '@sys';"
      "const text = b => String.fromCharCode(...new Uint8Array(b));"
      "(async () => {"
      "  const names = []; for await (const e of await fs.readdir('" + dir.path() + "')) names.push(e.name);"
      "  const note = text(await fs.readFile('" + dir.path() + "/notes.txt'));"
      "  const p = spawn(['ls', '" + dir.path() + "'], {stdout: 'pipe'}); let listed = '', b;"
      "  while ((b = await p.stdout.read()) !== undefined) listed += text(b);"
      "  await p.wait();"
      "  document.body.setAttribute('result', [names.sort().join('+'), note, listed.trim().split('\\n').join('+')].join('|'));"
      "})().catch(e => document.body.setAttribute('result', 'failed: ' + e.message));"
      "</script></body></html>";
  load_at(page, u"file:///app/");
  EXPECT_EQ(result(), "notes.txt+todo.txt|first note|notes.txt+todo.txt");
}

}  // namespace
