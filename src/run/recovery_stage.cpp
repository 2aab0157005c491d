#include "run/recovery_stage.h"

#include <string>

#include "pack/base_name.h"
#include "place/replace_recovery.h"
#include "platform/files/dos_path.h"
#include "platform/process/fault_trap.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

// The file a base's DOS name leads to, as the replace record names it (spelled as
// on disk, as the base lock spells it).
bool ResolvedBaseFile(FileSystem& fs, const std::string& dosPath, std::string* resolved) {
  return fs.ResolvePath(ListedSpelling(fs, HostPath(fs, dosPath)), resolved).ok();
}

}  // namespace

bool NamesABaseOf(RunState& run, const ReplaceRecord& record) {
  FileSystem& fs = run.platform.fs;
  int32_t count = 0;
  if (!run.boards.BaseCount(&count)) return false;
  for (int base = 0; base < count && base < kBaseCount; ++base) {
    BoardRecord board;
    if (!run.boards.ReadBoardRecord(base, board)) return false;
    if (!BaseNameRefusal(board.fileName).empty()) continue;  // names no files of the message directory
    const std::string stem = run.status.messagePath + board.fileName;
    std::string index, text;
    if (ResolvedBaseFile(fs, stem + ".MIX", &index) && index == record.indexPath &&
        ResolvedBaseFile(fs, stem + ".BRD", &text) && text == record.textPath) {
      return true;
    }
  }
  return false;
}

std::string RecordDirectory(RunState& run) {
  std::string directory = HostPath(run.platform.fs, run.status.messagePath);
  if (directory.empty()) directory = ".";
  std::string resolved;
  return run.platform.fs.ResolvePath(directory, &resolved) ? resolved : directory;
}

namespace {

// A base file's name as the operator knows it: below the message directory where
// it lies there, else in full.
std::string ShownName(const std::string& directory, const std::string& path) {
  const std::string prefix = PathIn(directory, "");
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// A recovery the host's trouble failed (a read-only file system, a disk error)
// changed nothing, and the next run tries it again once the trouble is mended.
std::string WhatTheSysopDoes(RecoveryOutcome outcome, HostTrouble trouble) {
  if (outcome == RecoveryOutcome::Failed && trouble != HostTrouble::None) {
    return std::string(TroubleText(trouble)) + "; " + TroubleAction(trouble) +
           "; then the next run finishes the interrupted replace before it starts any base";
  }
  if (outcome == RecoveryOutcome::Untrusted) {
    return "this will not mend itself: no base of this message directory is packed until the sysop finds out who "
           "made the record and removes it (or runs Vendol as the user whose record it is); see \"How a base is "
           "replaced\" in the reference (docs/reference.md) or man vendol";
  }
  return "this will not mend itself: no base of this message directory is packed until the sysop puts the base "
         "the record names together by hand; see \"How a base is replaced\" in the reference (docs/reference.md) "
         "or man vendol";
}

}  // namespace

std::optional<ExitCode> FinishReplaceOfEarlierRun(RunState& run, ActivityLog* log) {
  SetFaultPlace("finishing an interrupted replace");
  std::string directory = HostPath(run.platform.fs, run.status.messagePath);
  if (directory.empty()) directory = ".";
  // Resolved as the record names the base's files, so that a directory both lie in
  // is seen to be one and synced once.
  const std::string resolved = RecordDirectory(run);
  ReplaceRecord finished;
  const BaseFilesCheck namesABase = [&run](const ReplaceRecord& record) { return NamesABaseOf(run, record); };
  std::string line;
  std::optional<ExitCode> code;
  IoStatus io;
  std::string lostMarks;
  const RecoveryOutcome outcome =
      FinishInterruptedReplace(run.platform.fs, io, resolved, namesABase, &finished, &lostMarks);
  if (!lostMarks.empty()) run.platform.console.Note(lostMarks);
  switch (outcome) {
    case RecoveryOutcome::NothingToDo:
      return std::nullopt;
    case RecoveryOutcome::Completed:
      line = "Finished the interrupted replace of " + ShownName(resolved, finished.indexPath) + " and " +
             ShownName(resolved, finished.textPath) + ".";
      break;
    case RecoveryOutcome::Failed:
    case RecoveryOutcome::Untrusted:
      line = "Unable to finish an interrupted replace in " + directory + ".  Program aborted!";
      code = ExitCode::BaseIoError;
      break;
  }
  Console& console = run.platform.console;
  console.WriteLine(line);
  if (code) {
    const IoCause cause = io.TakeCause();
    NoteCause(run.platform.fs, console, cause, PathIn(directory, kReplaceRecordName) + ": cannot be followed");
    console.Note(WhatTheSysopDoes(outcome, cause.Trouble()));
  }
  if (log != nullptr) log->WriteLine(line);
  return code;
}

}  // namespace vendol
