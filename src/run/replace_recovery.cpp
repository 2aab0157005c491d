#include "run/replace_recovery.h"

#include "platform/dos_path.h"

namespace vendol {
namespace {

bool Exists(FileSystem& fs, const std::string& path, bool* exists) {
  FileInfo info;
  if (!fs.Stat(path, &info)) return false;
  *exists = info.exists;
  return true;
}

}  // namespace

RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, const std::string& messageDirectory,
                                         ReplaceRecord* finished) {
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
  const std::string tempIndex = PathIn(messageDirectory, kTempIndexName);
  const std::string tempText = PathIn(messageDirectory, kTempTextName);
  bool indexLeft = false;
  bool textLeft = false;
  if (!Exists(fs, tempIndex, &indexLeft) || !Exists(fs, tempText, &textLeft)) return RecoveryOutcome::Failed;
  // The index goes first; a new index without its message file cannot be finished.
  if (indexLeft && !textLeft) return RecoveryOutcome::Failed;
  const std::string indexPath = PathIn(messageDirectory, record.indexName);
  const std::string textPath = PathIn(messageDirectory, record.textName);
  if (indexLeft && !fs.Rename(tempIndex, indexPath)) return RecoveryOutcome::Failed;
  if (textLeft && !fs.Rename(tempText, textPath)) return RecoveryOutcome::Failed;
  const bool synced = fs.SyncDirectory(DirectoryOf(indexPath)) && fs.SyncDirectory(DirectoryOf(textPath));
  if (!synced || !RemoveReplaceRecord(fs, messageDirectory)) {
    return RecoveryOutcome::Failed;
  }
  if (!indexLeft && !textLeft) return RecoveryOutcome::NothingToDo;
  *finished = record;
  return RecoveryOutcome::Completed;
}

}  // namespace vendol
