/*
 * Exercises a growing byte area in which Append returns the offset of a new room and At turns an
 * offset into a pointer. The tests keep offsets across appends and ask At anew.
 */
#include "pack/pack_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace vendol {
namespace {

// Fills each appended room with its own pattern and checks that every byte survives
// whatever growth the later rooms cause.
TEST(BatchBytesTest, RoomsKeepTheirBytesAcrossGrowth) {
  BatchBytes bytes;
  bytes.Reserve(100);
  std::vector<size_t> offsets;
  // The first two rooms fill the reserved 100 bytes exactly, so the third is the first to go past
  // them. The empty room shares its offset with the room after it.
  const std::vector<size_t> sizes = {60, 40, 1, 3000, (size_t{1} << 20) + 7, 0, 5};
  for (size_t i = 0; i < sizes.size(); ++i) {
    offsets.push_back(bytes.Append(sizes[i]).value());
    if (sizes[i] > 0) std::memset(bytes.At(offsets[i]), static_cast<int>(i + 1), sizes[i]);
  }
  EXPECT_EQ(bytes.size(), std::accumulate(sizes.begin(), sizes.end(), size_t{0}));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t expectedOffset = std::accumulate(sizes.begin(), sizes.begin() + static_cast<long>(i), size_t{0});
    ASSERT_EQ(offsets[i], expectedOffset) << "room " << i;
    for (size_t k = 0; k < sizes[i]; ++k) {
      ASSERT_EQ(bytes.At(offsets[i])[k], i + 1) << "room " << i << " byte " << k;
    }
  }
}

TEST(BatchBytesTest, ClearStartsTheNextBatchAtOffsetZero) {
  BatchBytes bytes;
  // Tests that there is a value, not what it is: the first room's offset is 0 and still means
  // success.
  ASSERT_TRUE(bytes.Append(500));
  bytes.Clear();
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_EQ(bytes.Append(10), 0u);
  EXPECT_EQ(bytes.size(), 10u);
}

}  // namespace
}  // namespace vendol
