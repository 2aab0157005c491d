#include "run/replace_recovery.h"

#include "platform/dos_path.h"

namespace vendol {
namespace {

// What is left of one temporary file: nothing, or a regular file of the size the
// record gives. False when it is something else or cannot be examined.
bool Leftover(FileSystem& fs, const std::string& path, int64_t recordedSize, bool* left) {
  FileInfo info;
  if (!fs.Stat(path, &info)) return false;
  *left = info.exists;
  return !info.exists || (info.isRegular && !info.isSymlink && info.size == recordedSize);
}

bool HasSize(FileSystem& fs, const std::string& path, int64_t size) {
  FileInfo info;
  return fs.Stat(path, &info) && info.isRegular && info.size == size;
}

RecoveryOutcome RollForward(FileSystem& fs, const std::string& directory, const ReplaceRecord& record) {
  const std::string tempIndex = PathIn(directory, kTempIndexName);
  const std::string tempText = PathIn(directory, kTempTextName);
  bool indexLeft = false;
  bool textLeft = false;
  if (!Leftover(fs, tempIndex, record.indexSize, &indexLeft) || !Leftover(fs, tempText, record.textSize, &textLeft)) {
    return RecoveryOutcome::Failed;
  }
  // The index goes first; a new index without its message file cannot be finished,
  // and a message file alone belongs to the record only if the index in place is
  // the one the record wrote.
  if (indexLeft && !textLeft) return RecoveryOutcome::Failed;
  if (!indexLeft && textLeft && !HasSize(fs, record.indexPath, record.indexSize)) return RecoveryOutcome::Failed;
  if (indexLeft && !fs.Rename(tempIndex, record.indexPath)) return RecoveryOutcome::Failed;
  if (textLeft && !fs.Rename(tempText, record.textPath)) return RecoveryOutcome::Failed;
  const bool synced =
      fs.SyncDirectory(DirectoryOf(record.indexPath)) && fs.SyncDirectory(DirectoryOf(record.textPath));
  if (!synced || !RemoveReplaceRecord(fs, directory)) return RecoveryOutcome::Failed;
  return indexLeft || textLeft ? RecoveryOutcome::Completed : RecoveryOutcome::NothingToDo;
}

}  // namespace

RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, const std::string& messageDirectory,
                                         const BaseFilesCheck& namesABase, ReplaceRecord* finished) {
  ReplaceRecord record;
  switch (ReadReplaceRecord(fs, messageDirectory, &record)) {
    case RecordState::Absent:
      return RecoveryOutcome::NothingToDo;
    case RecordState::Unreadable:
      return RecoveryOutcome::Failed;
    case RecordState::Incomplete:
      // Cut short while being written: no rename had begun, the base is whole.
      return RemoveReplaceRecord(fs, messageDirectory) ? RecoveryOutcome::NothingToDo : RecoveryOutcome::Failed;
    case RecordState::Complete:
      break;
  }
  // A record that names anything but a base's two files is never followed.
  if (!namesABase(record)) return RecoveryOutcome::Failed;
  const RecoveryOutcome outcome = RollForward(fs, messageDirectory, record);
  if (outcome == RecoveryOutcome::Completed) *finished = record;
  return outcome;
}

}  // namespace vendol
