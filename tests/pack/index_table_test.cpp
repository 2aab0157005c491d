/*
 * Drives a chain of index records kept in the order they were added, each under a 16-bit key by
 * which it can be found. The tests add records, walk the chain, remove entries through their
 * predecessor and drain it from the head. Chain order, lookup by key and the memory charged to the
 * budget have to stay in step through these changes, so a test often alters one and then checks
 * another.
 */
#include "pack/index_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace vendol {
namespace {

// Position and status both follow from the argument, so comparing whole records checks two fields:
// RecordAt(300) has status 44.
IndexRecord RecordAt(int32_t headerPos) {
  IndexRecord record;
  record.headerPos = headerPos;
  record.status = static_cast<uint8_t>(headerPos & 0xFF);
  return record;
}

// Walks from head to tail without draining, so a test can look at the order and go on using the
// table.
std::vector<int32_t> HeaderPositions(IndexTable& table) {
  std::vector<int32_t> positions;
  for (IndexEntry* e = table.First(); e != nullptr; e = table.Next(*e)) positions.push_back(e->record.headerPos);
  return positions;
}

TEST(IndexTableTest, TakingFromAnEmptyTableLeavesTheRecordAlone) {
  MemoryBudget memory;
  IndexTable table(memory, 0, 0);
  // Filled with values unlike a fresh record's, so that a failed take which cleared or partly
  // wrote it would show.
  IndexRecord out = RecordAt(77);
  out.refIndex = 5;
  out.carried.fill(9);
  const IndexRecord expected = out;
  EXPECT_FALSE(table.TakeFirst(out));
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(table.Empty());
}

// The record added after an entry is still told once it is removed, so that the
// writer knows where a message of the old file ends.
TEST(IndexTableTest, TellsTheRecordAddedAfterAnEntryAlsoOnceItIsRemoved) {
  MemoryBudget memory;
  IndexTable table(memory, 4, 0);
  for (uint16_t k = 1; k <= 4; ++k) ASSERT_TRUE(table.Add(RecordAt(k * 100), k));
  IndexEntry* first = table.First();
  IndexEntry* second = table.Next(*first);
  (void)table.Remove(first, *second);
  // The chain is now 100, 300, 400. Its neighbour after 100 is 300, but the record added after 100
  // is still the removed 200, so the two questions get different answers.
  IndexEntry* third = table.Next(*first);
  IndexEntry* fourth = table.Next(*third);
  ASSERT_NE(table.AddedAfter(*first), nullptr);
  EXPECT_EQ(table.AddedAfter(*first)->headerPos, 200);
  EXPECT_FALSE(table.AddedRightAfter(*first, *third));
  EXPECT_TRUE(table.AddedRightAfter(*third, *fourth));
  EXPECT_EQ(table.AddedAfter(*third)->headerPos, 400);
  EXPECT_EQ(table.AddedAfter(*fourth), nullptr);
}

TEST(IndexTableTest, DrainsInInsertionOrderAndKeepsTheCount) {
  MemoryBudget memory;
  IndexTable table(memory, 3, 0);
  for (uint16_t k = 1; k <= 3; ++k) ASSERT_TRUE(table.Add(RecordAt(k * 100), k));
  EXPECT_EQ(table.messageCount, 3);
  IndexRecord out;
  for (int32_t expected : {100, 200, 300}) {
    ASSERT_TRUE(table.TakeFirst(out));
    EXPECT_EQ(out, RecordAt(expected));
  }
  // The count tells how many records were added, so draining does not lower it.
  EXPECT_EQ(table.messageCount, 3);
  EXPECT_FALSE(table.TakeFirst(out));
  // A failed take leaves the last record taken in place.
  EXPECT_EQ(out, RecordAt(300));
}

TEST(IndexTableTest, FindIgnoresKeyZeroAndMissingKeys) {
  MemoryBudget memory;
  IndexTable table(memory, 2, 0);
  EXPECT_EQ(table.Find(1), nullptr);  // empty
  ASSERT_TRUE(table.Add(RecordAt(10), 0));
  ASSERT_TRUE(table.Add(RecordAt(20), 1));
  // The record at 10 is in the chain under key 0, yet a lookup of 0 finds nothing: that key marks
  // an entry as not to be found.
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(2), nullptr);
  // The largest key lies far beyond a table announced for two records and must simply be missing.
  EXPECT_EQ(table.Find(65535), nullptr);
  ASSERT_NE(table.Find(1), nullptr);
  EXPECT_EQ(table.Find(1)->record.headerPos, 20);
}

TEST(IndexTableTest, FindReturnsTheEntryOfThatKeyNearestTheHead) {
  MemoryBudget memory;
  IndexTable table(memory, 4, 0);
  ASSERT_TRUE(table.Add(RecordAt(1), 7));
  ASSERT_TRUE(table.Add(RecordAt(2), 7));
  ASSERT_TRUE(table.Add(RecordAt(3), 8));
  ASSERT_TRUE(table.Add(RecordAt(4), 7));
  EXPECT_EQ(table.Find(7)->record.headerPos, 1);
  // Removing the nearest one uncovers the next in chain order.
  IndexEntry* first = table.First();
  // Removal takes the predecessor, and null stands for the head, which has none.
  table.Remove(nullptr, *first);
  EXPECT_EQ(table.Find(7)->record.headerPos, 2);
  // Removing a later duplicate leaves the nearest one found.
  IndexEntry* second = table.First();
  IndexEntry* third = table.Next(*second);
  // The entry after the third is the record at 4, the last one under key 7. The record at 3 has
  // key 8 and stays.
  table.Remove(third, *table.Next(*third));
  EXPECT_EQ(table.Find(7)->record.headerPos, 2);
  EXPECT_EQ(HeaderPositions(table), (std::vector<int32_t>{2, 3}));
}

TEST(IndexTableTest, FoundEntriesCanBeChanged) {
  MemoryBudget memory;
  IndexTable table(memory, 1, 0);
  ASSERT_TRUE(table.Add(RecordAt(5), 1));
  // Find gives the stored entry itself, so a change made through it comes out when the table is
  // drained.
  table.Find(1)->record.refCount = 42;
  IndexRecord out;
  ASSERT_TRUE(table.TakeFirst(out));
  EXPECT_EQ(out.refCount, 42);
}

TEST(IndexTableTest, RemovingTheTailKeepsAppendingInOrder) {
  MemoryBudget memory;
  IndexTable table(memory, 3, 0);
  for (uint16_t k = 1; k <= 3; ++k) ASSERT_TRUE(table.Add(RecordAt(k), k));
  IndexEntry* second = table.Next(*table.First());
  // The tail has to move back to the second entry, or the next record would be linked behind a
  // removed one and lost from the chain.
  table.Remove(second, *table.Next(*second));
  ASSERT_TRUE(table.Add(RecordAt(9), 3));
  EXPECT_EQ(HeaderPositions(table), (std::vector<int32_t>{1, 2, 9}));
  // Key 3 is used again, and the removed record must not answer for it.
  EXPECT_EQ(table.Find(3)->record.headerPos, 9);
}

TEST(IndexTableTest, RekeyingNumbersTheChainFromOne) {
  MemoryBudget memory;
  IndexTable table(memory, 5, 0);
  for (uint16_t k = 1; k <= 5; ++k) ASSERT_TRUE(table.Add(RecordAt(k), k));
  table.Remove(nullptr, *table.First());
  IndexEntry* second = table.First();
  table.Remove(second, *table.Next(*second));  // leaves keys 2, 4, 5
  table.RekeyInChainOrder();
  std::vector<uint16_t> keys;
  for (IndexEntry* e = table.First(); e != nullptr; e = table.Next(*e)) keys.push_back(e->key);
  // Keys 2, 4, 5 become 1, 2, 3, so the record at 5 now answers to 3 and the old key 4 finds
  // nothing.
  EXPECT_EQ(keys, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(table.Find(3)->record.headerPos, 5);
  EXPECT_EQ(table.Find(4), nullptr);
}

TEST(IndexTableTest, FreeingReleasesEverythingAndGivesTheMemoryBack) {
  MemoryBudget memory(1 << 20);
  IndexTable table(memory, 100, 0);
  for (uint16_t k = 1; k <= 100; ++k) ASSERT_TRUE(table.Add(RecordAt(k), k));
  EXPECT_GT(memory.Used(), 0u);
  table.Free();
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(memory.Used(), 0u);
  EXPECT_EQ(table.Find(1), nullptr);
  table.Free();  // a released or drained table frees again without harm
  EXPECT_EQ(memory.Used(), 0u);
  // Freeing returns the memory but keeps the count of records added.
  EXPECT_EQ(table.messageCount, 100);
}

TEST(IndexTableTest, AddingBeyondTheBudgetFailsAndLeavesTheTableAsItWas) {
  // Too small on purpose: 1000 records of at least 25 bytes each would need 25000.
  MemoryBudget memory(4096);
  IndexTable table(memory, 1000, 0);
  uint16_t added = 0;
  while (added < 1000 && table.Add(RecordAt(added + 1), static_cast<uint16_t>(added + 1))) ++added;
  // Makes sure that the loop ended by a refused record and not by reaching its limit.
  ASSERT_LT(added, 1000);
  EXPECT_LE(memory.Used(), 4096u);
  EXPECT_EQ(HeaderPositions(table).size(), added);
  IndexRecord out;
  // The records added before the refusal come out complete and in order, with nothing of the
  // refused one behind them.
  for (uint16_t k = 1; k <= added; ++k) {
    ASSERT_TRUE(table.TakeFirst(out));
    EXPECT_EQ(out.headerPos, k);
  }
  EXPECT_FALSE(table.TakeFirst(out));
}

TEST(IndexTableTest, GrowsPastTheAnnouncedCount) {
  MemoryBudget memory;
  // The announced count is a starting size and no limit: 300 records follow, and keys on both
  // sides of 2 are looked up.
  IndexTable table(memory, 2, 0);
  for (uint16_t k = 1; k <= 300; ++k) ASSERT_TRUE(table.Add(RecordAt(k), k));
  for (uint16_t k : {uint16_t{1}, uint16_t{2}, uint16_t{150}, uint16_t{300}}) {
    EXPECT_EQ(table.Find(k)->record.headerPos, k);
  }
  EXPECT_EQ(HeaderPositions(table).size(), 300u);
}

TEST(IndexTableTest, HoldsTheLargestIndex) {
  MemoryBudget memory;
  IndexTable table(memory, 65535, 0);
  // The counter is wider than the key, since a 16-bit one would wrap from 65535 to 0 and the loop
  // would never end.
  for (uint32_t k = 1; k <= 65535; ++k) {
    ASSERT_TRUE(table.Add(RecordAt(static_cast<int32_t>(k)), static_cast<uint16_t>(k)));
  }
  EXPECT_EQ(table.Find(65535)->record.headerPos, 65535);
  // From 32768 on, a key held as a signed 16-bit number would turn negative.
  EXPECT_EQ(table.Find(32768)->record.headerPos, 32768);
}

}  // namespace
}  // namespace vendol
