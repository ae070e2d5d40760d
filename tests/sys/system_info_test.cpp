/*
 * Checks the Windows version reported to callers, the comparison of versions, and the computer's
 * names. The version tests set the version they need, and the fixture resets it after each one.
 * The name tests work out the expected text from gethostname, so they hold on any machine whose
 * host name is set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "sys/kernel/error.h"
#include "sys/kernel/sysinfo.h"
#include "sys/kernel/version.h"
#include "sys/nls/utf.h"

namespace {

class VersionTest : public ::testing::Test {
 protected:
  // The chosen version holds for the whole process, so one left in place would reach later tests.
  void TearDown() override { sys::reset_os_version(); }

  // Asks whether the running version is at least the given one. The type flags passed to
  // VerifyVersionInfoW choose the fields compared, and the mask says how to compare each of them.
  static bool at_least(DWORD major, DWORD minor, WORD service_pack) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wServicePackMajor = service_pack;
    DWORDLONG mask = 0;
    // Each call returns the old mask with one more condition, so the result has to be fed into the
    // next call.
    for (DWORD type : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR})
      mask = VerSetConditionMask(mask, type, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
  }
};

TEST_F(VersionTest, ReportsWindows10ByDefault) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The size field tells the call that the longer structure stands behind the base pointer.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_GE(info.dwBuildNumber, 18362u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);

  RTL_OSVERSIONINFOW rtl{};
  rtl.dwOSVersionInfoSize = sizeof rtl;
  EXPECT_EQ(RtlGetVersion(&rtl), 0);
  EXPECT_EQ(rtl.dwBuildNumber, info.dwBuildNumber);

  // Its size field is zero, and a structure without a valid size is refused.
  OSVERSIONINFOW unsized{};
  EXPECT_FALSE(GetVersionExW(&unsized));
}

// Against 6.1 SP1, 6.0 SP5 passes because the minor version decides before the service pack is
// looked at. Comparing each field alone would fail it, as 1 is less than 5, and would fail 5.2 on
// its minor version.
TEST_F(VersionTest, ComparesMajorMinorAndServicePackAsOneVersion) {
  sys::set_os_version(6, 1, 7601, 1);
  const struct {
    DWORD major, minor;
    WORD service_pack;
    bool expected;
  } cases[] = {
      {6, 1, 1, true}, {6, 1, 2, false}, {6, 0, 5, true},
      {5, 2, 9, true}, {6, 2, 0, false}, {10, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " sp" << c.service_pack);
    EXPECT_EQ(at_least(c.major, c.minor, c.service_pack), c.expected);
    if (!c.expected) {
      // This code means the question was valid and the answer is no; a badly formed question gives
      // ERROR_INVALID_PARAMETER.
      EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
    }
  }
}

// The running build 17763 is at least 17134 but below 18362. Major and minor stay zero in info and
// are not compared, as their flags are not passed.
TEST_F(VersionTest, ComparesTheBuildOnItsOwn) {
  sys::set_os_version(10, 0, 17763);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  DWORDLONG mask = VerSetConditionMask(0, VER_BUILDNUMBER, VER_GREATER_EQUAL);
  info.dwBuildNumber = 17134;
  EXPECT_TRUE(VerifyVersionInfoW(&info, VER_BUILDNUMBER, mask));
  info.dwBuildNumber = 18362;
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_BUILDNUMBER, mask));
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_BUILDNUMBER, 0));  // no condition
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ComputerName, NetBiosNameIsTheUpperCaseFirstLabel) {
  char host[256] = {};
  // One byte is held back from a zeroed buffer, so the name ends in a NUL even if it is cut.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected(host);
  // Cut at the first dot, then to the NetBIOS length, then put in upper case: "node7.lan" gives
  // "NODE7".
  expected = expected.substr(0, expected.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  for (char& c : expected) c = char(toupper(c));

  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(sys::to_utf8(std::u16string_view(name, size)), expected);

  // Room for one character cannot hold a name and its terminator. On failure the size counts the
  // terminator, hence the + 1 below; on success it does not.
  DWORD small = 1;
  EXPECT_FALSE(GetComputerNameW(name, &small));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(small, expected.size() + 1);

  WCHAR dns[256];
  DWORD dns_size = 256;
  // The DNS host name is also only the first label but keeps its case and is not cut to the
  // NetBIOS length.
  ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, dns, &dns_size));
  EXPECT_EQ(sys::to_utf8(std::u16string_view(dns, dns_size)),
            std::string(host).substr(0, std::string(host).find('.')));
}

}  // namespace
