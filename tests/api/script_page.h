// A page of a window made through the host table whose scripts the test runs: at once, or until
// the page says it is done (for promises settled by the network).
#pragma once
#include <chrono>
#include <string>
#include <thread>
#include "host_document.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace test_api {

class ScriptPage : public HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load("<html><body><p id=out></p></body></html>");
  }
  // The completion value of the code run in the page's context, as text; "exception: <message>"
  // when it throws.
  std::string run(const std::string& code) {
    html::element* d = v->document();
    auto* cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
    if (!cx) return "no context";
    JSValue r = JS_UNDEFINED;
    std::string wrapped = "try { String(eval(" + quoted(code) + ")) } catch (e) { 'exception: ' + e.message }";
    if (!cx->eval(tool::chars(wrapped.c_str(), wrapped.size()), tool::chars("check.js"), &r)) {
      JS_FreeValue(cx->ctx(), r);
      return "exception";
    }
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
  // Runs the code, then pumps the window until the global `done` is true (or 10 s pass); answers
  // the global `result` as text.
  std::string run_async(const std::string& code) {
    run("globalThis.done = false; globalThis.result = undefined;");
    std::string started = run(code);
    if (started.rfind("exception", 0) == 0) return started;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run("done") != "true" && std::chrono::steady_clock::now() < until) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return run("String(result)");
  }
  static std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "\"";
  }
};

}  // namespace test_api
