#pragma once
// How a step of a replace that did not put the base in place ends the pack, made
// where the step failed and passed up as it is: the error follows the file the step
// acted on, the cause is the failing call's (from its result where the step has it,
// else the first its group of operations kept), and the result says what the step
// left of the base. The pack only shows it at the count it wrote.
#include "core/base_failure.h"
#include "pack/pack_result.h"
#include "platform/files/io_result.h"

namespace vendol {

// A replace's failing step: the base file whose error it is (Other: the replace's
// own, its record or a directory), and what the step acted on.
struct FailedStep {
  FailedFile file = FailedFile::Other;
  FailedOn on = FailedOn::BaseBytes;
};

// Both base names lead to the new files, durably.
PackResult Replaced();

// Nothing of the base was replaced and the written pack is dropped: the base fails
// like a failing writer, by the file the failing step acted on (WriteFailed), or, at
// a base name that cannot be replaced here (a mount point), like a base on another
// file system (Failed, TempFilesFailed): no repair or retry changes that.
PackResult NotReplaced(IoCause cause, FailedStep step);

// A new file could not be given the owner, group and mode of the file it was to
// replace: the run's user may not make the new files what the old ones are, and no
// repair or retry changes that (Failed, TempFilesFailed).
PackResult NotPermitted(IoCause cause, FailedStep step);

// Another program wrote to the base while it was packed, or has it open at the
// swap: what it wrote is kept, and the next run packs the base as it is then. A
// repair would change nothing (InUse, BaseInUse).
PackResult BaseChanged(IoCause cause);

// The replace was begun and could not be completed or made durable, leaving `left`
// of the base (StoppedHalfway, the error of the file the step acted on).
PackResult LeftHalfway(IoCause cause, FailedStep step, BaseLeft left);

}  // namespace vendol
