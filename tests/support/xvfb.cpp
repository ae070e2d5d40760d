#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys/kernel/thread.h"
#include "sys/user/message.h"
#include "sys/user/x11_driver.h"

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>

namespace test {
namespace {

// Whether a client can connect: the server names its display before it admits local clients,
// so a client started at once can be turned away. The server runs with -noreset: otherwise this
// probe, as the last client to leave, starts a reset during which the next client is refused.
bool admits_clients(const std::string& display) {
  for (int i = 0; i < 500; ++i) {  // bounded: 10 s
    if (Display* d = XOpenDisplay(display.c_str())) {
      XCloseDisplay(d);
      return true;
    }
    usleep(20000);
  }
  return false;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

bool xvfb::available() { return !find_program("Xvfb").empty(); }

xvfb* xvfb::start_new(int width, int height) {
  if (!available()) return nullptr;
  auto* server = new xvfb();
  if (server->start(width, height)) return server;
  delete server;
  return nullptr;
}

bool xvfb::install_driver(std::string* error) const {
  // The server takes a moment after its socket appears.
  for (int i = 0; i < 200; ++i) {
    if (sys::x11::install(display_.c_str(), error)) return true;
    usleep(20000);
  }
  return false;
}

bool xvfb::start(int width, int height) {
  std::string program = find_program("Xvfb");
  if (program.empty()) return false;
  // Display numbers start high and differ per process: low numbers belong to desktops and to other
  // machines' servers that may share the abstract socket namespace without sharing /tmp. A number
  // another server holds makes ours exit, and the next one is tried.
  int first = 90 + int(getpid() % 400);
  for (int n = first; n < first + 40; ++n) {
    if (exists("/tmp/.X" + std::to_string(n) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(n)))
      continue;
    if (start_on(program, n, width, height)) return true;
  }
  return false;
}

bool xvfb::start_on(const std::string& program, int n, int width, int height) {
  // The server writes its number down the pipe once it takes connections.
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string display = ":" + std::to_string(n);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ < 0) {
    pid_ = 0;
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid_ == 0) {
    // Quiet: the server's notices are not the test's output.
    std::freopen("/dev/null", "w", stderr);
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execl(program.c_str(), "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", "-noreset", "+extension", "XKEYBOARD", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  for (int i = 0; i < 3000; ++i) {  // bounded: 30 s
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char c;
      ssize_t got = read(fds[0], &c, 1);
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      break;
    }
  }
  close(fds[0]);
  if (number != std::to_string(n) || pid_ == 0 || !admits_clients(display)) {
    stop();
    return false;
  }
  display_ = display;
  return true;
}

void xvfb::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = 0;
}

bool xvfb::screenshot(const std::string& png, unsigned long window) const {
  std::string target = window ? std::to_string(window) : std::string("root");
  // Bounded: import waits on the server, and a test must never hang on it.
  std::string command =
      "timeout 30 import -display " + display_ + " -window " + target + " " + png + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool xvfb::warp_pointer(int x, int y) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

void settle_x11(int rounds) {
  for (int round = 0; round < rounds; ++round) {
    sys::x11::process_events();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  }
}

}  // namespace test
