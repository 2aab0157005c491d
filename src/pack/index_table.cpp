#include "pack/index_table.h"

#include <algorithm>
#include <new>

namespace vendol {
namespace {
// Every 16-bit key has a slot, key 0 included, so no lookup needs a range test
// beyond the table's current size.
constexpr size_t kMaxKeySlots = size_t{UINT16_MAX} + 1;
constexpr size_t kMinGrowth = 16;
}  // namespace

IndexTable::IndexTable(MemoryBudget& memory, int32_t count, uint16_t limit)
    : messageCount(count), messageLimit(limit), memory_(memory) {}

IndexTable::~IndexTable() { Free(); }

void IndexTable::Free() {
  std::vector<IndexEntry>().swap(pool_);
  std::vector<uint32_t>().swap(firstOfKey_);
  memory_.Give(charged_);
  charged_ = 0;
  freeSlots_ = head_ = tail_ = kNone;
}

// Grows the pool when no released slot is left, and the key table so that it covers
// key and every key a renumbering of the whole pool can give. The new blocks are
// taken from the budget before the old ones are given back, as both exist while
// the entries move.
bool IndexTable::ReserveFor(uint16_t key) {
  size_t poolCapacity = pool_.capacity();
  if (freeSlots_ == kNone && pool_.size() == poolCapacity) {
    const size_t expected = static_cast<size_t>(std::clamp<int32_t>(messageCount, 1, UINT16_MAX));
    poolCapacity = poolCapacity == 0 ? expected : poolCapacity + std::max(poolCapacity, kMinGrowth);
  }
  const size_t wantedKeys = std::min(kMaxKeySlots, std::max<size_t>(size_t{key} + 1, poolCapacity + 1));
  const size_t keySlots = std::max(firstOfKey_.size(), wantedKeys);
  if (poolCapacity == pool_.capacity() && keySlots == firstOfKey_.size()) return true;
  return Recharge(poolCapacity, keySlots);
}

bool IndexTable::Recharge(size_t poolCapacity, size_t keySlots) {
  const size_t bytes = poolCapacity * sizeof(IndexEntry) + keySlots * sizeof(uint32_t);
  if (!memory_.Take(bytes)) return false;
  try {
    pool_.reserve(poolCapacity);
    firstOfKey_.reserve(keySlots);
    firstOfKey_.resize(keySlots, kNone);
  } catch (const std::bad_alloc&) {
    // The budget allowed it, the system did not: the base fails for memory like a
    // budget that is too small. What was reserved stays as it was.
    memory_.Give(bytes);
    return false;
  }
  memory_.Give(charged_);
  charged_ = bytes;
  return true;
}

uint32_t IndexTable::NewSlot() {
  if (freeSlots_ != kNone) {
    const uint32_t slot = freeSlots_;
    freeSlots_ = pool_[slot].next_;
    return slot;
  }
  pool_.emplace_back();
  return static_cast<uint32_t>(pool_.size() - 1);
}

bool IndexTable::Add(const IndexRecord& record, uint16_t key) {
  if (!ReserveFor(key)) return false;
  const uint32_t slot = NewSlot();
  IndexEntry& entry = pool_[slot];
  entry.record = record;
  entry.key = key;
  entry.next_ = kNone;
  if (tail_ == kNone) {
    head_ = slot;
  } else {
    pool_[tail_].next_ = slot;
  }
  tail_ = slot;
  LinkKey(slot);
  return true;
}

// A new entry is the last of the chain, so it goes to the end of its key's list.
void IndexTable::LinkKey(uint32_t slot) {
  IndexEntry& entry = pool_[slot];
  entry.nextSameKey_ = kNone;
  uint32_t* link = &firstOfKey_[entry.key];
  while (*link != kNone) link = &pool_[*link].nextSameKey_;
  *link = slot;
}

void IndexTable::UnlinkKey(uint32_t slot) {
  uint32_t* link = &firstOfKey_[pool_[slot].key];
  while (*link != slot) link = &pool_[*link].nextSameKey_;
  *link = pool_[slot].nextSameKey_;
}

const IndexRecord* IndexTable::AddedAfter(const IndexEntry& entry) const {
  const size_t slot = size_t{SlotOf(entry)} + 1;
  return slot < pool_.size() ? &pool_[slot].record : nullptr;
}

IndexEntry* IndexTable::Find(uint16_t key) {
  if (key == 0 || key >= firstOfKey_.size()) return nullptr;
  return At(firstOfKey_[key]);
}

IndexRecord IndexTable::Remove(IndexEntry* previous, IndexEntry& entry) {
  const uint32_t slot = SlotOf(entry);
  if (previous == nullptr) {
    head_ = entry.next_;
  } else {
    previous->next_ = entry.next_;
  }
  if (tail_ == slot) tail_ = previous == nullptr ? kNone : SlotOf(*previous);
  UnlinkKey(slot);
  entry.next_ = freeSlots_;
  freeSlots_ = slot;
  return entry.record;
}

bool IndexTable::TakeFirst(IndexRecord& out) {
  if (head_ == kNone) return false;
  out = Remove(nullptr, pool_[head_]);
  return true;
}

void IndexTable::RekeyInChainOrder() {
  std::fill(firstOfKey_.begin(), firstOfKey_.end(), kNone);
  uint32_t place = 0;
  for (uint32_t slot = head_; slot != kNone; slot = pool_[slot].next_) {
    pool_[slot].key = static_cast<uint16_t>(++place);
    LinkKey(slot);
  }
}

}  // namespace vendol
