#pragma once
// The pack of one base once it is held: its four files opened, the index read into
// the table, processed, written out by the writer the free memory allows and put in
// place of the base (replace_base_files.h). The temporary files are the pack's from
// their making to the replace or their removal; every error it meets is reported
// in its result, with its exit code. What is left to the caller is to apply the
// result, and any repair and retry.
#include <cstdint>
#include <string>

#include "engine/base_lock.h"
#include "engine/pack_context.h"

namespace vendol {

enum class PackOutcome {
  Replaced,         // the packed base is in place; the removal of the old files and the
                    // replace record is left for the caller to sync (files.directory)
  AlreadyPacked,    // nothing to drop: the base stays as it is, the temporary files are gone
  Failed,           // the base failed and its error is reported; a repair would not help
  IndexUnreadable,  // reading the index failed; reported as the base's first error
                    // unless one was recorded before
  WriteFailed,      // a writer failed, or the written pack could not be put in place
                    // and was dropped; the error is reported
  Aborted,          // the operator pressed Esc; the temporary files are gone
  GaveWay,          // a stop from the terminal arrived: the pack was dropped, the
                    // temporary files are gone and nothing is reported, so that the
                    // base can be let go, the run stopped, and the base taken up again
  StoppedHalfway,   // the replace was begun and could not be completed or made durable:
                    // the next run finishes it, and no later base may make temporary
                    // files before then (the error is reported)
};

struct PackResult {
  PackOutcome outcome = PackOutcome::Failed;
  BaseReport report;  // what the pack did to the base, for the caller to apply
};

// Packs the base of context.files, whose paths are set, held by lock, and puts the
// packed base in place. What it did to the base is the result's report; context's
// report is left empty.
PackResult PackBase(PackContext& context, BaseLock& lock, uint16_t messageLimit);

// A failure of the base in hand, reported for ApplyBaseFailure (core/base_failure.h):
// the error with its cause becomes the base's (its first, or its second on a second
// try; slot says otherwise), the error's exit code is recorded unless the base has
// one, and the error is shown at `activity`. Its cause is the first the base's
// files kept, taken here: the one place a failing file's cause becomes the base's.
void FailBase(PackContext& context, BaseError error, Activity activity, int32_t current, int32_t total,
              ErrorSlot slot = ErrorSlot::Next);
// The same with a cause of the pack's own, where no file failed.
void FailBase(PackContext& context, BaseError error, IoCause cause, Activity activity, int32_t current,
              int32_t total);
// A failure before anything of the base was read: the error becomes the base's
// first, also on a second try, and the base has no count to show. Its cause is the
// first the base's files kept, or one of the pack's own.
void FailBaseEarly(PackContext& context, BaseError error);
void FailBaseEarly(PackContext& context, BaseError error, IoCause cause);

}  // namespace vendol
