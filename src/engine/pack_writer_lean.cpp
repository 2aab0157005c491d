/*
 * Copies the remaining messages one at a time through a single buffer, so its memory use does not
 * grow with the base. Each pass reads a header, appends record and header, then moves the text in
 * chunks. A failing step ends the loop at once.
 */
#include "engine/pack_writers.h"

#include <algorithm>

#include "engine/budget_block.h"
#include "engine/pack_session.h"

namespace vendol {
namespace {

// The text at the old file's current position, in chunks of at most the buffer.
bool CopyText(PackSession& session, BudgetBlock& buffer, uint16_t textLength) {
  // A 50000-byte text with a 20000-byte buffer goes in chunks of 20000, 20000 and 10000; an empty
  // text skips the loop.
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
    if (session.EscPressed()) return session.Abort();
    // Shown before the message is copied, at counts 0, 2, 4 and so on.
    if (session.written % 2 == 0) session.ShowProgress();
    MessageHeader header;
    if (!session.ReadHeader(record, header) || !session.AppendRecordAndHeader(record, header) ||
        !CopyText(session, copyBuffer, header.textLength)) {
      return false;
    }
    // Overwrites record, so it has to follow the append that uses it.
    haveRecord = table.TakeFirst(record);
    ++session.written;
  }
  copyBuffer.Release();
  return session.Finish();
}

}  // namespace

WriterEnd WritePackedBaseLean(PackContext& context, IndexTable& table) {
  PackSession session(context, table);
  return session.End(WriteLean(session, context, table));
}

}  // namespace vendol
