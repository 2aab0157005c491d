#pragma once
// Writes the packed base: for every entry left in the index table, in chain order,
// the message's record goes to TEMP$$$$.IDX with its new header position, and its
// header and text go back to back to TEMP$$$$.MSG. Both variants write the same
// bytes; the lean one copies each text through one buffer, the fast one loads whole
// messages in batches while the memory budget allows and then writes them out.
//
// Preconditions: the table has been processed; the old .BRD is open, the two
// temporary files have just been created, and the old .MIX is open (not read).
//
// True: every message was written, the table is drained, the four files are still
// open and the base's writtenCount is set. False: the base failed (its error and
// exit code recorded) or the operator pressed Esc (AbortState UserAbort); either way
// the table has been released and the temporary files discarded.
#include <cstddef>
#include <cstdint>

#include "engine/index_table.h"
#include "engine/pack_context.h"

namespace vendol {

// The block a writer wants for one message's text: the longest text a header's
// 16-bit length can give. The fast writer is chosen, and loads a message, only while
// a block this large is free; the lean writer's copy buffer is at most this large.
constexpr size_t kWriterBlockBytes = 65535;

bool WritePackedBaseLean(PackContext& context, IndexTable& table);
bool WritePackedBaseFast(PackContext& context, IndexTable& table);

// Closes the .MIX, the .BRD and both temporary files, then deletes the temporary
// files, attempting every step. When one fails, shows CloseFailed and returns false;
// it records nothing.
bool DiscardTempFiles(PackContext& context);

// Which file a writer's operation worked on.
enum class WriteTarget { OldMessageFile, NewMessageFile, NewIndexFile };

// The test after every file operation of a writer, covering any failure pending
// since the last test. On failure: exit code 10 if none is recorded, the table
// released, the temporary files discarded, MessageFileDamaged recorded for the base
// (IndexDamaged when the new index could not be written) and shown; returns false.
bool CheckWriteResult(PackContext& context, IndexTable& table, bool operationOk, WriteTarget target,
                      int32_t written, int32_t total);

}  // namespace vendol
