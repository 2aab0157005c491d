/*
 * Rehearses the recovery of an interrupted replace on a ReadOnlyFileSystem, turns the steps it was
 * asked for into one console line, and leaves in run.pendingMoves where the contents of the two
 * base files would lie. The dry run's base loop reads that map, so this has to run before it. When
 * the recovery could not be followed, the exit code returned ends the dry run before a base is
 * looked at.
 */
#include "run/dry_recovery.h"

#include <string>

#include "place/replace_recovery.h"
#include "platform/files/dos_path.h"
#include "platform/files/read_only_file_system.h"
#include "run/recovery_stage.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

std::string Steps(const std::vector<std::string>& planned) {
  std::string text;
  for (const std::string& step : planned) text += (text.empty() ? "" : "; ") + step;
  return text;
}

}  // namespace

std::optional<ExitCode> ReportPendingReplace(RunState& run) {
  // The recovery itself, on a file system that carries out none of its changes but
  // tells them: what a real run would do is what this one was asked to do.
  ReadOnlyFileSystem planner(run.platform.fs);
  const std::string directory = RecordDirectory(run);
  const BaseFilesCheck namesABase = [&run](const ReplaceRecord& record) { return NamesABaseOf(run, record); };
  IoStatus io;
  ReplaceRecord finished;
  std::string lostMarks;
  const RecoveryOutcome outcome = FinishInterruptedReplace(planner, io, directory, namesABase, &finished, &lostMarks);
  if (!lostMarks.empty()) run.platform.console.Note("a real run would say: " + lostMarks);
  const std::string record = PathIn(directory, kReplaceRecordName);
  std::string line;
  switch (outcome) {
    case RecoveryOutcome::NothingToDo:
      // NothingToDo can still come with planned steps, so silence depends on the planner's list
      // being empty and not on the outcome alone.
      if (planner.Planned().empty()) return std::nullopt;
      line = "Pending: " + record + "; a real run would first end that replace: " + Steps(planner.Planned()) + ".";
      break;
    case RecoveryOutcome::Completed:
      line = "Pending: " + record + "; a real run would first finish the replace of " + finished.indexPath + " and " +
             finished.textPath + ": " + Steps(planner.Planned()) + ".";
      break;
    case RecoveryOutcome::Failed:
    case RecoveryOutcome::Untrusted:
      line = "Pending: " + record + "; a real run could not follow it (" + CauseText(run.platform.fs, io.TakeCause()) +
             ") and would pack no base, exit code 10.";
      break;
  }
  run.platform.console.WriteWholeLine(line);
  ReplaceRecord pending;
  IoStatus reread;
  const bool followed = outcome != RecoveryOutcome::Failed && outcome != RecoveryOutcome::Untrusted;
  // The planner changed nothing on disk, so a complete record can still be read here for its two
  // paths. Without one, or after a failed recovery, pendingMoves gains nothing and the bases are
  // looked at under their own names.
  if (followed &&
      ReadReplaceRecord(run.platform.fs, reread, directory, &pending) == RecordState::Complete) {
    for (const std::string& path : {pending.indexPath, pending.textPath}) {
      run.pendingMoves[path] = planner.WouldHold(path);
    }
  }
  return followed ? std::nullopt : std::optional<ExitCode>(ExitCode::BaseIoError);
}

}  // namespace vendol
