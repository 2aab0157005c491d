#include "pack/pack_writers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "pack/pack_session.h"
#include "platform/process/memory_budget.h"

namespace vendol {
namespace {

// A byte buffer whose size is drawn from the memory budget for as long as it lives.
class BudgetBlock final {
 public:
  BudgetBlock() = default;
  BudgetBlock(const BudgetBlock&) = delete;
  BudgetBlock& operator=(const BudgetBlock&) = delete;
  ~BudgetBlock() { Release(); }

  // A block of exactly bytes bytes, charged to memory. False, with the block empty,
  // when the budget cannot give them or the system has no memory for them.
  bool Allocate(MemoryBudget& memory, size_t bytes);
  void Release();

  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  // Left uninitialised: every byte is read into before it is used.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  MemoryBudget* memory_ = nullptr;
  size_t charged_ = 0;
};

bool BudgetBlock::Allocate(MemoryBudget& memory, size_t bytes) {
  Release();
  if (!memory.Take(bytes)) return false;
  memory_ = &memory;
  charged_ = bytes;
  if (bytes > 0) {
    bytes_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!bytes_) {  // the budget allowed it, the system did not
      Release();
      return false;
    }
  }
  size_ = bytes;
  return true;
}

void BudgetBlock::Release() {
  bytes_.reset();
  size_ = 0;
  if (memory_ != nullptr) memory_->Give(charged_);
  memory_ = nullptr;
  charged_ = 0;
}

// The text at the old file's current position, in chunks of at most the buffer.
bool CopyText(PackSession& session, BudgetBlock& buffer, uint16_t textLength) {
  for (uint16_t copied = 0; copied < textLength;) {
    const auto chunk = static_cast<uint16_t>(std::min<size_t>(textLength - copied, buffer.size()));
    if (!session.ReadText(buffer.data(), chunk) || !session.AppendText(buffer.data(), chunk)) return false;
    copied = static_cast<uint16_t>(copied + chunk);
  }
  return true;
}

bool WriteLean(PackSession& session, PackContext& context, IndexTable& table) {
  MemoryBudget& memory = context.platform.memory;
  IndexRecord record;
  bool haveRecord = table.TakeFirst(record);
  BudgetBlock copyBuffer;
  // Without a single byte of buffer no text could ever be copied.
  if (!copyBuffer.Allocate(memory, std::min(memory.LargestBlock(), kWriterBlockBytes)) || copyBuffer.size() == 0) {
    return session.FailForMemory();
  }
  while (haveRecord) {
    if (session.StopOrEscPressed()) return false;
    if (session.written % 2 == 0) session.ShowProgress();
    MessageHeader header;
    if (!session.ReadHeader(record, header) || !session.AppendRecordAndHeader(record, header) ||
        !CopyText(session, copyBuffer, header.textLength)) {
      return false;
    }
    haveRecord = table.TakeFirst(record);
    ++session.written;
  }
  copyBuffer.Release();
  return session.Finish();
}

}  // namespace

std::optional<PackOutcome> WritePackedBaseLean(PackContext& context, IndexTable& table) {
  PackSession session(context, table);
  return session.End(WriteLean(session, context, table));
}

}  // namespace vendol
