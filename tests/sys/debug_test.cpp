/*
 * Checks that both debug output functions hand their text to an installed sink as UTF-16, and that
 * without one the text goes to standard error as UTF-8. Installing the sink is tied to the life of
 * a capture object, so a test's setting ends with its scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/kernel/debug.h"

namespace {

struct capture {
  std::vector<std::u16string> lines;

  capture() { sys::set_debug_output_sink(&capture::sink, this); }
  ~capture() { sys::set_debug_output_sink(nullptr); }

  static void sink(void* context, const char16_t* text, size_t length) {
    static_cast<capture*>(context)->lines.emplace_back(text, length);
  }
};

TEST(DebugOutput, SinkReceivesBothFormsAsUtf16) {
  capture c;
  OutputDebugStringW(u"wide \U0001F600\n");
  OutputDebugStringA("narrow \xC3\xA9\n");
  // 0xFF cannot begin a UTF-8 sequence and becomes U+FFFD. The null string after it adds no line,
  // so four calls leave three.
  OutputDebugStringA("bad \xFF");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(c.lines, (std::vector<std::u16string>{u"wide \U0001F600\n", u"narrow \u00E9\n", u"bad \uFFFD"}));
}

TEST(DebugOutput, WithoutASinkWritesUtf8ToStandardError) {
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"\u00E9\U0001F600 ");
  OutputDebugStringW(u"lone \xD800");
  OutputDebugStringA("a\xC3\xA9");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\xC3\xA9\xF0\x9F\x98\x80 lone \xEF\xBF\xBD"
            "a\xC3\xA9");
}

TEST(DebugOutput, NullSinkRestoresStandardError) {
  {
    capture c;
    OutputDebugStringA("captured");
  }
  testing::internal::CaptureStderr();
  OutputDebugStringA("stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stderr");
}

}  // namespace
