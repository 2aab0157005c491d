#pragma once
// Whether a message stays inside its message file. textFileSize is the size of
// the .BRD file in bytes; all sums are taken in 64 bits so that no position near
// the 32-bit limit can wrap around into a pass.
#include <cstdint>

#include "pack/base_records.h"

namespace vendol {

// The index entry is valid when its whole header lies inside the file and its
// reference is -1 (none) or a record number.
inline bool IsIndexEntryValid(int32_t headerPos, int16_t refIndex, int64_t textFileSize) {
  const int64_t lastHeaderPos = textFileSize - static_cast<int64_t>(kHeaderSize);
  return headerPos >= 0 && headerPos <= lastHeaderPos && refIndex >= -1;
}

// The message behind a valid index entry is valid when its whole header could be
// read and its text lies inside the file.
inline bool IsMessageValid(int32_t textPos, uint16_t textLength, int64_t headerBytesRead, int64_t textFileSize) {
  return headerBytesRead == static_cast<int64_t>(kHeaderSize) && textPos >= 0 && textPos <= textFileSize &&
         int64_t{textPos} + int64_t{textLength} <= textFileSize;
}

// Marks a bad record deleted: status becomes exactly Deleted, every other bit
// cleared. A record that is already Deleted, or is Protected, is left alone.
// Returns true when the record changed and has to be written back.
inline bool MarkDeleted(IndexRecord& record) {
  if ((record.status & (kStatusDeleted | kStatusProtected)) != 0) return false;
  record.status = kStatusDeleted;
  return true;
}

}  // namespace vendol
