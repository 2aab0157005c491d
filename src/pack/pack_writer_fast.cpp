#include "pack/pack_writers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "pack/pack_session.h"

namespace vendol {
namespace {
constexpr size_t kFirstCapacity = size_t{1} << 20;
}  // namespace

bool BatchBytes::Reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
  if (!grown) return false;
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = bytes;
  return true;
}

std::optional<size_t> BatchBytes::Append(size_t bytes) {
  const size_t offset = size_;
  if (capacity_ - size_ < bytes && !Reserve(std::max({capacity_ * 2, size_ + bytes, kFirstCapacity}))) {
    return std::nullopt;
  }
  size_ += bytes;
  return offset;
}

namespace {

// A message is loaded only while this much memory is free in all and the longest
// possible text still fits in one block (kWriterBlockBytes).
constexpr size_t kLoadFreeBytes = 66391;
// A batch also ends once it holds this much, which may be well below what the
// budget allows: a batch that stays in the processor's cache is copied in and out
// far faster than one that must go through main memory. A batch may pass it by one
// message.
constexpr size_t kBatchBytes = size_t{1} << 20;

struct BatchEntry {
  IndexRecord record;
  MessageHeader header;
  size_t offset;  // of the header's slot in the batch bytes; the text follows it
};

// The messages loaded for one round of writing, with the memory they are charged.
class Batch final {
 public:
  explicit Batch(MemoryBudget& memory) : memory_(memory) {}
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() { Clear(); }

  bool empty() const { return entries.empty(); }
  // Charges a message's share; the first message of a batch is loaded even beyond
  // the budget, uncharged, so that every batch makes progress.
  bool Charge(size_t share) {
    if (memory_.Take(share)) {
      charged_ += share;
      return true;
    }
    return empty();
  }
  void Clear() {
    entries.clear();
    bytes.Clear();
    memory_.Give(charged_);
    charged_ = 0;
  }

  std::vector<BatchEntry> entries;
  BatchBytes bytes;

 private:
  MemoryBudget& memory_;
  size_t charged_ = 0;
};

bool MemoryAllowsLoad(const MemoryBudget& memory) {
  return memory.TotalFree() >= kLoadFreeBytes && memory.LargestBlock() >= kWriterBlockBytes;
}

// Reads a message whose header was read into the batch, its share charged: a slot
// for its header, then its text. False when the writer ended; a failure is
// reported where it happened.
bool LoadMessage(PackSession& session, BatchEntry entry, Batch& batch) {
  const size_t textLength = entry.header.textLength;
  const std::optional<size_t> offset = batch.bytes.Append(kHeaderSize + textLength);
  if (!offset) return session.FailForMemory();
  entry.offset = *offset;
  if (textLength > 0 && !session.ReadText(batch.bytes.At(entry.offset + kHeaderSize), textLength)) return false;
  try {
    batch.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return session.FailForMemory();
  }
  return true;
}

bool BatchHasRoom(const MemoryBudget& memory, const Batch& batch, size_t bytes) {
  return batch.empty() || (MemoryAllowsLoad(memory) && bytes < kBatchBytes);
}

// Charges the message's share and adds it to the batch, taking it from the table.
// False, with nothing changed, when the budget has no room for it: the message then
// starts the next batch, and is read again.
bool TakeMessage(Batch& batch, IndexTable& table, const BatchEntry& entry) {
  if (!batch.Charge(sizeof(BatchEntry) + kHeaderSize + entry.header.textLength)) return false;
  batch.entries.push_back(entry);
  IndexRecord taken;
  (void)table.TakeFirst(taken);
  return true;
}

// Loads the table's first message where its header says its text lies. False
// when the writer ended; full when the budget has no room for it.
bool LoadAsItLies(PackSession& session, IndexTable& table, Batch& batch, bool& full) {
  BatchEntry entry{table.First()->record, {}, 0};
  if (!session.ReadHeader(entry.record, entry.header)) return false;
  if (!batch.Charge(sizeof(BatchEntry) + kHeaderSize + entry.header.textLength)) {
    full = true;
    return true;
  }
  if (!LoadMessage(session, entry, batch)) return false;
  IndexRecord taken;
  (void)table.TakeFirst(taken);
  return true;
}

// How many bytes of the old file from the first message's header on the index
// says hold messages back to back, at most room: entries read one after another,
// none removed between, in rising order. The run ends where the message read
// after its last one begins, or where the longest message would end.
size_t RunBytes(IndexTable& table, size_t room) {
  const IndexEntry* last = table.First();
  const int64_t start = last->record.headerPos;
  for (const IndexEntry* next = table.Next(*last); next != nullptr && table.AddedRightAfter(*last, *next) &&
                                                   next->record.headerPos > last->record.headerPos &&
                                                   next->record.headerPos - start < static_cast<int64_t>(room);
       next = table.Next(*next)) {
    last = next;
  }
  int64_t end = last->record.headerPos + static_cast<int64_t>(kHeaderSize + kWriterBlockBytes);
  const IndexRecord* after = table.AddedAfter(*last);
  if (after != nullptr && after->headerPos > last->record.headerPos) end = std::min<int64_t>(end, after->headerPos);
  return std::min(static_cast<size_t>(end - start), room);
}

// Reads the run of messages at the head of the table straight into the batch, each
// message where it is to be written, and takes each one whose header says it lies
// there whole: its text right behind its header, within what was read, and the
// next message right behind it. Where the first is not taken so, it is loaded as it
// lies. False when the writer ended; full when the budget has no room for more.
bool LoadRun(PackSession& session, MemoryBudget& memory, IndexTable& table, Batch& batch, bool& full) {
  const int64_t start = table.First()->record.headerPos;
  if (start < 0) return LoadAsItLies(session, table, batch, full);
  const size_t base = batch.bytes.size();
  const size_t span = RunBytes(table, batch.bytes.capacity() - base);
  const std::optional<size_t> room = batch.bytes.Append(span);
  if (!room) return session.FailForMemory();
  int64_t got = 0;
  if (!session.ReadRun(start, batch.bytes.At(*room), span, &got)) return false;
  const auto read = static_cast<size_t>(got);
  size_t at = 0;  // bytes of the run taken
  // Each message taken must be where the last one ended.
  for (const IndexEntry* entry = table.First();
       entry != nullptr && entry->record.headerPos == start + static_cast<int64_t>(at); entry = table.First()) {
    if (at > 0 && !BatchHasRoom(memory, batch, base + at)) break;
    if (session.StopOrEscPressed()) return false;
    if (read - at < kHeaderSize) break;
    MessageHeaderBytes header;
    std::memcpy(header.data(), batch.bytes.At(base + at), header.size());
    const BatchEntry loaded{entry->record, DecodeMessageHeader(header), base + at};
    const size_t length = kHeaderSize + loaded.header.textLength;
    const bool textBehind = loaded.header.textPos == start + static_cast<int64_t>(at + kHeaderSize);
    if (!textBehind || read - at < length) break;
    if (!TakeMessage(batch, table, loaded)) {
      full = true;
      break;
    }
    at += length;
  }
  batch.bytes.CutAt(base + at);
  if (at == 0 && !full) return LoadAsItLies(session, table, batch, full);
  return true;
}

// Fills the batch from the table while memory allows. False when the writer ended.
bool FillBatch(PackSession& session, MemoryBudget& memory, IndexTable& table, Batch& batch) {
  bool full = false;
  while (!full && !table.Empty() && BatchHasRoom(memory, batch, batch.bytes.size())) {
    try {
      if (!LoadRun(session, memory, table, batch, full)) return false;
    } catch (const std::bad_alloc&) {
      return session.FailForMemory();
    }
  }
  return true;
}

// Puts each header, with its new text position, into its slot in front of its
// text and appends its index record; the batch then goes to the new message file
// in one write, as it lies.
bool WriteBatch(PackSession& session, Batch& batch) {
  const int64_t start = session.NewTextPosition();
  const int32_t writtenBefore = session.written;
  for (BatchEntry& entry : batch.entries) {
    if (session.StopOrEscPressed()) return false;
    if (!session.AppendRecord(entry.record, start + static_cast<int64_t>(entry.offset), entry.header)) {
      return false;
    }
    const MessageHeaderBytes header = EncodeMessageHeader(entry.header);
    std::memcpy(batch.bytes.At(entry.offset), header.data(), header.size());
    if (++session.written % 2 == 0) session.ShowProgress();
  }
  // A failing write reports the count of messages in the file before the batch.
  const int32_t writtenAfter = std::exchange(session.written, writtenBefore);
  if (!session.AppendText(batch.bytes.At(0), batch.bytes.size())) return false;
  session.written = writtenAfter;
  batch.Clear();
  return true;
}

bool WriteFast(PackSession& session, PackContext& context, IndexTable& table) {
  MemoryBudget& memory = context.platform.memory;
  Batch batch(memory);
  // The most a batch holds. Memory the system refuses fails the base like a budget
  // that is too small.
  if (!batch.bytes.Reserve(kBatchBytes + kHeaderSize + kWriterBlockBytes)) return session.FailForMemory();
  while (!table.Empty()) {
    if (!FillBatch(session, memory, table, batch)) return false;
    if (!WriteBatch(session, batch)) return false;
  }
  return session.Finish();
}

}  // namespace

std::optional<PackOutcome> WritePackedBaseFast(PackContext& context, IndexTable& table) {
  PackSession session(context, table);
  return session.End(WriteFast(session, context, table));
}

}  // namespace vendol
