#pragma once
// The bad-message check of a base that is only looked at: the same tests as the
// check that repairs (message_validity.h), on the index held in a table, with each
// bad message marked deleted in the table alone. So the pack's processing after it
// drops what the repair's marks would have dropped, and nothing is written.
#include <cstdint>

#include "pack/index_table.h"
#include "platform/files/record_file.h"

namespace vendol {

// text is the base's open message file, textFileSize its size in bytes. Returns
// the bad messages found (those already deleted or protected count too, unmarked);
// -1 when reading the message file failed (its cause is kept as the file keeps it).
// *indexFinding (when given) is set when an index entry itself was bad, which the
// repair records before a bad message.
int64_t CheckInTable(IndexTable& table, RecordFile& text, int64_t textFileSize, bool* indexFinding = nullptr);

}  // namespace vendol
