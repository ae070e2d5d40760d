/*
 * Asks the shell for the picture of a file, either directly for the caller or inside a task that
 * passes the result to a receiver when the work is done.
 */
#include "platform/windows/shell_image.h"

#include "base/func_proxy.h"
#include "sys/ole/com.h"
#include "sys/shell/shell_item.h"
#include "sys/user/metrics.h"

namespace mswin {
namespace {

func_proxy<HRESULT(WINAPI*)(LPCWSTR, void*, REFIID, void**)> create_item(u"shell32.dll",
                                                                         "SHCreateItemFromParsingName");

}  // namespace

bool shell_image(const tool::ustring& path, int size, tool::handle<gool::bitmap>& out) {
  std::u16string p(path.c_str(), path.length());
  // The shell parses paths with backslashes, so C:/a/b.txt is turned into C:\a\b.txt.
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  OleInitialize(nullptr);  // the job may run on a worker thread
  int side = size ? size : GetSystemMetrics(SM_CXSMICON);
  IShellItemImageFactory* factory = nullptr;
  if (!create_item.bind() ||
      FAILED(create_item(p.c_str(), nullptr, IID_IShellItemImageFactory, reinterpret_cast<void**>(&factory)))) {
    out = nullptr;
    OleUninitialize();
    return true;
  }
  HBITMAP bitmap = nullptr;
  HRESULT hr = factory->GetImage(SIZE{side, side}, size ? SIIGBF_RESIZETOFIT : SIIGBF_ICONONLY, &bitmap);
  factory->Release();
  bool made = false;
  if (SUCCEEDED(hr) && bitmap) {
    out = new gool::bitmap(bitmap, true);
    // GetImage gives its HBITMAP to the caller, who has to delete it.
    DeleteObject(bitmap);
    made = true;
  }
  OleUninitialize();
  return made;
}

shell_image_task::shell_image_task(const tool::ustring& path, int size, shell_image_receiver* receiver)
    : path_(path), size_(size), receiver_(receiver) {}

// The answer can be dropped: when no picture is made, picture_ stays null, and that is what the
// receiver gets.
void shell_image_task::run() { shell_image(path_, size_, picture_); }

void shell_image_task::on_done(int) {
  // Both handles are cleared afterwards, so a finished task keeps neither the receiver nor the
  // picture alive.
  if (receiver_) receiver_->image_ready(picture_.ptr());
  picture_ = nullptr;
  receiver_ = nullptr;
}

}  // namespace mswin
