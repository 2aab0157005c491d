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
  const std::string directory = DirectoryOf(oldText);
  if (!WriteReplaceRecord(fs, directory, {NameOf(oldIndex), NameOf(oldText)})) {
    (void)fs.Remove(directory + "/" + kReplaceRecordName);
    return ReplaceOutcome::FailedBeforehand;
  }
  if (!fs.Rename(newIndex, oldIndex)) {
    (void)RemoveReplaceRecord(fs, directory);  // nothing was replaced
    failure.inIndex = true;
    return ReplaceOutcome::FailedBeforehand;
  }
  if (!fs.Rename(newText, oldText)) return ReplaceOutcome::FailedHalfway;
  if (!fs.SyncDirectory(directory) || !RemoveReplaceRecord(fs, directory)) return ReplaceOutcome::FailedHalfway;
  return ReplaceOutcome::Replaced;
}

}  // namespace vendol
