#pragma once
// The pack of one base once it is held: its four files opened, the index read into
// the table, processed, written out by the writer the free memory allows and put in
// place of the base (replace_base_files.h). The temporary files are the pack's from
// their making to the replace or their removal; every error it meets is reported
// in its result, with its exit code. What is left to the caller is to apply the
// result, and any repair and retry.
#include <cstdint>
#include <string>

#include "pack/pack_context.h"
#include "place/base_lock.h"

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

}  // namespace vendol
