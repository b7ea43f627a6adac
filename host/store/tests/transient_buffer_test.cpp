// The room a pass holds for one band: it grows when asked for more, keeps
// its room when asked for less, and every byte asked for can be written.
#include "host/store/transient_buffer.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn::host {
namespace {

TEST(TransientBuffer, HoldsWhatIsAskedFor) {
  TransientBuffer none;
  EXPECT_EQ(none.size(), 0u);
  none.resize(0);
  EXPECT_EQ(none.size(), 0u);
  const size_t steps[] = {1, 4096, 3 << 20, 1000, 5 << 20};
  TransientBuffer b;
  for (size_t bytes : steps) {
    SCOPED_TRACE(bytes);
    b.resize(bytes);
    ASSERT_EQ(b.size(), bytes);
    ASSERT_NE(b.data(), nullptr);
    std::memset(b.data(), 0x5a, bytes);
    EXPECT_EQ(b.data()[0], 0x5a);
    EXPECT_EQ(b.data()[bytes - 1], 0x5a);
  }
  TransientBuffer sized(123457);
  EXPECT_EQ(sized.size(), 123457u);
  sized.data()[123456] = 7;
  EXPECT_EQ(sized.data()[123456], 7);
}

}  // namespace
}  // namespace vorn::host
