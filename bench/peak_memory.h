// Peak memory of one piece of work, measured in a child process: the child resets the kernel's
// peak-resident mark, runs the work and reports how far the resident size rose above where it
// started, at its peak and while the result is held (resident memory, as the result may lie
// outside malloc's heap). A child starts from the parent's state, so memory that earlier
// benchmarks freed but kept does not hide what the work needs.
#pragma once
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <functional>

namespace bench_memory {

// Kilobytes of the /proc/self/status line that starts with `key` ("VmRSS:", "VmHWM:").
inline long status_kb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) {
      kb = std::atol(line + n);
      break;
    }
  std::fclose(f);
  return kb;
}

struct figures {
  long peak_kb = -1;  // peak resident size above the start, while the work ran
  long held_kb = -1;  // resident size above the start while the result is held
};

// `work` builds the result and keeps it until `measure_held` has been called.
inline figures measure(const std::function<void(const std::function<void()>& measure_held)>& work) {
  int fds[2];
  figures out;
  if (pipe(fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {  // resets the peak-resident mark
      std::fputs("5", f);
      std::fclose(f);
    }
    long start_kb = status_kb("VmRSS:");
    figures r;
    work([&] { r.held_kb = status_kb("VmRSS:") - start_kb; });
    r.peak_kb = status_kb("VmHWM:") - start_kb;
    ssize_t w = write(fds[1], &r, sizeof r);
    _exit(w == ssize_t(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &out, sizeof out) != ssize_t(sizeof out)) out = figures();
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return out;
}

// Runs the measurement once and shows it as counters (MB) of the benchmark.
inline void report(benchmark::State& state,
                   const std::function<void(const std::function<void()>& measure_held)>& work) {
  figures f;
  for (auto _ : state) f = measure(work);
  state.counters["peak_MB"] = double(f.peak_kb) / 1024;
  state.counters["held_MB"] = double(f.held_kb) / 1024;
}

}  // namespace bench_memory
