#include "run/replace_base_files.h"

#include "platform/dos_path.h"
#include "platform/fault_trap.h"
#include "platform/io_status.h"
#include "run/replace_record.h"

namespace vendol {
namespace {


// Writes the file out to disk and closes it, remembering which file it was.
bool CloseNewFile(RecordFile& file, FileInfo* written) {
  const bool synced = file.Sync() && file.Describe(written);
  return file.Close() && synced;
}

// The permissions of the file being replaced, so that a BBS running as another
// user can still write the new one.
bool TakePermissions(FileSystem& fs, const std::string& newPath, const std::string& oldPath) {
  FileInfo old;
  if (!NotedIo(fs.Stat(oldPath, &old) && old.exists, "stat", oldPath)) return false;
  return NotedIo(fs.CopyPermissions(newPath, old), "chmod", newPath);
}

// The name still leads to the file that was written, not to one put in its place.
// (Its change time moved when it took the old file's permissions.)
bool StillOurs(FileSystem& fs, const std::string& path, const FileInfo& written) {
  FileInfo named;
  if (!NotedIo(fs.Stat(path, &named), "stat", path)) return false;
  if (!named.isSymlink && SameFile(named, written) && named.size == written.size) return true;
  NoteIoCause("rename", path, 0, "no longer the file the pack wrote");
  return false;
}

// A replace that failed before its first rename counts as not begun only once its
// record is gone for sure: a record left behind would have the next run put the
// temporary files of whatever base is packed later in place of this one.
ReplaceOutcome WithdrawRecord(FileSystem& fs, const std::string& directory, ReplaceOutcome notBegun) {
  FileInfo record;
  const std::string path = PathIn(directory, kReplaceRecordName);
  if (!NotedIo(fs.Stat(path, &record), "stat", path)) return ReplaceOutcome::FailedHalfway;
  if (!record.exists) return notBegun;
  return NotedIo(RemoveReplaceRecord(fs, directory), "remove", path) ? notBegun : ReplaceOutcome::FailedHalfway;
}

}  // namespace

ReplaceOutcome ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, ReplaceFailure& failure) {
  const std::string newIndex = files.tempIndex.HostPath();
  const std::string newText = files.tempText.HostPath();
  // Every step from here on is judged by its own result.
  for (RecordFile* file : {&files.tempIndex, &files.tempText, &files.index, &files.text}) {
    file->ReportFailures(IoReport::ByResult);
  }
  FileInfo writtenIndex, writtenText;
  failure.inIndex = !CloseNewFile(files.tempIndex, &writtenIndex);
  const bool textClosed = CloseNewFile(files.tempText, &writtenText);
  // The base's files were only read; the lock keeps its own hold on them.
  const bool basesClosed = files.index.Close() && files.text.Close();
  if (failure.inIndex || !textClosed || !basesClosed) return ReplaceOutcome::FailedBeforehand;

  if (!TakePermissions(fs, newIndex, lock.IndexTarget())) {
    failure.inIndex = true;
    return ReplaceOutcome::FailedBeforehand;
  }
  if (!TakePermissions(fs, newText, lock.TextTarget())) return ReplaceOutcome::FailedBeforehand;
  // The record lies beside the temporary files, where the next run looks for it;
  // from here on it, not the fault trap, answers for the temporary files.
  const std::string directory = DirectoryOf(newText);
  const ReplaceRecord record{lock.IndexTarget(), lock.TextTarget(), writtenIndex.size, writtenText.size};
  ForgetTempFilesAtFault();
  if (!WriteReplaceRecord(fs, directory, record)) {
    return WithdrawRecord(fs, directory, ReplaceOutcome::FailedBeforehand);
  }
  if (!StillOurs(fs, newIndex, writtenIndex) || !StillOurs(fs, newText, writtenText)) {
    return WithdrawRecord(fs, directory, ReplaceOutcome::FailedBeforehand);
  }
  // Checked last, right before the renames, so that a change another program makes
  // while the record is synced is seen too, and one made after it has the least time.
  if (!lock.Unchanged()) return WithdrawRecord(fs, directory, ReplaceOutcome::BaseChanged);
  if (!NotedIo(fs.Rename(newIndex, lock.IndexTarget()), "rename", lock.IndexTarget())) {
    failure.inIndex = true;  // nothing was replaced
    return WithdrawRecord(fs, directory, ReplaceOutcome::FailedBeforehand);
  }
  if (!NotedIo(fs.Rename(newText, lock.TextTarget()), "rename", lock.TextTarget())) {
    return ReplaceOutcome::FailedHalfway;
  }
  return CompleteReplace(fs, directory, lock.IndexTarget(), lock.TextTarget()) ? ReplaceOutcome::Replaced
                                                                              : ReplaceOutcome::FailedHalfway;
}

}  // namespace vendol
