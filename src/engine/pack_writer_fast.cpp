#include "engine/pack_writer.h"

#include <deque>

#include "engine/budget_block.h"
#include "engine/pack_session.h"

namespace vendol {
namespace {

// A message is loaded only while this much memory is free in all and the longest
// possible text still fits in one block.
constexpr size_t kLoadFreeBytes = 66391;
constexpr size_t kLoadBlockBytes = 65535;

struct BatchEntry {
  IndexRecord record;
  MessageHeader header;
  BudgetBlock text;  // exactly textLength bytes, none for an empty text; charged with the entry
};

using Batch = std::deque<BatchEntry>;

bool MemoryAllowsLoad(const MemoryBudget& memory) {
  return memory.TotalFree() >= kLoadFreeBytes && memory.LargestBlock() >= kLoadBlockBytes;
}

enum class Load { Loaded, NoRoom, Failed };

// Reads one message into a new entry at the end of the batch. The first message of
// a batch is loaded even beyond the budget, so that every batch makes progress.
Load LoadMessage(PackSession& session, MemoryBudget& memory, const IndexRecord& record, Batch& batch) {
  BatchEntry entry;
  entry.record = record;
  if (!session.ReadHeader(record, entry.header)) return Load::Failed;
  if (!entry.text.Allocate(memory, entry.header.textLength, sizeof(BatchEntry), batch.empty())) {
    return Load::NoRoom;
  }
  if (entry.text.size() > 0 && !session.ReadText(entry.text.data(), entry.text.size())) return Load::Failed;
  batch.push_back(std::move(entry));
  return Load::Loaded;
}

// Fills the batch from the table while memory allows. False when the writer ended.
bool FillBatch(PackSession& session, MemoryBudget& memory, IndexTable& table, IndexRecord& record,
               bool& haveRecord, Batch& batch) {
  while (haveRecord && (batch.empty() || MemoryAllowsLoad(memory))) {
    if (session.EscPressed()) return session.Abort();
    const Load load = LoadMessage(session, memory, record, batch);
    if (load == Load::Failed) return false;
    if (load == Load::NoRoom) break;
    haveRecord = TakeFirstIndexRecord(table, record);
  }
  return true;
}

bool WriteBatch(PackSession& session, Batch& batch) {
  while (!batch.empty()) {
    if (session.EscPressed()) return session.Abort();
    BatchEntry& entry = batch.front();
    if (!session.AppendRecordAndHeader(entry.record, entry.header)) return false;
    if (entry.text.size() > 0 && !session.AppendText(entry.text.data(), entry.text.size())) return false;
    batch.pop_front();
    if (++session.written % 2 == 0) session.ShowProgress();
  }
  return true;
}

}  // namespace

bool WritePackedBaseFast(PackContext& context, IndexTable& table) {
  PackSession session(context, table);
  MemoryBudget& memory = context.platform.memory;
  IndexRecord record;
  bool haveRecord = TakeFirstIndexRecord(table, record);
  while (haveRecord) {
    Batch batch;
    if (!FillBatch(session, memory, table, record, haveRecord, batch)) return false;
    if (!WriteBatch(session, batch)) return false;
  }
  return session.Finish();
}

}  // namespace vendol
