/*
 * SetUp gives a test a fresh application and a visible top-level window, and TearDown undoes both.
 * The command line and the backends must be set before get_application, which then obtains the
 * application from make_gdi. Windows go into made as they are created, which is how TearDown finds
 * them.
 */
#include "platform_fixture.h"

namespace test {
namespace {

mswin::application* make_gdi() {
  PlatformTest::made_app = new test_application();
  return PlatformTest::made_app;
}

}  // namespace

test_application* PlatformTest::made_app = nullptr;

void PlatformTest::SetUp() {
  sys::headless::reset_input();
  mswin::reset_application_for_tests();
  sys::set_command_line(u"program halvir-gfx=gdi");
  mswin::install_backends({nullptr, make_gdi});
  app = static_cast<test_application*>(mswin::get_application());
  ASSERT_NE(app, nullptr);
  top = CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, u"top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                        300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  made.push_back(top);
  pump();
}

void PlatformTest::TearDown() {
  // Newest first, so children go before their parent. IsWindow skips those a test has already
  // destroyed.
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (IsWindow(*it)) DestroyWindow(*it);
  pump();
  mswin::reset_application_for_tests();
  mswin::install_backends({});
  sys::set_command_line(u"");
  sys::headless::set_monitors({});
}

HWND PlatformTest::make_child(int width, int height) {
  HWND h = CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, width,
                           height, top, nullptr, nullptr, nullptr);
  made.push_back(h);
  return h;
}

void PlatformTest::pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace test
