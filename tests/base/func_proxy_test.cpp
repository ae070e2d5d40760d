/*
 * Checks how mswin::func_proxy binds a library function by name and how callers in tool cope when
 * that fails. The sys calls edit the table of modules and functions that binding looks in and
 * count the load attempts for a library. Binding results, failures included, are remembered until
 * mswin::reset_bindings, so a test that changes the table after something was bound must reset
 * before it looks again.
 */
#include <gtest/gtest.h>

#include "base/func_proxy.h"
#include "base/os.h"
#include "sys/kernel/module.h"
#include "sys/kernel/sysinfo.h"

namespace {

INT_PTR WINAPI seven() { return 7; }
INT_PTR WINAPI eight() { return 8; }

// Every test starts and ends with the system's full table and no bindings.
class FuncProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { mswin::reset_bindings(); }
  void TearDown() override {
    // The table comes back first; the reset then drops results that were taken from the changed
    // table.
    sys::restore_modules();
    mswin::reset_bindings();
  }
};

using int_function = INT_PTR(WINAPI*)();

TEST_F(FuncProxyTest, BindsAFunctionOfTheSystemFolder) {
  mswin::func_proxy<BOOL(WINAPI*)(COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD)> proxy(u"kernel32.dll",
                                                                                "GetComputerNameExW");
  ASSERT_TRUE(proxy.bind());
  WCHAR name[256];
  DWORD size = 256;
  EXPECT_TRUE(proxy(ComputerNameDnsHostname, name, &size));
}

TEST_F(FuncProxyTest, AMissingLibraryOrFunctionFailsOnceAndIsNotLoadedAgain) {
  mswin::func_proxy<int_function> no_library(u"gone.dll", "Anything");
  mswin::func_proxy<int_function> other_of_gone(u"gone.dll", "Other");
  // The counter may carry attempts over from earlier tests, so only its growth is checked.
  int before = sys::library_load_attempts(u"gone.dll");
  EXPECT_FALSE(no_library.bind());
  EXPECT_FALSE(no_library.bind());
  EXPECT_EQ(no_library.get(), nullptr);
  EXPECT_FALSE(other_of_gone.bind());
  // Three bind calls through two proxies add one attempt, so the failure is remembered for the
  // library and not for each proxy.
  EXPECT_EQ(sys::library_load_attempts(u"gone.dll"), before + 1);

  mswin::func_proxy<int_function> no_function(u"kernel32.dll", "NoSuchFunction");
  EXPECT_FALSE(no_function.bind());
  EXPECT_FALSE(no_function.bind());
}

TEST_F(FuncProxyTest, ProxiesOfOneLibraryLoadItOnce) {
  sys::add_function(u"pair.dll", "Seven", &seven);
  sys::add_function(u"pair.dll", "Eight", &eight);
  mswin::func_proxy<int_function> first(u"pair.dll", "Seven");
  mswin::func_proxy<int_function> second(u"pair.dll", "Eight");
  int before = sys::library_load_attempts(u"pair.dll");
  ASSERT_TRUE(first.bind());
  ASSERT_TRUE(second.bind());
  EXPECT_EQ(first(), 7);
  EXPECT_EQ(second(), 8);
  EXPECT_EQ(sys::library_load_attempts(u"pair.dll"), before + 1);
}

TEST_F(FuncProxyTest, CallersTakeTheirFallbackWhenTheTableIsThinned) {
  tool::ustring full_name = tool::computer_name(true);
  tool::ustring netbios = tool::computer_name(false);
  ASSERT_FALSE(netbios.is_empty());

  // The calls above may have bound GetComputerNameExW already. The reset makes the next call look
  // it up again, miss it and give the NetBIOS name even though the full name was asked for.
  sys::remove_function(u"kernel32.dll", "GetComputerNameExW");
  mswin::reset_bindings();
  EXPECT_EQ(tool::computer_name(true), netbios);

  sys::remove_module(u"shell32.dll");
  mswin::reset_bindings();
  EXPECT_TRUE(tool::get_special_folder(5).is_empty());   // downloads need SHGetKnownFolderPath
  EXPECT_FALSE(tool::get_special_folder(3).is_empty());  // the others do not

  sys::restore_modules();
  mswin::reset_bindings();
  EXPECT_EQ(tool::computer_name(true), full_name);
  EXPECT_FALSE(tool::get_special_folder(5).is_empty());
}

}  // namespace
