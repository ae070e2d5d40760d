/*
 * Checks how debug_printf formats narrow text and hands it, widened and with its two codes, to a
 * replaceable sink. The record sink gathers what arrives in a shared list, which the fixture
 * empties before a test; after it the default sink is put back, since later tests depend on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "base/debug_output.h"
#include "sys/kernel/debug.h"

namespace {

struct message {
  void* parameter;
  unsigned subsystem, severity;
  std::u16string text;
  bool operator==(const message&) const = default;
};

std::vector<message> received;

void record(void* parameter, unsigned subsystem, unsigned severity, const char16_t* text, unsigned length) {
  received.push_back({parameter, subsystem, severity, std::u16string(text, length)});
}

class DebugOutput : public testing::Test {
 protected:
  void SetUp() override { received.clear(); }
  void TearDown() override { tool::set_debug_output(&tool::default_debug_output, nullptr); }
};

TEST_F(DebugOutput, ReplacedSinkGetsCodesAndWideText) {
  int tag = 0;
  tool::set_debug_output(&record, &tag);
  // C3 A9 is one character in UTF-8 and has to arrive as the single unit 00E9, so the text is
  // decoded, not widened byte by byte.
  debug_printf(2, 1, "%s at (%s(%d))\n", "caf\xC3\xA9", "a.css", 7);
  debug_printf(0, 2, "");
  EXPECT_EQ(received, (std::vector<message>{{&tag, 2, 1, u"caf\u00E9 at (a.css(7))\n"}, {&tag, 0, 2, u""}}));
}

TEST_F(DebugOutput, DefaultSinkWritesToStandardError) {
  testing::internal::CaptureStderr();
  debug_printf(2, 2, "%s while media expression evaluation at (%s(%d))\n", "bad unit", "file:///a.css", 12);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "bad unit while media expression evaluation at (file:///a.css(12))\n");
}

TEST_F(DebugOutput, DefaultSinkWritesOnlyTheGivenLength) {
  struct capture {
    std::u16string text;
    static void sink(void* self, const char16_t* text, size_t length) {
      static_cast<capture*>(self)->text.append(text, length);
    }
  } c;
  sys::set_debug_output_sink(&capture::sink, &c);
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  // The array has no closing zero; of its three units only two may be written.
  tool::default_debug_output(nullptr, 0, 1, unterminated, 2);
  tool::debug_output(0, 1, u"xyz", 3);
  // The sink holds a pointer to the local c, so it must go before c does.
  sys::set_debug_output_sink(nullptr);
  EXPECT_EQ(c.text, u"abxyz");
}

TEST_F(DebugOutput, NullSinkSilences) {
  tool::set_debug_output(nullptr, nullptr);
  testing::internal::CaptureStderr();
  debug_printf(3, 2, "lost %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
