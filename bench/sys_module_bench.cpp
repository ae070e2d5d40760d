// The "@sys" module's file calls against the same calls written directly on libuv: a whole 64 MiB
// file read on the worker pool, and ten thousand synchronous stats of one path.
#include <benchmark/benchmark.h>
#include <uv.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "base/async/dispatch.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "null_script_host.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

// Compares script calls into the "@sys" module with plain libuv calls doing the same job, to show
// what the binding adds. Each script benchmark makes a sys_context, which exposes the module and
// the file's path as globals, and then evaluates short snippets. The asynchronous read has to be
// driven by hand on both sides: the thread turns its event loop until a flag shows completion. The
// stat pair is synchronous and needs no loop.
constexpr size_t file_size = size_t(64) << 20;

// A 64 MiB file in the temporary folder, made once.
const std::string& big_file() {
  // The initializer writes the file on the first call in a process, as 64 blocks of 1 MiB. The
  // string lives as long as the program, so callers may keep its c_str().
  static std::string path = [] {
    std::string p = std::string(P_tmpdir) + "/halvir-sys-bench.bin";
    FILE* f = fopen(p.c_str(), "wb");
    std::string block(1 << 20, 'x');
    for (size_t i = 0; i < file_size; i += block.size()) fwrite(block.data(), 1, block.size(), f);
    fclose(f);
    return p;
  }();
  return path;
}

// A local document's context with the module's exports as the global "sys".
struct sys_context {
  // Declared first because the context is given its address: members are destroyed in reverse
  // order, so the host outlives the context.
  bench::null_script_host host;
  tool::handle<html::document> doc = new html::document(tool::chars("file:///bench/index.html"), html::TAG_HTML);
  tool::handle<qjs::context> cx = new qjs::context(doc, &host);
  sys_context() {
    // Static imports work only in modules, so a small module copies the exports to a global that
    // the later plain scripts can reach.
    cx->eval_module(tool::chars("import * as s from '@sys'; globalThis.sys = s;"), tool::chars("file:///bench/m.js"));
    // Calling big_file() here also gets the file written before timing starts.
    std::string set = "var path = '" + big_file() + "';";
    cx->eval(tool::chars(set.c_str(), set.size()), tool::chars("bench.js"));
  }
  std::string value(const char* code) {
    JSValue r = JS_UNDEFINED;
    cx->eval(tool::chars(code), tool::chars("bench.js"), &r);
    // The text is copied into a std::string before the value it came from is freed.
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
};

void BM_SysReadFile64MiB(benchmark::State& state) {
  sys_context s;
  tool::async::dispatch* d = tool::async::dispatch::current();
  for (auto _ : state) {
    // Setting got to -1 first makes the loop below wait for this read and not see the result of
    // the previous one.
    s.value("globalThis.got = -1; sys.fs.readFile(path).then(b => { got = b.byteLength; });");
    while (s.value("got") == "-1") {
      d->wait(1);
      // The then callback is a queued script job, so it would not set got unless jobs are run
      // after the wait.
      s.cx->run_jobs();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_size));
}
BENCHMARK(BM_SysReadFile64MiB)->Unit(benchmark::kMillisecond);

// The peer: a work item on libuv's pool that reads the file in 64 KiB steps into a growing block.
struct whole_read {
  uv_work_t work{};
  const char* path = nullptr;
  size_t length = 0;
  // Set by the after-work callback, which libuv runs on the loop's thread, so the waiting code can
  // read it without a lock.
  bool done = false;
};

void BM_UvReadFile64MiB(benchmark::State& state) {
  uv_loop_t loop;
  uv_loop_init(&loop);
  for (auto _ : state) {
    whole_read r;
    r.path = big_file().c_str();
    // The work item points into this stack frame, so the pass must not end before done is set.
    r.work.data = &r;
    uv_queue_work(
        &loop, &r.work,
        [](uv_work_t* w) {
          auto* rr = static_cast<whole_read*>(w->data);
          uv_fs_t req;
          int fd = uv_fs_open(nullptr, &req, rr->path, 0, 0, nullptr);
          uv_fs_req_cleanup(&req);
          size_t capacity = 0, used = 0;
          char* block = nullptr;
          for (;;) {
            // Keeps room for a full 64 KiB step, doubling when less is left. When the steps come
            // back full, the block reaches 64 MiB exactly as the file ends, and the last, empty
            // read makes it grow to 128 MiB.
            if (capacity - used < 65536) block = static_cast<char*>(realloc(block, capacity = capacity ? capacity * 2 : 65536));
            uv_buf_t buf = uv_buf_init(block + used, 65536);
            // A null loop and callback make the call synchronous, which is fine on a pool thread.
            // Zero means the end of the file and a negative number an error; both stop the
            // reading.
            int n = uv_fs_read(nullptr, &req, fd, &buf, 1, int64_t(used), nullptr);
            uv_fs_req_cleanup(&req);
            if (n <= 0) break;
            used += size_t(n);
          }
          uv_fs_close(nullptr, &req, fd, nullptr);
          uv_fs_req_cleanup(&req);
          free(block);
          rr->length = used;
        },
        [](uv_work_t* w, int) { static_cast<whole_read*>(w->data)->done = true; });
    while (!r.done) uv_run(&loop, UV_RUN_ONCE);
    benchmark::DoNotOptimize(r.length);
  }
  uv_loop_close(&loop);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_size));
}
BENCHMARK(BM_UvReadFile64MiB)->Unit(benchmark::kMillisecond);

void BM_SysStat10000(benchmark::State& state) {
  sys_context s;
  // The 10,000 calls run inside one evaluated script, so the cost of compiling it is spread over
  // them.
  for (auto _ : state) benchmark::DoNotOptimize(s.value("(() => { let n = 0; for (let i = 0; i < 10000; ++i) n += sys.fs.$stat(path) ? 1 : 0; return n; })()"));
}
BENCHMARK(BM_SysStat10000)->Unit(benchmark::kMillisecond);

void BM_UvStat10000(benchmark::State& state) {
  const char* path = big_file().c_str();
  for (auto _ : state) {
    int n = 0;
    for (int i = 0; i < 10000; ++i) {
      uv_fs_t req;
      n += uv_fs_stat(nullptr, &req, path, nullptr) == 0;
      // The request is reused by no one, but libuv may have allocated memory for it, which is
      // released here on each pass.
      uv_fs_req_cleanup(&req);
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_UvStat10000)->Unit(benchmark::kMillisecond);

}  // namespace
