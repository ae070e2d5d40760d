#include "net/tls_bio_pair.h"
#include <gtest/gtest.h>
#include <vector>

using tool::async::tls_ring;

TEST(TlsRing, PartialWritesWrapAndKeepTheOrder) {
  tls_ring ring;
  const size_t cap = tls_ring::capacity;
  std::vector<uint8_t> in(cap + 100), out(cap + 100);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + (i >> 8));

  EXPECT_EQ(ring.read(out.data(), 10), -1);  // empty
  // More than fits: only what fits is taken, and the caller is told how much.
  EXPECT_EQ(ring.write(in.data(), in.size()), long(cap));
  EXPECT_EQ(ring.write(in.data() + cap, 100), -1);  // full
  EXPECT_EQ(ring.read(out.data(), 300), 300);
  // The rest goes in behind the end, wrapping to the start.
  EXPECT_EQ(ring.write(in.data() + cap, 100), 100);
  size_t got = 300;
  while (true) {
    long n = ring.read(out.data() + got, 70000);
    if (n < 0) break;
    got += size_t(n);
  }
  EXPECT_EQ(got, in.size());
  EXPECT_TRUE(out == in);
  EXPECT_EQ(ring.used(), 0u);
}
