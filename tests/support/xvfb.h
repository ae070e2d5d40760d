// A private X server for tests: starts Xvfb on a free display number and stops it again. Tests
// skip when Xvfb is not installed; otherwise a server that does not come up is a failure.
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

class xvfb {
 public:
  // Whether the Xvfb program is installed.
  static bool available();
  // A started server for a test suite, or null (not installed, or it did not start).
  static xvfb* start_new(int width, int height);
  // Starts a server with one screen of the given size; false when it could not be started.
  bool start(int width = 800, int height = 600);
  void stop();
  ~xvfb() { stop(); }

  // ":N"
  const std::string& display() const { return display_; }
  // Installs the X11 driver on this server's display, waiting for the server to take connections.
  bool install_driver(std::string* error) const;
  // Saves the screen (or one X window, by id) as a PNG through ImageMagick's import; false on failure.
  bool screenshot(const std::string& png, unsigned long window = 0) const;
  // Moves the server's pointer to a screen point, as a person moving the mouse would.
  bool warp_pointer(int x, int y) const;

 private:
  bool start_on(const std::string& program, int display, int width, int height);

  pid_t pid_ = 0;
  std::string display_;
};

// Lets the X server and the windows settle: X events in, messages dispatched, a few bounded rounds.
void settle_x11(int rounds = 5);

}  // namespace test
