#pragma once
// The whole index of the base being packed, held in memory as a chain of entries in
// the order of the .MIX file. Reading fills it, index processing removes entries and
// rewrites references, and the writer drains it from the front.
//
// Entries come from one pool drawn from the run's MemoryBudget, and a table from key
// to the first entry of that key makes a lookup cost the same at any chain length.
// Keys are the record numbers of the file (1..N, unique); entries that share a key
// are kept in chain order, so a lookup still finds the one nearest the head.
#include <cstdint>
#include <vector>

#include "pack/base_records.h"
#include "platform/process/memory_budget.h"

namespace vendol {

class IndexTable;

struct IndexEntry {
  IndexRecord record;
  uint16_t key = 0;  // record number in the .MIX file as read, from 1

 private:
  friend class IndexTable;
  uint32_t next_ = 0;
  uint32_t nextSameKey_ = 0;
};

class IndexTable final {
 public:
  // An empty table for a base of messageCount records (it sizes the first growth
  // of the pool), charging every entry and key slot to memory.
  IndexTable(MemoryBudget& memory, int32_t messageCount, uint16_t messageLimit);
  // Gives all the table holds back to the budget, as Free does.
  ~IndexTable();
  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;

  // Appends an entry at the end of the chain. False, with the table unchanged, when
  // the memory budget cannot hold it.
  bool Add(const IndexRecord& record, uint16_t key);
  // The entry of that key nearest the head; nullptr for key 0 or no match. The entry
  // stays in the table and may be changed. Pointers stay valid until the next Add.
  IndexEntry* Find(uint16_t key);
  // Removes the first entry and copies its record to out. False, with out unchanged,
  // when the table is drained.
  bool TakeFirst(IndexRecord& out);
  bool Empty() const { return head_ == kNone; }
  // Releases every entry and gives the memory back; the table is empty afterwards.
  void Free();

  // Walking the chain, for index processing.
  IndexEntry* First() { return At(head_); }
  IndexEntry* Next(const IndexEntry& entry) { return At(entry.next_); }
  // Unlinks entry (previous is its predecessor, nullptr at the head), releases it and
  // returns its record. Lookups no longer see it.
  IndexRecord Remove(IndexEntry* previous, IndexEntry& entry);
  // The record added right after entry's, still in the table or removed since, while
  // no removal came between the additions (a removed entry's record stays in its
  // slot until an Add takes the slot); nullptr after the last. In a table read from
  // an index and then only processed, the record read after entry's, a hint to the
  // writer of where entry's message ends in the old file.
  const IndexRecord* AddedAfter(const IndexEntry& entry) const;
  // True when next was added right after entry (as AddedAfter), so that no entry
  // between them was removed.
  bool AddedRightAfter(const IndexEntry& entry, const IndexEntry& next) const {
    return SlotOf(next) == SlotOf(entry) + 1;
  }
  // Gives every entry its place in the chain plus 1 as its key.
  void RekeyInChainOrder();

  // Records in the base's index; index processing lowers it for each removal.
  int32_t messageCount;
  uint16_t messageLimit;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  IndexEntry* At(uint32_t slot) { return slot == kNone ? nullptr : &pool_[slot]; }
  uint32_t SlotOf(const IndexEntry& entry) const { return static_cast<uint32_t>(&entry - pool_.data()); }
  bool ReserveFor(uint16_t key);
  bool Recharge(size_t poolCapacity, size_t keySlots);
  uint32_t NewSlot();
  void LinkKey(uint32_t slot);
  void UnlinkKey(uint32_t slot);

  MemoryBudget& memory_;
  std::vector<IndexEntry> pool_;
  std::vector<uint32_t> firstOfKey_;  // key -> slot of its first entry
  uint32_t freeSlots_ = kNone;        // released slots, linked through next_
  uint32_t head_ = kNone;
  uint32_t tail_ = kNone;
  size_t charged_ = 0;
};

}  // namespace vendol
