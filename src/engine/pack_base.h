#pragma once
// The pack of one base once it is held: its four files opened, the index read into
// the table, processed, and written out by the writer the free memory allows. What
// is left to the caller is the replace of a written base and any repair and retry.
#include <cstdint>
#include <string>

#include "core/run_results.h"
#include "engine/base_lock.h"
#include "engine/pack_context.h"
#include "platform/io_status.h"

namespace vendol {

enum class PackOutcome {
  Written,          // the packed base is in the temporary files, all four still open
  AlreadyPacked,    // nothing to drop: the base stays as it is, the temporary files are gone
  Failed,           // the base failed and its error is recorded; a repair would not help
  IndexUnreadable,  // reading the index failed; recorded as the base's first error
                    // unless one was recorded before
  WriteFailed,      // a writer failed and its error is recorded
  Aborted,          // the operator pressed Esc; the temporary files are gone
  OpenedElsewhere,  // another program opened the base's files while it was packed: the
                    // pack was dropped at once, the temporary files are gone, nothing
                    // is recorded yet
};

struct PackResult {
  PackOutcome outcome = PackOutcome::Failed;
  IoCause readFailure;  // why the index could not be read (IndexUnreadable)
};

// Packs the base of context.files, whose paths are set, held by lock.
PackResult PackBase(PackContext& context, BaseLock& lock, uint16_t messageLimit);

// A written pack that is not put in place: the temporary files go, the base's files
// stay as they were, and no message of the pack counts as written (the base's count
// goes back to writtenBefore). error says why, and its exit code is recorded.
void DropWrittenPack(PackContext& context, BaseError error, int32_t writtenBefore);

// A failure before anything of the base was read: the error becomes the base's
// first, with its cause, the base has no count to show, and the error's exit code
// is recorded unless one is.
void FailBaseEarly(PackContext& context, BaseError error, IoCause cause);

}  // namespace vendol
