// The writers under a small memory budget: the lean writer's copy buffer smaller
// than a text, the fast writer's batches cut short, and no memory at all.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fixture/expected_pack.h"
#include "fixture/pack_harness.h"
#include "pack/pack_writers.h"

namespace vendol {
namespace {

using packtest::PackHarness;
using fixture::Base;
using fixture::Message;

// count messages, message i with a text of length(i) bytes of one letter, marked
// at both ends, and deleted where deleted(i) holds.
template <typename Length, typename Deleted>
Base TextsBase(const char* fileName, fixture::Placement placement, int count, Length length, Deleted deleted) {
  Base base;
  base.fileName = fileName;
  base.placement = placement;
  for (int i = 0; i < count; ++i) {
    Message m;
    m.text = std::string(length(i), static_cast<char>('a' + i % 26));
    if (!m.text.empty()) {
      m.text.front() = '<';
      m.text.back() = '>';
    }
    m.status = deleted(i) ? fixture::kDeleted : 0;
    base.messages.push_back(m);
  }
  return base;
}

Base LongTexts() {
  Base base = TextsBase(
      "LONG", fixture::Placement::TextsFirst, 9,
      [](int i) { return static_cast<size_t>(i == 4 ? 65535 : 1000 + 613 * i); }, [](int i) { return i == 2; });
  base.messages.push_back(Message{});  // an empty text last
  return base;
}

// Some 3 MB of texts, far more than one batch holds however much memory is free.
Base ManyLongTexts() {
  return TextsBase(
      "MANY", fixture::Placement::Gaps, 70,
      [](int i) { return static_cast<size_t>(i % 7 == 3 ? 0 : 65535 - 97 * i); }, [](int i) { return i % 5 == 1; });
}

struct Outcome {
  bool ok;
  std::string index, text;
  size_t usedAfter;  // budget still taken once the table is released, ballast excluded
};

Outcome Pack(bool lean, size_t freeForWriter, const Base& base) {
  PackHarness harness(base);
  EXPECT_TRUE(harness.Process());
  const size_t before = harness.memory().Used();
  harness.LeaveFree(freeForWriter);
  const size_t ballast = harness.memory().Used() - before;
  Outcome out{};
  out.ok = lean ? harness.WriteLean() : harness.WriteFast();
  harness.table().Free();
  out.usedAfter = harness.memory().Used() - ballast;
  harness.CloseFiles();
  out.index = harness.TempIndex();
  out.text = harness.TempText();
  return out;
}

// With each amount of memory left free, the writer packs the base into exactly the
// expected bytes and gives back all the memory it took.
void ExpectPackedWith(bool lean, const Base& base, std::initializer_list<size_t> freeAmounts) {
  const fixture::PackedBytes expected = fixture::ExpectedPack(base);
  for (size_t free : freeAmounts) {
    SCOPED_TRACE(free);
    const Outcome out = Pack(lean, free, base);
    ASSERT_TRUE(out.ok);
    EXPECT_TRUE(out.index == expected.index);
    EXPECT_TRUE(out.text == expected.text);
    EXPECT_EQ(out.usedAfter, 0u);
  }
}

TEST(LeanWriterMemoryTest, CopiesTextsLongerThanItsBufferInChunks) {
  ExpectPackedWith(true, LongTexts(), {1, 100, 999, 4096, 65534, 200000});
}

TEST(FastWriterMemoryTest, SmallBatchesWriteTheSameBytes) {
  // 0: every batch holds only the message it must load regardless; just above the
  // threshold: a batch ends after one or two messages; ample: one batch.
  ExpectPackedWith(false, LongTexts(), {0, 66391, 66391 + 2000, 140000, 64 << 20});
}

TEST(FastWriterMemoryTest, BatchesCutBySizeWriteTheSameBytes) {
  const Base base = ManyLongTexts();
  ASSERT_GT(fixture::ExpectedPack(base).text.size(), size_t{2} << 20);  // three batches at least
  ExpectPackedWith(false, base, {140000, size_t{64} << 20});
}

// The writer cannot copy any text without a byte of buffer: the base fails for lack
// of memory instead of looping, with a cause, and the base left as it was counts no
// removed message.
TEST(LeanWriterMemoryTest, NoMemoryForTheCopyBufferFailsTheBase) {
  PackHarness harness(LongTexts());
  ASSERT_TRUE(harness.Process());
  harness.LeaveFree(0);
  EXPECT_FALSE(harness.WriteLean());
  EXPECT_EQ(harness.result().firstError, BaseError::NoMemory);
  EXPECT_EQ(harness.results().Code(), ExitCode::NoMemory);
  EXPECT_EQ(harness.view().LastError(), "Insufficient memory to process index.");
  EXPECT_EQ(harness.result().firstCause.reason, "the system refused memory for the packing buffers");
  EXPECT_EQ(harness.result().removedCount, -1);
  EXPECT_TRUE(harness.table().Empty());
  EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
  EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
}

}  // namespace
}  // namespace vendol
