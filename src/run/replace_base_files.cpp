#include "run/replace_base_files.h"

#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "run/replace_record.h"

namespace vendol {
namespace {

bool CloseNewFile(RecordFile& file) {
  const bool synced = file.Sync();
  return file.Close() && synced;
}

// The permissions of the file being replaced, so that a BBS running as another
// user can still write the new one.
bool TakePermissions(FileSystem& fs, const std::string& newPath, const std::string& oldPath) {
  FileInfo old;
  if (!fs.Stat(oldPath, &old) || !old.exists) return false;
  return fs.CopyPermissions(newPath, old);
}

// A replace that failed before its first rename counts as not begun only once its
// record is gone for sure: a record left behind would have the next run put the
// temporary files of whatever base is packed later in place of this one.
ReplaceOutcome WithdrawRecord(FileSystem& fs, const std::string& directory) {
  FileInfo record;
  if (!fs.Stat(PathIn(directory, kReplaceRecordName), &record)) return ReplaceOutcome::FailedHalfway;
  if (!record.exists) return ReplaceOutcome::FailedBeforehand;
  return RemoveReplaceRecord(fs, directory) ? ReplaceOutcome::FailedBeforehand : ReplaceOutcome::FailedHalfway;
}

}  // namespace

ReplaceOutcome ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, ReplaceFailure& failure) {
  const std::string newIndex = files.tempIndex.HostPath();
  const std::string newText = files.tempText.HostPath();
  const std::string oldIndex = files.index.HostPath();
  const std::string oldText = files.text.HostPath();

  failure.inIndex = !CloseNewFile(files.tempIndex);
  const bool textClosed = CloseNewFile(files.tempText);
  const bool basesClosed = files.index.Close() && files.text.Close();
  (void)LastIoFailed();  // every step above is judged by its own result
  if (failure.inIndex || !textClosed || !basesClosed) return ReplaceOutcome::FailedBeforehand;

  if (!TakePermissions(fs, newIndex, oldIndex)) {
    failure.inIndex = true;
    return ReplaceOutcome::FailedBeforehand;
  }
  if (!TakePermissions(fs, newText, oldText)) return ReplaceOutcome::FailedBeforehand;
  // The record lies beside the temporary files, where the next run looks for it.
  const std::string directory = DirectoryOf(newText);
  ReplaceRecord record;
  if (!NameBelow(directory, oldIndex, &record.indexName) || !NameBelow(directory, oldText, &record.textName)) {
    return ReplaceOutcome::FailedBeforehand;  // a base outside the message directory is not replaced
  }
  if (!WriteReplaceRecord(fs, directory, record)) return WithdrawRecord(fs, directory);
  if (!fs.Rename(newIndex, oldIndex)) {
    failure.inIndex = true;  // nothing was replaced
    return WithdrawRecord(fs, directory);
  }
  if (!fs.Rename(newText, oldText)) return ReplaceOutcome::FailedHalfway;
  const bool synced = fs.SyncDirectory(DirectoryOf(oldText)) && fs.SyncDirectory(DirectoryOf(oldIndex));
  if (!synced || !RemoveReplaceRecord(fs, directory)) return ReplaceOutcome::FailedHalfway;
  return ReplaceOutcome::Replaced;
}

}  // namespace vendol
