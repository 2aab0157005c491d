#include "run/replace_recovery.h"

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace vendol {
namespace {

RecoveryOutcome Refuse(const std::string& directory, const char* reason) {
  NoteIoCause("finish replace", PathIn(directory, kReplaceRecordName), 0, reason);
  return RecoveryOutcome::Failed;
}


// What is left of one temporary file: nothing, or a regular file of the size the
// record gives. False when it is something else or cannot be examined.
bool Leftover(FileSystem& fs, const std::string& path, int64_t recordedSize, bool* left) {
  FileInfo info;
  if (!NotedIo(fs.Stat(path, &info), "stat", path)) return false;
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
    return Refuse(directory, "the temporary files are not the ones the record describes");
  }
  // The index goes first; a new index without its message file cannot be finished,
  // and a message file alone belongs to the record only if the index in place is
  // the one the record wrote.
  if (indexLeft && !textLeft) return Refuse(directory, "the new index is there without its message file");
  if (!indexLeft && textLeft && !HasSize(fs, record.indexPath, record.indexSize)) {
    return Refuse(directory, "the index in place is not the one the record wrote");
  }
  if (indexLeft && !NotedIo(fs.Rename(tempIndex, record.indexPath), "rename", record.indexPath)) {
    return RecoveryOutcome::Failed;
  }
  if (textLeft && !NotedIo(fs.Rename(tempText, record.textPath), "rename", record.textPath)) {
    return RecoveryOutcome::Failed;
  }
  if (!CompleteReplace(fs, directory, record.indexPath, record.textPath)) return RecoveryOutcome::Failed;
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
      return Refuse(messageDirectory, "unreadable, or not a whole replace record");
    case RecordState::Incomplete: {
      // Cut short while being written: no rename had begun, the base is whole.
      const bool removed = RemoveReplaceRecord(fs, messageDirectory);
      return NotedIo(removed, "remove", PathIn(messageDirectory, kReplaceRecordName)) ? RecoveryOutcome::NothingToDo
                                                                                     : RecoveryOutcome::Failed;
    }
    case RecordState::Complete:
      break;
  }
  // A record that names anything but a base's two files is never followed.
  if (!namesABase(record)) return Refuse(messageDirectory, "it names files that are not a base's .MIX and .BRD");
  const RecoveryOutcome outcome = RollForward(fs, messageDirectory, record);
  if (outcome == RecoveryOutcome::Completed) *finished = record;
  return outcome;
}

}  // namespace vendol
