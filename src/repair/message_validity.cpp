/*
 * Bounds tests on positions already decoded, plus the status change for records that fail them.
 */
#include "repair/message_validity.h"

namespace vendol {

bool IsIndexEntryValid(int32_t headerPos, int16_t refIndex, int64_t textFileSize) {
  // Negative for a file shorter than one header, so every headerPos then fails.
  const int64_t lastHeaderPos = textFileSize - static_cast<int64_t>(kHeaderSize);
  return headerPos >= 0 && headerPos <= lastHeaderPos && refIndex >= -1;
}

bool IsMessageValid(int32_t textPos, uint16_t textLength, int64_t headerBytesRead, int64_t textFileSize) {
  // textPos may equal textFileSize, but then only a textLength of 0 passes.
  return headerBytesRead == static_cast<int64_t>(kHeaderSize) && textPos >= 0 && textPos <= textFileSize &&
         int64_t{textPos} + int64_t{textLength} <= textFileSize;
}

bool MarkDeleted(IndexRecord& record) {
  if ((record.status & (kStatusDeleted | kStatusProtected)) != 0) return false;
  record.status = kStatusDeleted;
  return true;
}

}  // namespace vendol
