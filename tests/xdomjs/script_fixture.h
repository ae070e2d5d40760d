// A document with its script context on a manual clock, the host faked and the debug output
// captured: the fixture of the runtime's tests.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "support/dom_fakes.h"
#include "support/fake_script_host.h"
#include "sys/kernel/clock.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace script_test {

constexpr const char* document_url = "http://example.com/app/index.html";

// A script and the text its completion value should read as.
struct script_case {
  const char* name;
  const char* code;
  const char* expected;
};

class script_fixture : public ::testing::Test {
 protected:
  script_fixture() : use_clock(clock) {}
  void SetUp() override { load(""); }
  void TearDown() override { unload(); }

  // A new document parsed from the markup, with a fresh context; scripts are not run yet.
  void load(const std::string& markup) {
    unload();
    doc = new html::document(tool::chars(url.c_str()), html::TAG_HTML);
    std::string bytes = "\xEF\xBB\xBF" + markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     doc->document_url());
    html::parse_html(&view, in, doc, doc.ptr());
    cx = new qjs::context(doc, &host);
    doc->script = cx.ptr();
  }
  void unload() {
    if (doc) doc->script.release();
    cx = nullptr;
    doc = nullptr;
  }

  JSContext* ctx() const { return cx->ctx(); }

  // The script's completion value as text; "exception: ..." when it threw (the report goes to the
  // captured output).
  std::string run(const std::string& code) {
    JSValue r = JS_UNDEFINED;
    if (!cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("test.js"), &r)) {
      JS_FreeValue(ctx(), r);
      return "exception";
    }
    std::string text = qjs::value_to_string(ctx(), r).c_str();
    JS_FreeValue(ctx(), r);
    return text;
  }

  // Runs each case after the prelude (helpers the cases share) and compares its value.
  void check(const script_case* cases, size_t count, const std::string& prelude = "") {
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(run(prelude + cases[i].code), cases[i].expected) << cases[i].name;
  }

  // The URL of the documents load() makes.
  std::string url = document_url;
  fake_script_host host;
  captured_output out;
  sys::manual_clock clock;
  sys::scoped_clock use_clock;
  dom_test::fake_view view;
  tool::handle<html::document> doc;
  tool::handle<qjs::context> cx;
};

}  // namespace script_test
