/*
 * Checks that generated GUIDs differ and are well formed, and that failures become HRESULTs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/guid.h"

namespace {

TEST(Guid, CreatesDistinctVersionFourIds) {
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
  for (const GUID& g : {a, b}) {
    // The version is Data3's top four bits; the variant, binary 10, is the top two of Data4[0].
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] >> 6, 2);
  }
}

TEST(Guid, ReportsFailures) {
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
  sys::fail_next("CoCreateGuid", ERROR_NOT_ENOUGH_MEMORY);
  GUID g;
  EXPECT_EQ(CoCreateGuid(&g), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
}

}  // namespace
