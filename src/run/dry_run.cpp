/*
 * Gathers a DryLook for each selected base and writes it as one console line. Look reads the
 * BOARDS.DAT record and maps the paths, Examine stops at missing files or too little room, and
 * Judge surveys the files and settles the verdict. The verdict starts as Packed and is replaced
 * only when something speaks against it, so the order of the tests decides which reason is told.
 */
#include "run/dry_run.h"

#include <string>
#include <utility>

#include "pack/base_files.h"
#include "place/hold_base.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_holder.h"
#include "platform/files/write_access.h"
#include "run/dry_run_line.h"
#include "run/min_gain.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

class DryBaseLoop final {
 public:
  explicit DryBaseLoop(RunState& run) : run_(run), fs_(run.platform.fs), open_(OpenFilesOfOthers()) {}

  void Run();

 private:
  // False when BOARDS.DAT ends the run here, as in a real run.
  bool Look(int base);
  // Works through the base in the order of a real run: its files, the room for
  // the pack, its hold, the check and the pack.
  void Examine(DryLook& look, const BasePaths& paths, const BoardRecord& board);
  // Replaces whatever verdict and error were there; a caller that must keep an earlier failure
  // tests the verdict first, as CheckWritable does.
  void Fail(DryLook& look, BaseError error, IoCause cause) {
    look.verdict = DryVerdict::Fails;
    look.error = error;
    look.cause = std::move(cause);
  }
  std::string Holder(const std::string& path);
  void CheckWritable(DryLook& look, const std::string& path, bool directory);
  void Judge(DryLook& look, const BasePaths& paths, const BoardRecord& board);
  std::string Where(const std::string& indexPath);
  std::string AfterPendingReplace(const std::string& path);

  RunState& run_;
  FileSystem& fs_;
  const OpenFiles open_;  // taken once: asking for each base would walk /proc each time
};

void DryBaseLoop::Run() {
  for (int base = 0; base < kBaseCount; ++base) {
    // A false from Look leaves only the loop, so BOARDS.DAT is closed on either way out and the
    // results of the bases before it stay.
    if (run_.selection.test(static_cast<size_t>(base)) && !Look(base)) break;
  }
  run_.boards.Close();
}

bool DryBaseLoop::Look(int base) {
  BoardRecord board;
  if (!run_.boards.ReadBoardRecord(base, board)) {
    run_.results.abort = AbortState::BoardsError;
    return false;
  }
  run_.results.currentBase = base;
  BaseResult& result = run_.results.Current();
  result.name = board.name;
  DryLook look;
  look.number = base;
  look.name = board.name;
  look.minGainKB = run_.options.minGainKB;
  const BasePaths paths = MapBasePaths(fs_, run_.status.messagePath, board.fileName);
  look.directory = Where(paths.index);
  look.indexName = NameOf(paths.index);
  look.textName = NameOf(paths.text);
  Examine(look, paths, board);
  // What the check finds is the base's error but no failure of the run.
  if (look.finding != BaseError::None) RecordBaseError(result, look.finding, {});
  if (look.error != BaseError::None) {
    RecordBaseError(result, look.error, look.cause);
    run_.results.RecordBaseCode(result, ExitCodeFor(look.error));
  }
  run_.platform.console.WriteWholeLine(DryRunLine(look, look.cause.empty() ? "" : CauseText(fs_, look.cause)));
  return true;
}

std::string DryBaseLoop::Where(const std::string& indexPath) {
  const std::string directory = DirectoryOf(indexPath);
  std::string resolved;
  // An index path without a directory part is looked up as "."; a directory that cannot be
  // resolved is shown as it stands.
  if (fs_.ResolvePath(directory.empty() ? "." : directory, &resolved)) return resolved;
  return directory.empty() ? "." : directory;
}

std::string DryBaseLoop::AfterPendingReplace(const std::string& path) {
  std::string resolved;
  // The map is searched by the resolved path. With no pending moves nothing is resolved, and a
  // path that is not in the map, or has an empty entry there, is read where it is.
  if (run_.pendingMoves.empty() || !fs_.ResolvePath(path, &resolved)) return path;
  const auto found = run_.pendingMoves.find(resolved);
  return found == run_.pendingMoves.end() || found->second.empty() ? path : found->second;
}

void DryBaseLoop::Examine(DryLook& look, const BasePaths& paths, const BoardRecord& board) {
  for (const std::string* path : {&paths.index, &paths.text}) {
    const FileKind kind = KindOf(fs_, *path);
    if (kind != FileKind::Regular) {
      Fail(look, BaseError::FilesNotFound,
           {"", *path, kind == FileKind::Missing ? "no such file" : "not a regular file"});
      return;
    }
  }
  // A failure here or above comes before Judge, so surveyed stays false and the line goes without
  // counts.
  if (!CheckFreeSpace(fs_, run_.status.messagePath + board.fileName, paths.directory)) {
    Fail(look, BaseError::NoDiskSpace, {"", paths.directory, "less free space than twice the base's size"});
    return;
  }
  Judge(look, paths, board);
}

std::string DryBaseLoop::Holder(const std::string& path) {
  FileInfo info;
  if (!fs_.Stat(path, &info)) return "";
  // Matching by device and inode finds the open file even when the other program reached it by
  // another path or a link. An empty result means no holder was found, or that the file could not
  // be looked up.
  const auto found = open_.find({info.device, info.inode});
  return found == open_.end() ? "" : found->second;
}

void DryBaseLoop::CheckWritable(DryLook& look, const std::string& path, bool directory) {
  const IoResult access = WriteAccess(path.empty() ? "." : path, directory);
  if (access) return;
  look.notWritable.push_back((directory ? path : NameOf(path)) + " (" + access.cause().reason + ")");
  // Each path that fails is listed, but only the first gives the error and its cause. InUse is
  // replaced as well: a held base that cannot be written is told as Fails.
  if (look.verdict != DryVerdict::Fails) Fail(look, BaseError::TempFilesFailed, access.cause());
}

void DryBaseLoop::Judge(DryLook& look, const BasePaths& paths, const BoardRecord& board) {
  const RunOptions& options = run_.options;
  bool indexFinding = false;
  look.checked = options.checkFirst;
  // A replace left pending is ended before any base: the base is looked at as that
  // leaves it.
  const std::string index = AfterPendingReplace(paths.index);
  const std::string text = AfterPendingReplace(paths.text);
  look.survey = SurveyForRun(run_, index, text, board.messageLimit, options.checkFirst, &indexFinding);
  // Only TempFilesFailed keeps the counts out of the line; after another survey error they are
  // still shown.
  look.surveyed = look.survey.error != BaseError::TempFilesFailed;
  // The holder and write tests use the base's own paths, not index and text, which may name the
  // place where a pending replace still keeps the contents. The first holder found is the one
  // told.
  for (const std::string* path : {&paths.index, &paths.text}) {
    if (look.holder.empty()) look.holder = Holder(*path);
  }
  if (!look.holder.empty()) {
    look.verdict = DryVerdict::InUse;
    look.error = BaseError::BaseInUse;
  }
  CheckWritable(look, paths.index, false);
  CheckWritable(look, paths.text, false);
  CheckWritable(look, paths.directory, true);
  // A held or unwritable base keeps that verdict, and an error of its survey is not recorded.
  if (look.verdict != DryVerdict::Packed) return;
  if (look.survey.error == BaseError::MessageFileDamaged && options.repairOnError) {
    // The pack fails on a bad message; the check marks them, and the pack of the
    // same base again drops them. The first failure's error stays the base's.
    look.survey = SurveyForRun(run_, index, text, board.messageLimit, true);
    look.checked = true;
    look.afterRetry = look.survey.error == BaseError::None;
    // The verdict stays Packed while the error is set, so the line tells of both and Look records
    // the exit code. If the second survey fails too, its own error is the one reported below.
    if (look.afterRetry) look.error = BaseError::MessageFileDamaged;
  }
  if (look.survey.error != BaseError::None) {
    Fail(look, look.survey.error, look.survey.cause);
    return;
  }
  if (options.checkFirst && look.survey.bad > 0) {
    // indexFinding is filled by the first survey alone, the only call given its address; it tells
    // bad index entries from damage in the message file.
    look.finding = indexFinding ? BaseError::InvalidIndexEntries : BaseError::MessageFileDamaged;
  }
  // BelowMinGain is false for a base that is not packable, so the two verdicts never compete: a
  // base with nothing to drop is AlreadyPacked even under a minimum gain.
  if (BelowMinGain(options, look.survey)) {
    look.verdict = DryVerdict::LeftAlone;
  } else if (!look.survey.packable) {
    look.verdict = DryVerdict::AlreadyPacked;
  }
}

}  // namespace

void RunDryBases(RunState& run) { DryBaseLoop(run).Run(); }

}  // namespace vendol
