/*
 * Turns the finished results into two texts: the log's account and the operator's notes.
 * WriteRunSummary goes through the bases in number order, lets WorkedOn pick those that get a
 * block, adds the abort lines and closes the log. ReportToOperator goes through the same results
 * with the narrower test Failed, so a base can have a block in the log and no line on the console.
 * Neither changes the results.
 */
#include "run/run_summary.h"

#include <string>

#include "platform/process/run_signals.h"
#include "run/base_line.h"
#include "run/min_gain.h"
#include "support/operator_notes.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

// Minutes are not carried into hours: 125 seconds give "2:05" and 3725 give "62:05". Callers pass
// no negative time.
std::string TookLine(int32_t seconds) {
  const int32_t minutes = seconds / 60;
  const int32_t rest = seconds - 60 * minutes;
  return " Took " + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest) + " minutes.";
}

// A writtenCount of -1 means no count was set, so 0 still counts as work done. The flags
// alreadyPacked and leftAlone are not looked at: a base with either gets its block only when a
// count or an error is set too.
bool WorkedOn(const BaseResult& base) {
  return base.writtenCount != -1 || base.firstError != BaseError::None || base.secondError != BaseError::None;
}

// The cases are tried in order and the first two end the block, so alreadyPacked hides leftAlone,
// and both hide errors and counts. Every way out writes one empty line to part the blocks.
void WriteBaseBlock(int number, const BaseResult& base, ActivityLog& log) {
  log.WriteLine("Base #" + NumberText(static_cast<int16_t>(number)) + ":  \"" + base.name + "\"");
  if (base.alreadyPacked) {
    log.WriteLine(" Message base is already packed.");
    log.WriteLine("");
    return;
  }
  if (base.leftAlone) {
    log.WriteLine(" Left alone: packing would free only " + GainText(base.gainBytes) + ".");
    if (base.elapsedSeconds >= 0) log.WriteLine(TookLine(base.elapsedSeconds));
    log.WriteLine("");
    return;
  }
  // A first error alone does not end the block: the counts and the time still follow it.
  if (base.firstError != BaseError::None) {
    log.WriteLine(" Error:  " + std::string(BaseErrorText(base.firstError)));
  }
  // A second error ends the block here, so no counts or time are shown for an aborted base.
  if (base.secondError != BaseError::None) {
    log.WriteLine(" Second error:  " + std::string(BaseErrorText(base.secondError)));
    log.WriteLine(" Aborted processing of this message base.");
    log.WriteLine("");
    return;
  }
  // Zero bad messages are passed over in silence, while the two counts below print a zero and are
  // left out only when negative.
  if (base.markedBadCount > 0) {
    log.WriteLine(" Marked " + CountText(base.markedBadCount, " bad message.", " bad messages."));
  }
  if (base.removedCount >= 0) {
    log.WriteLine(" Removed " + CountText(base.removedCount, " message.", " messages."));
  }
  if (base.writtenCount >= 0) {
    log.WriteLine(" " + CountText(base.writtenCount, " message ", " messages ") + "written to disk.");
  }
  if (base.elapsedSeconds >= 0) log.WriteLine(TookLine(base.elapsedSeconds));
  log.WriteLine("");
}

void WriteAbortLines(AbortState abort, ActivityLog& log) {
  if (abort == AbortState::BoardsError) {
    log.WriteLine("Error reading BOARDS.DAT!  Program aborted.");
    log.WriteLine("");
  } else if (abort == AbortState::UserAbort) {
    log.WriteLine("User aborted program!");
    log.WriteLine("");
  }
}

}  // namespace

void WriteRunSummary(const RunResults& results, ActivityLog& log, StatusScreen& screen) {
  screen.ShowActivity(BaseError::None, Activity::WritingLog, 0, 0);
  for (int number = 0; number < kBaseCount; ++number) {
    const BaseResult& base = results.Base(number);
    if (WorkedOn(base)) WriteBaseBlock(number, base, log);
  }
  WriteAbortLines(results.abort, log);
  log.Close();
}

namespace {

// Bad messages that the check found and marked are its findings, not a failure:
// the base was packed without them, and the log lists them.
bool Failed(const BaseResult& base) {
  // InvalidIndexEntries alone gives false; the same error followed by a second one gives true.
  if (base.firstError == BaseError::None) return false;
  return base.firstError != BaseError::InvalidIndexEntries || base.secondError != BaseError::None;
}

// Which base the stop left, and how.
void NoteStop(const RunResults& results, Console& console, bool bySignal) {
  const std::string how = bySignal ? "the run was stopped by a signal (such as SIGTERM)" : "Esc stopped the run";
  // A negative stoppedBase means the stop caught no base in hand, so there is none to name.
  if (results.stoppedBase < 0) {
    console.Note(how + ", so no further base was started");
    return;
  }
  const BaseResult& base = results.Base(results.stoppedBase);
  console.Note(how + " while it packed base #" + std::to_string(results.stoppedBase) + " \"" + base.name +
               "\": that pack was dropped and the base is left as it was" +
               (base.markedBadCount > 0 ? " but for the bad messages the check marked" : "") +
               "; no further base was started");
}

}  // namespace

void ReportToOperator(RunState& run) {
  Console& console = run.platform.console;
  if (!run.results.leaseRefusal.empty()) {
    console.Note("bases were held without leases (" + run.results.leaseRefusal +
                 "), so a base was swapped only when no process that can be seen had it open, and a node that "
                 "opens it in the moment of the swap, or one of another user, is not seen; run Vendol as the user "
                 "that owns the BBS's files (started as root it becomes that user), or give it the lease "
                 "capability (CAP_LEASE)");
  }
  // Must stay below the lease note, since its "see above" points there.
  if (run.results.renamedWithoutLeases) {
    console.Note("bases were replaced by renames, as this file system cannot swap two names, and without leases: "
                 "a node that opened a base file in the moments between the look for processes that hold it and "
                 "the rename went on with the old file, which has no name now, and what it wrote there is lost "
                 "without a word; nothing closes that window here but leases (see above)");
  }
  // Gathered over the loop so that the drive hint comes once, after all the failure lines, however
  // many bases lacked their files.
  bool filesMissing = false;
  for (int number = 0; number < kBaseCount; ++number) {
    const BaseResult& base = run.results.Base(number);
    if (!Failed(base)) continue;
    console.Note(FailedBaseLine(run.platform.fs, run.options, number, base));
    filesMissing = filesMissing || base.firstError == BaseError::FilesNotFound;
  }
  if (filesMissing) NoteDriveHint(run.platform.fs, console, "STATUS.DAT's message path", run.status.messagePath);
  const IoCause& boards = run.boards.LastFailure();
  // Without a recorded cause nothing is said here, even when the run ended on BoardsError.
  if (run.results.abort == AbortState::BoardsError && !boards.empty()) {
    const char* what = boards.operation == "size" ? "the size of BOARDS.DAT could not be had, so no base was started"
                                                  : "reading a base's record of BOARDS.DAT failed, so no further "
                                                    "base was started";
    console.Note(std::string(what) + " (" + CauseText(run.platform.fs, boards) + ")");
  }
  // On a terminal the operator saw an Esc's stop on the screen, but not what became
  // of the base in hand; a stop that came from a signal (a job's, or the SIGHUP of a
  // terminal that closed) only this line tells.
  if (run.results.abort == AbortState::UserAbort) {
    // Esc is named only when the console is a terminal and no termination signal has arrived;
    // otherwise the stop is put down to a signal.
    NoteStop(run.results, console, !console.IsTerminal() || TerminationArrived());
  }
  // An aborted run is left out, as its own note already tells why nothing more was packed.
  if (run.results.abort == AbortState::None && run.selection.none()) {
    console.Note("no message base was selected, so nothing was packed");
  }
}

}  // namespace vendol
