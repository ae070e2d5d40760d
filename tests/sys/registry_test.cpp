// Keys and DWORD values of the registry stand-in.
#include "sys/kernel/registry.h"

#include <gtest/gtest.h>

#include "sys/kernel/error.h"

namespace {

const char16_t* const path = u"Software\\Halvir\\RegistryTest";

// The checks run in order on shared state: the value 42 is stored once, read through one open
// handle, then overwritten, then removed, so moving a block changes what later ones find.
TEST(Registry, OpenQueryAndClose) {
  // A non-null start value makes the null check below prove that a failed open clears its output.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Halvir\\Missing", 0, KEY_READ, &key),
            LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key, nullptr);
  sys::registry::set_dword(HKEY_CURRENT_USER, path, u"Answer", 42);
  // Paths and names compare without case; a trailing separator names the same key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\HALVIR\\registrytest\\", 0, KEY_READ, &key),
            LONG(ERROR_SUCCESS));
  // The same path under HKEY_LOCAL_MACHINE is not found, so the root is part of a key's identity.
  HKEY other = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &other), LONG(ERROR_FILE_NOT_FOUND));

  struct row {
    const char16_t* name;
    DWORD buffer_size;
    bool with_data;
    LONG result;
    DWORD size_after;
  };
  // The size goes in as the buffer's capacity and comes back as the size needed: a 2-byte buffer
  // gets ERROR_MORE_DATA and the answer 4. The first row also finds "Answer" by its lower-case
  // name.
  const row rows[] = {
      {u"answer", 4, true, LONG(ERROR_SUCCESS), 4},
      {u"Answer", 0, false, LONG(ERROR_SUCCESS), 4},  // size only
      {u"Answer", 2, true, LONG(ERROR_MORE_DATA), 4},
      {u"Question", 4, true, LONG(ERROR_FILE_NOT_FOUND), 4},
  };
  for (const row& r : rows) {
    // The query overwrites size, so each row needs a fresh copy.
    DWORD type = 0, value = 0, size = r.buffer_size;
    EXPECT_EQ(RegQueryValueExW(key, r.name, nullptr, &type,
                               r.with_data ? reinterpret_cast<BYTE*>(&value) : nullptr, &size),
              r.result);
    EXPECT_EQ(size, r.size_after);
    if (r.result == LONG(ERROR_SUCCESS)) EXPECT_EQ(type, REG_DWORD);
    if (r.result == LONG(ERROR_SUCCESS) && r.with_data) EXPECT_EQ(value, 42u);
  }

  // An open key sees later writes and removals.
  sys::registry::set_dword(HKEY_CURRENT_USER, path, u"Answer", 7);
  DWORD value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            LONG(ERROR_SUCCESS));
  EXPECT_EQ(value, 7u);
  // Only the value goes; the key stays, since its path is opened again below.
  sys::registry::remove_value(HKEY_CURRENT_USER, path, u"Answer");
  EXPECT_EQ(RegQueryValueExW(key, u"Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            LONG(ERROR_FILE_NOT_FOUND));

  // Handles count their opens; a closed handle or a made-up one is refused.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &again), LONG(ERROR_SUCCESS));
  EXPECT_EQ(RegCloseKey(key), LONG(ERROR_SUCCESS));
  // ERROR_FILE_NOT_FOUND here means the handle was accepted and only the value "x" is absent, so
  // closing the first handle left the second usable. A dead handle gives ERROR_INVALID_HANDLE
  // instead.
  EXPECT_EQ(RegQueryValueExW(again, u"x", nullptr, nullptr, nullptr, nullptr), LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(again), LONG(ERROR_SUCCESS));
  EXPECT_EQ(RegCloseKey(again), LONG(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegQueryValueExW(again, u"x", nullptr, nullptr, nullptr, nullptr), LONG(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x1234), u"x", nullptr, nullptr, nullptr, nullptr),
            LONG(ERROR_INVALID_HANDLE));
  // An open reports a bad parent key as ERROR_INVALID_PARAMETER, unlike the query and the close.
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), path, 0, KEY_READ, &key),
            LONG(ERROR_INVALID_PARAMETER));
}

}  // namespace
