/*
 * Exercises a simulated module table: libraries are found by name, looked up for functions, freed,
 * and counted when missing. Tests may remove or add entries in that table. It outlives a single
 * test, so the fixture restores it after each one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "sys/kernel/error.h"
#include "sys/kernel/module.h"
#include "sys/nls/utf.h"

namespace {

INT_PTR WINAPI answer() { return 42; }

class ModuleTest : public ::testing::Test {
 protected:
  void TearDown() override { sys::restore_modules(); }
};

TEST_F(ModuleTest, LoadsFromTheSystemFolderOrByBareName) {
  // The full path succeeds only inside the system folder; the same file name under another folder
  // is not found.
  std::u16string in_system = std::u16string(sys::system_folder()) + u"\\kernel32.dll";
  const struct {
    std::u16string name;
    bool found;
  } cases[] = {
      {in_system, true},
      {u"KERNEL32.DLL", true},
      {u"kernel32", true},  // ".dll" is implied
      {u"/elsewhere/kernel32.dll", false},
      {u"nosuch.dll", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sys::to_utf8(c.name));
    HMODULE module = LoadLibraryExW(c.name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(module != nullptr, c.found);
    if (module) {
      EXPECT_TRUE(FreeLibrary(module));
    } else {
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
  }
}

TEST_F(ModuleTest, FindsFunctionsOfLoadedModulesOnly) {
  EXPECT_EQ(GetModuleHandleW(u"shell32.dll"), nullptr);
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"shell32.dll"), shell);
  EXPECT_NE(GetProcAddress(shell, "SHGetKnownFolderPath"), nullptr);
  EXPECT_EQ(GetProcAddress(shell, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // This drops the only load, so the module is gone by name and its old handle no longer resolves
  // functions.
  FreeLibrary(shell);
  EXPECT_EQ(GetModuleHandleW(u"shell32.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHGetKnownFolderPath"), nullptr);
}

TEST_F(ModuleTest, TestsThinAndExtendTheTable) {
  sys::remove_function(u"kernel32.dll", "GetComputerNameExW");
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "GetComputerNameExW"), nullptr);
  EXPECT_NE(GetProcAddress(kernel, "GetFinalPathNameByHandleW"), nullptr);

  // Names match without regard to case: removing "Shell32.dll" stops "shell32.dll" from loading.
  sys::remove_module(u"Shell32.dll");
  EXPECT_EQ(LoadLibraryW(u"shell32.dll"), nullptr);

  sys::add_function(u"extra.dll", "Answer", &answer);
  HMODULE extra = LoadLibraryW(u"extra.dll");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(GetProcAddress(extra, "Answer")(), 42);

  sys::restore_modules();
  // The handle taken before the restore sees the function again, while the added module's handle
  // resolves nothing.
  EXPECT_NE(GetProcAddress(kernel, "GetComputerNameExW"), nullptr);
  EXPECT_EQ(GetProcAddress(extra, "Answer"), nullptr);
  EXPECT_NE(LoadLibraryW(u"shell32.dll"), nullptr);
}

TEST_F(ModuleTest, CountsLoadAttemptsOfMissingLibraries) {
  int before = sys::library_load_attempts(u"absent.dll");
  EXPECT_EQ(LoadLibraryW(u"absent.dll"), nullptr);
  // Without its extension and in capitals this still counts as absent.dll. The count is compared
  // with its earlier value because other tests may have added to it.
  EXPECT_EQ(LoadLibraryW(u"ABSENT"), nullptr);
  EXPECT_EQ(sys::library_load_attempts(u"absent.dll"), before + 2);
}

TEST_F(ModuleTest, ExecutableFileNameIsTheRunningProgram) {
  char expected[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", expected, sizeof expected);
  ASSERT_GT(n, 0);
  WCHAR buffer[4096];
  DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  EXPECT_EQ(sys::to_utf8(std::u16string_view(buffer, length)), std::string(expected, size_t(n)));
  EXPECT_EQ(GetModuleHandleW(nullptr) != nullptr, true);

  WCHAR small[4];
  // Room for three characters and the terminator; a cut name returns the buffer size, not the
  // characters copied.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);  // cut, and terminated
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], 0);
}

}  // namespace
