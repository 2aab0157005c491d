#pragma once
// Whether a message stays inside its message file. textFileSize is the size of
// the .BRD file in bytes; all sums are taken in 64 bits so that no position near
// the 32-bit limit can wrap around into a pass.
#include <cstdint>

#include "engine/base_records.h"

namespace vendol {

// The index entry is valid when its whole header lies inside the file and its
// reference is -1 (none) or a record number.
bool IsIndexEntryValid(int32_t headerPos, int16_t refIndex, int64_t textFileSize);

// The message behind a valid index entry is valid when its whole header could be
// read and its text lies inside the file.
bool IsMessageValid(int32_t textPos, uint16_t textLength, int64_t headerBytesRead, int64_t textFileSize);

// Marks a bad record deleted: status becomes exactly Deleted, every other bit
// cleared. A record that is already Deleted, or is Protected, is left alone.
// Returns true when the record changed and has to be written back.
bool MarkDeleted(IndexRecord& record);

}  // namespace vendol
