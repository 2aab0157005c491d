#pragma once
// The test after every file operation of a writer.
#include <cstdint>

#include "engine/index_table.h"
#include "engine/pack_context.h"

namespace vendol {

// Which file a writer's operation worked on.
enum class WriteTarget { OldMessageFile, NewMessageFile, NewIndexFile };

// Covers any failure pending since the last test as well as the operation's own
// result. On failure: exit code 10 if none is recorded, the table released, the
// temporary files discarded, MessageFileDamaged recorded for the base
// (IndexDamaged when the new index could not be written) and shown; returns false.
bool CheckWriteResult(PackContext& context, IndexTable& table, bool operationOk, WriteTarget target,
                      int32_t written, int32_t total);

}  // namespace vendol
