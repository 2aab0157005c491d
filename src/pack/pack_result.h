#pragma once
// How the pack of a base ended and what it did to the base: the one value the pack
// returns and the base loop applies. The steps that can end a pack return the same
// outcome, made where they failed, and it travels up as it is.
#include "core/base_failure.h"

namespace vendol {

enum class PackOutcome {
  Replaced,         // the packed base is in place; the removal of the old files and the
                    // replace record is left for the caller to sync (files.directory)
  AlreadyPacked,    // nothing to drop: the base stays as it is, the temporary files are gone
  Failed,           // the base failed and its error is reported; a repair would not help
  InUse,            // another program held the base, or wrote to it while it was packed:
                    // the pack is dropped, the base left as that program made it, and
                    // BaseInUse reported; a later run packs it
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

}  // namespace vendol
