// Pictures of files from the shell: a file's thumbnail or the icon of its kind, as a bitmap. The
// task form makes it on the thread's worker pool and hands it back on the thread that asked.
#pragma once

#include "base/async/task.h"
#include "base/string.h"
#include "graphics/image/bitmap.h"

namespace mswin {

// Receives the picture of a file (null when there is none).
class shell_image_receiver : public tool::resource {
 public:
  virtual void image_ready(gool::bitmap* picture) = 0;
};

// Size 0 asks for the small icon; other sizes for a thumbnail resized to fit size x size. Answers
// true with a null bitmap when the shell has no item for the path, false when it could not draw it.
bool shell_image(const tool::ustring& path, int size, tool::handle<gool::bitmap>& out);

class shell_image_task : public tool::async::task {
 public:
  shell_image_task(const tool::ustring& path, int size, shell_image_receiver* receiver);

  void run() override;
  // The receiver hears on the asking thread, where it may touch its document.
  void on_done(int status) override;

 private:
  tool::ustring path_;
  int size_;
  tool::handle<shell_image_receiver> receiver_;
  tool::handle<gool::bitmap> picture_;
};

}  // namespace mswin
