/*
 * Checks how an index table is reduced before packing: which records go, how the survivors'
 * references and counts are adjusted, what count and bar text are reported, and whether a pack is
 * worthwhile. The fixture tests run in a fixed order: Fill builds the table, Process runs the step
 * on it, and then Survivors and RemovedText read back the chain and the screen. A separate model
 * test feeds random bases to both the real code and the fixture's plain model and compares the
 * encoded records. References are zero-based places while keys start at 1, so a reference r means
 * the entry with key r + 1.
 */
#include "pack/process_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixture/expected_pack.h"
#include "fixture/pack_harness.h"

namespace vendol {
namespace {

using packtest::HeadlessScreen;
using packtest::kPackingRow;

struct GivenRecord {
  uint8_t status = 0;
  int16_t refIndex = -1;
  uint16_t refCount = 0;
};

// What a surviving entry looks like after processing; headerPos names the original
// record (10 x its number in the file).
struct Survivor {
  int32_t headerPos;
  uint16_t key;
  int16_t refIndex;
  uint16_t refCount;
  // Tells a record that never had a reference from one whose reference was cut: both end with
  // refIndex -1, but the cut one has lost its fill bytes.
  bool refDataKept;
  bool operator==(const Survivor&) const = default;
};

// Lets GoogleTest print readable survivors when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Survivor& s) {
  return out << "{hp " << s.headerPos << " key " << s.key << " ref " << s.refIndex << " count " << s.refCount
             << (s.refDataKept ? " data" : " cut") << "}";
}

class ProcessIndexTest : public ::testing::Test {
 protected:
  // The ASSERT inside leaves Fill itself, not the calling test. A limit of 0 means no limit.
  void Fill(const std::vector<GivenRecord>& messages, uint16_t limit = 0) {
    table_.emplace(memory_, static_cast<int32_t>(messages.size()), limit);
    for (size_t i = 0; i < messages.size(); ++i) {
      IndexRecord record;
      record.headerPos = static_cast<int32_t>(10 * i);
      record.status = messages[i].status;
      record.refIndex = messages[i].refIndex;
      record.refCount = messages[i].refCount;
      record.refData.fill(0xAB);
      ASSERT_TRUE(table_->Add(record, static_cast<uint16_t>(i + 1)));
    }
  }
  // True stands for Packable alone; any other result gives false. The current base must be chosen
  // before Current() is used, as the tests read the removed count from that same slot afterwards.
  bool Process() {
    results_.currentBase = 3;
    return ProcessIndex(*table_, results_.Current().removedCount, headless_.screen()) == IndexProcessing::Packable;
  }
  std::vector<Survivor> Survivors() {
    std::vector<Survivor> out;
    for (IndexEntry* e = table_->First(); e != nullptr; e = table_->Next(*e)) {
      const IndexRecord& r = e->record;
      const bool kept = r.refData == std::array<uint8_t, 6>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
      out.push_back({r.headerPos, e->key, r.refIndex, r.refCount, kept});
    }
    return out;
  }
  std::string RemovedText() { return headless_.view().BarMessage(kPackingRow); }

  // Declared before the table so that it outlives it: members are destroyed in reverse order.
  MemoryBudget memory_;
  std::optional<IndexTable> table_;
  RunResults results_;
  HeadlessScreen headless_;
};

constexpr uint8_t kDel = kStatusDeleted;
constexpr uint8_t kProt = kStatusProtected;

TEST_F(ProcessIndexTest, EmptyTableReportsNothingAndShowsNothing) {
  Fill({});
  // An unchanged version number afterwards proves that nothing was drawn.
  const uint64_t version = headless_.screen().screen().Version();
  EXPECT_FALSE(Process());
  EXPECT_EQ(results_.Current().removedCount, -1);
  EXPECT_EQ(headless_.screen().screen().Version(), version);
}

TEST_F(ProcessIndexTest, PackedBaseIsReportedAsSuch) {
  Fill({{0, 1, 0}, {0, -1, 1}, {kProt, -1, 0}});
  EXPECT_FALSE(Process());
  // 0 here means processed with nothing removed, unlike the -1 that an empty table leaves behind.
  EXPECT_EQ(results_.Current().removedCount, 0);
  EXPECT_EQ(RemovedText(), "Removed 0 messages.");
  EXPECT_EQ(headless_.screen().packingBar.total, 3);
  EXPECT_EQ(headless_.view().BottomRow(), "Press ESC to abort program. . .");
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{0, 1, 1, 0, true}, {10, 2, -1, 1, true}, {20, 3, -1, 0, true}}));
}

TEST_F(ProcessIndexTest, ACutReferenceAloneMakesThePackWorthwhile) {
  // Place 9 does not exist in a table of two, so the reference is cut and the index changes
  // although no message goes.
  Fill({{0, -1, 0}, {0, 9, 0}});
  EXPECT_TRUE(Process());
  EXPECT_EQ(results_.Current().removedCount, 0);
  EXPECT_EQ(RemovedText(), "Removed 0 messages.");
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{0, 1, -1, 0, true}, {10, 2, -1, 0, false}}));
}

TEST_F(ProcessIndexTest, LimitSkipsProtectedMessagesFromTheStart) {
  // Two of five must go to meet the limit of 3. Records 0 and 1 are protected, so 2 and 3 go
  // instead, leaving header positions 0, 10 and 40.
  Fill({{kProt}, {kProt}, {}, {}, {}}, 3);
  EXPECT_TRUE(Process());
  EXPECT_EQ(table_->messageCount, 3);
  EXPECT_EQ(results_.Current().removedCount, 2);
  EXPECT_EQ(RemovedText(), "Removed 2 messages.");
  const auto survivors = Survivors();
  ASSERT_EQ(survivors.size(), 3u);
  EXPECT_EQ(survivors[0].headerPos, 0);
  EXPECT_EQ(survivors[1].headerPos, 10);
  EXPECT_EQ(survivors[2].headerPos, 40);
}

TEST_F(ProcessIndexTest, LimitCountsOnlyWhatDeletionLeft) {
  // Deletion takes records 1 and 3 and leaves four, so the limit takes just one more, the
  // earliest, record 0. Record 2, at position 20, then comes first.
  Fill({{}, {kDel}, {}, {kDel}, {}, {}}, 3);
  EXPECT_TRUE(Process());
  EXPECT_EQ(results_.Current().removedCount, 3);
  EXPECT_EQ(Survivors().front().headerPos, 20);
  EXPECT_EQ(table_->messageCount, 3);
}

TEST_F(ProcessIndexTest, LimitCannotRemoveProtectedMessages) {
  Fill({{kProt}, {kProt}, {kProt}}, 1);
  EXPECT_FALSE(Process());
  EXPECT_EQ(table_->messageCount, 3);
  EXPECT_EQ(Survivors().size(), 3u);
}

TEST_F(ProcessIndexTest, ReferencesFollowTheirMessagesToTheirNewNumbers) {
  // Record 5 refers to record 2; records 0 and 1 go.
  Fill({{kDel}, {kDel}, {}, {}, {}, {0, 2, 0}});
  EXPECT_TRUE(Process());
  const auto survivors = Survivors();
  ASSERT_EQ(survivors.size(), 4u);
  // The target, record 2, is now first, so the reference 2 becomes 0; the referring record itself
  // moves from key 6 to key 4.
  EXPECT_EQ(survivors[3], (Survivor{50, 4, 0, 0, true}));
}

TEST_F(ProcessIndexTest, AMessageReferringToItselfKeepsItsReference) {
  Fill({{kDel}, {0, 1, 1}});
  EXPECT_TRUE(Process());
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{10, 1, 0, 1, true}}));
}

TEST_F(ProcessIndexTest, ReferencesToRemovedMessagesAreCutAndCountsLowered) {
  // Record 1 (deleted) refers to record 2; record 3 refers to record 1.
  Fill({{}, {kDel, 2, 1}, {0, -1, 5}, {0, 1, 0}});
  EXPECT_TRUE(Process());
  // Removing record 1 lowers the count of its target, record 2, from 5 to 4. Record 3 loses its
  // reference because its target went.
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{0, 1, -1, 0, true}, {20, 2, -1, 4, true}, {30, 3, -1, 0, false}}));
}

TEST_F(ProcessIndexTest, ReferenceCountWrapsBelowZero) {
  // Two removed messages both refer to record 0, whose count is already 0; 0 - 2 in 16 bits gives
  // 65534.
  Fill({{0, -1, 0}, {kDel, 0, 0}, {kDel, 0, 0}});
  EXPECT_TRUE(Process());
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{0, 1, -1, 65534, true}}));
}

TEST_F(ProcessIndexTest, ReferencesOutsideTheIndexAreCut) {
  // Valid places are 0 to 2, so 3 is the first one outside and 32767 the largest the field can
  // hold. The -1 is no reference at all, so its data stays.
  Fill({{0, 3, 0}, {0, 32767, 0}, {0, -1, 0}});
  EXPECT_TRUE(Process());
  EXPECT_EQ(Survivors(), (std::vector<Survivor>{{0, 1, -1, 0, false}, {10, 2, -1, 0, false}, {20, 3, -1, 0, true}}));
}

TEST_F(ProcessIndexTest, RemovingEveryMessageLeavesAnEmptyTable) {
  // The first two refer to each other, so the second is removed when its target is already gone.
  // The third shows that a deleted mark outweighs protection.
  Fill({{kDel, 1, 0}, {kDel, 0, 0}, {kDel | kProt}});
  EXPECT_TRUE(Process());
  EXPECT_TRUE(table_->Empty());
  EXPECT_EQ(table_->messageCount, 0);
  EXPECT_EQ(results_.Current().removedCount, 3);
  EXPECT_EQ(RemovedText(), "Removed 3 messages.");
  EXPECT_EQ(headless_.screen().packingBar.total, 0);
}

TEST_F(ProcessIndexTest, OneRemovalTakesTheSingular) {
  Fill({{kDel}, {}});
  EXPECT_TRUE(Process());
  EXPECT_EQ(RemovedText(), "Removed 1 message.");
  // The bar's total is the number of messages left, not the number there were.
  EXPECT_EQ(headless_.screen().packingBar.total, 1);
}

// The lookup of a removal sees the chain without the removed entry: with two
// entries of one key, removing the first lowers the count of the second.
TEST_F(ProcessIndexTest, RemovalLooksUpTheChainAsItNowStands) {
  // Built by hand because Fill never gives two entries the same key. Reference 6 looks for key 7,
  // which the removed entry carries too; a lookup made before unlinking would find that entry
  // itself and leave the other's count at 3.
  table_.emplace(memory_, 2, 0);
  IndexRecord removed;
  removed.status = kDel;
  removed.refIndex = 6;
  IndexRecord kept;
  kept.headerPos = 10;
  kept.refCount = 3;
  ASSERT_TRUE(table_->Add(removed, 7));
  ASSERT_TRUE(table_->Add(kept, 7));
  EXPECT_TRUE(Process());
  ASSERT_NE(table_->First(), nullptr);
  EXPECT_EQ(table_->First()->record.refCount, 2);
}

// Random bases checked against the plain model of the fixture: survivors, order,
// references, counts, the removed count and the result.
TEST(ProcessIndexModelTest, AgreesWithThePlainModel) {
  // The fixed seed repeats the same bases on every run, so a failing round number can be
  // reproduced.
  std::mt19937 engine(20240611);
  auto random = [&engine] { return static_cast<uint32_t>(engine()); };
  for (int round = 0; round < 300; ++round) {
    fixture::Base base;
    base.fileName = "B";
    const int count = static_cast<int>(random() % 40);
    base.messageLimit = static_cast<uint16_t>(random() % 3 == 0 ? random() % 30 : 0);
    for (int i = 0; i < count; ++i) {
      fixture::Message m;
      const uint32_t kind = random() % 10;
      m.status = static_cast<uint8_t>((kind < 3 ? kDel : 0) | (kind == 9 ? kProt : 0) | (random() % 2 ? 0x40 : 0));
      // Places run from 0 to count + 4, so some references point past the end; adding 5 also keeps
      // the divisor above zero.
      m.refIndex = static_cast<int16_t>(random() % 3 == 0 ? -1 : static_cast<int>(random() % (count + 5)));
      m.refCount = static_cast<uint16_t>(random() % 3);
      // The last byte differs per message, so reference data that ends up on the wrong record
      // shows.
      m.refData = {1, 2, 3, 4, 5, static_cast<uint8_t>(i)};
      base.messages.push_back(m);
    }
    const fixture::PackedBytes expected = fixture::ExpectedPack(base);

    MemoryBudget memory;
    IndexTable table(memory, count, base.messageLimit);
    for (int i = 0; i < count; ++i) {
      const fixture::Message& m = base.messages[static_cast<size_t>(i)];
      IndexRecord r;
      r.status = m.status;
      r.refIndex = m.refIndex;
      r.refCount = m.refCount;
      r.refData = m.refData;
      ASSERT_TRUE(table.Add(r, static_cast<uint16_t>(i + 1)));
    }
    RunResults results;
    HeadlessScreen headless;
    const bool changed = ProcessIndex(table, results.Current().removedCount, headless.screen()) == IndexProcessing::Packable;
    // An empty table is never packable, whatever the model says, and its removed count stays
    // unset, hence the guard below.
    EXPECT_EQ(changed, count > 0 && expected.changed) << "round " << round;
    if (count > 0) {
      EXPECT_EQ(results.Current().removedCount, expected.removed) << "round " << round;
    }
    std::string index;
    uint16_t key = 0;
    for (IndexEntry* e = table.First(); e != nullptr; e = table.Next(*e)) {
      // Survivors must be renumbered from 1 without gaps.
      EXPECT_EQ(e->key, ++key);
      IndexRecord r = e->record;
      r.headerPos = 0;
      const IndexRecordBytes bytes = EncodeIndexRecord(r);
      index.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(table.messageCount, static_cast<int32_t>(key)) << "round " << round;
    std::string expectedIndex = expected.index;
    // The model's records hold positions in the new message file, which this step does not assign.
    // Blanking the first four bytes of each 25-byte record matches the zeroed headerPos above.
    for (size_t at = 0; at < expectedIndex.size(); at += 25) expectedIndex.replace(at, 4, 4, '\0');
    EXPECT_EQ(index, expectedIndex) << "round " << round;
  }
}

}  // namespace
}  // namespace vendol
