/*
 * Walks the index table once, counting and marking bad messages in memory; the message file is
 * read only for entries that pass the index test.
 */
#include "repair/check_in_table.h"

#include "pack/base_records.h"
#include "repair/message_validity.h"

namespace vendol {
namespace {

// -1 when the header could not be read; else whether the message is valid.
int MessageValid(const IndexRecord& record, RecordFile& text, int64_t textFileSize) {
  MessageHeaderBytes bytes{};
  int64_t got = 0;
  // A header cut short without a read failure yields 0, not -1, because IsMessageValid compares
  // got with the header size.
  if (!text.Seek(record.headerPos) || !text.ReadBlock(bytes.data(), bytes.size(), &got)) return -1;
  const MessageHeader header = DecodeMessageHeader(bytes);
  return IsMessageValid(header.textPos, header.textLength, got, textFileSize) ? 1 : 0;
}

}  // namespace

int64_t CheckInTable(IndexTable& table, RecordFile& text, int64_t textFileSize, bool* indexFinding) {
  int64_t bad = 0;
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    IndexRecord& record = entry->record;
    // Stays 0 for a bad index entry, which is thus counted without reading its header.
    int valid = 0;
    if (IsIndexEntryValid(record.headerPos, record.refIndex, textFileSize)) {
      valid = MessageValid(record, text, textFileSize);
      if (valid < 0) return -1;
    } else if (indexFinding != nullptr) {
      *indexFinding = true;
    }
    if (valid == 0) {
      ++bad;
      (void)MarkDeleted(record);
    }
  }
  return bad;
}

}  // namespace vendol
