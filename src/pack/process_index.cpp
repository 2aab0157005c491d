#include "pack/process_index.h"

#include <algorithm>

#include <new>
#include <vector>

#include "support/text_helpers.h"

namespace vendol {
namespace {

struct Counters {
  int32_t visited = 0;
  int32_t removed = 0;
  bool changed = false;
};

uint16_t KeyOfReference(int16_t refIndex) { return static_cast<uint16_t>(refIndex + 1); }

// Unlinks entry, then lowers the reference count of the message it referred to, as
// found in the chain without it. The count wraps in 16 bits, as on disk.
void RemoveEntry(IndexTable& table, IndexEntry* previous, IndexEntry& entry, Counters& counters) {
  const IndexRecord removed = table.Remove(previous, entry);
  --table.messageCount;
  ++counters.removed;
  if (removed.refIndex >= 0) {
    if (IndexEntry* referred = table.Find(KeyOfReference(removed.refIndex))) {
      referred->record.refCount = static_cast<uint16_t>(referred->record.refCount - 1);
    }
  }
  counters.changed = true;
}

void RemoveDeleted(IndexTable& table, Progress& progress, Counters& counters) {
  IndexEntry* previous = nullptr;
  for (IndexEntry* entry = table.First(); entry != nullptr;) {
    IndexEntry* next = table.Next(*entry);
    if (++counters.visited % 2 == 0) {
      progress.ShowActivity(BaseError::None, Activity::ProcessingIndex, counters.visited - counters.removed,
                            table.messageCount);
    }
    if ((entry->record.status & kStatusDeleted) != 0) {
      RemoveEntry(table, previous, *entry, counters);
    } else {
      previous = entry;
    }
    entry = next;
  }
}

void EnforceLimit(IndexTable& table, Counters& counters) {
  if (table.messageLimit == 0) return;
  IndexEntry* previous = nullptr;
  for (IndexEntry* entry = table.First(); entry != nullptr && table.messageCount > table.messageLimit;) {
    IndexEntry* next = table.Next(*entry);
    if ((entry->record.status & kStatusProtected) != 0) {
      previous = entry;
    } else {
      RemoveEntry(table, previous, *entry, counters);
    }
    entry = next;
  }
}

void CutDanglingReferences(IndexTable& table, Counters& counters) {
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    IndexRecord& record = entry->record;
    if (record.refIndex >= 0 && table.Find(KeyOfReference(record.refIndex)) == nullptr) {
      record.refIndex = -1;
      record.refData.fill(0);
      counters.changed = true;
    }
  }
}

// New record number of the first entry of each key: its place in the chain.
void NewNumbersByKey(IndexTable& table, std::vector<int32_t>& numbers) {
  int32_t place = 0;
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry), ++place) {
    if (numbers[entry->key] < 0) numbers[entry->key] = place;
  }
}

// Every remaining reference finds its entry (the dangling ones are cut), and an
// entry's place never exceeds its old record number, so the new numbers fit.
void Renumber(IndexTable& table, std::vector<int32_t>& numbers) {
  NewNumbersByKey(table, numbers);
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    IndexRecord& record = entry->record;
    if (record.refIndex >= 0) record.refIndex = static_cast<int16_t>(numbers[KeyOfReference(record.refIndex)]);
  }
  table.RekeyInChainOrder();
}

}  // namespace

IndexProcessing ProcessIndex(IndexTable& table, int32_t& removed, Progress& progress) {
  if (table.Empty()) return IndexProcessing::AlreadyPacked;
  // Taken before anything changes, so that a refusal leaves the table as it was;
  // one slot per key the table holds, as every reference kept leads to one of them.
  size_t keys = 0;
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    keys = std::max(keys, size_t{entry->key} + 1);
  }
  std::vector<int32_t> numbers;
  try {
    numbers.assign(keys, -1);
  } catch (const std::bad_alloc&) {
    return IndexProcessing::NoMemory;
  }
  progress.ShowAbortHint(false);
  Counters counters;
  RemoveDeleted(table, progress, counters);
  EnforceLimit(table, counters);
  CutDanglingReferences(table, counters);
  Renumber(table, numbers);
  removed = counters.removed;
  progress.ShowActivity(BaseError::None, Activity::ProcessingIndex, table.messageCount, table.messageCount);
  progress.ShowBarMessage(Bar::Packing, "Removed " + CountText(counters.removed, " message.", " messages."));
  progress.ShowAbortHint(true);
  return counters.changed ? IndexProcessing::Packable : IndexProcessing::AlreadyPacked;
}

}  // namespace vendol
