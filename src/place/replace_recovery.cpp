#include "place/replace_recovery.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "place/file_digest.h"
#include "place/record_trust.h"
#include "place/window_changes.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {

RecoveryOutcome Refuse(IoStatus& io, const std::string& directory, const std::string& reason) {
  io.Note("finish replace", PathIn(directory, kReplaceRecordName), 0, reason.c_str());
  return RecoveryOutcome::Failed;
}

// What lies under one name, as the record knows the files.
enum class Found { Missing, Old, New, Other };

struct Place {
  std::string path;
  FileInfo info;
  Found found = Found::Other;
};

// True when the file at path begins with the bytes the digest was made of.
bool BeginsAs(FileSystem& fs, IoStatus& io, const std::string& path, const FileIdentity& identity, bool* same) {
  uint64_t digest = 0;
  bool whole = false;
  if (!io.Passed(DigestFile(fs, path, identity.size, identity.digestOf, &digest, &whole), "read", path)) return false;
  *same = whole && digest == identity.digest;
  return true;
}

// Where the file system keeps no birth time, an inode number tells nothing (a
// remount may have given the recorded numbers to other files): the digests decide.
// The old file is looked for first, as a new file is often the old one's start.
bool LookAtBytes(FileSystem& fs, IoStatus& io, const FileIdentity& old, const FileIdentity& fresh, Place* place) {
  bool same = false;
  if (old.digested && !BeginsAs(fs, io, place->path, old, &same)) return false;
  if (same) {
    place->found = Found::Old;
    return true;
  }
  if (fresh.digested && !BeginsAs(fs, io, place->path, fresh, &same)) return false;
  place->found = same ? Found::New : Found::Other;
  return true;
}

bool Look(FileSystem& fs, IoStatus& io, const std::string& path, const FileIdentity& old, const FileIdentity& fresh,
          Place* place) {
  place->path = path;
  if (!io.Passed(fs.Stat(path, &place->info), "stat", path)) return false;
  const FileInfo& info = place->info;
  if (!info.exists) {
    place->found = Found::Missing;
  } else if (info.isSymlink || !info.isRegular) {
    place->found = Found::Other;
  } else if (old.digested || fresh.digested) {
    return LookAtBytes(fs, io, old, fresh, place);
  } else if (fresh.SameFileGrownOrNot(info)) {
    place->found = Found::New;
  } else if (old.SameFile(info)) {
    place->found = Found::Old;  // a node may have added to it since
  }
  return true;
}

const char* FoundText(Found found) {
  switch (found) {
    case Found::Missing:
      return "missing";
    case Found::Old:
      return "the old file";
    case Found::New:
      return "the packed file";
    case Found::Other:
      break;
  }
  return "neither the old nor the packed file";
}

// What each of the four names was found to hold, for the sysop who puts the base
// together by hand.
std::string WhatWasFound(const std::initializer_list<const Place*>& places) {
  std::string found;
  for (const Place* place : places) {
    found += (found.empty() ? "" : ", ") + place->path + ": " + FoundText(place->found);
  }
  return found;
}

// One file of the base: its name and its temporary name.
struct Pair {
  Place base, temp;
  const FileIdentity* old = nullptr;
  const FileIdentity* fresh = nullptr;
};

// What a node added to the new file under the base name since the swap.
int64_t Added(const Pair& pair) {
  return pair.base.found == Found::New ? pair.base.info.size - pair.fresh->size : 0;
}

constexpr int64_t kIndexRecordBytes = 25;

// The whole index records a node added to the new index (a post between the two
// swaps: its text went to the old message file, then under the base name, and its
// record points there).
bool ReadAddedRecords(FileSystem& fs, IoStatus& io, const Pair& index, std::string* records) {
  const int64_t count = Added(index) / kIndexRecordBytes;
  if (count == 0) return true;
  records->resize(static_cast<size_t>(count * kIndexRecordBytes));
  int fd = -1;
  if (!io.Passed(fs.Open(index.base.path, OpenKind::ReadOnly, &fd), "open", index.base.path)) return false;
  int64_t got = 0;
  IoResult read = fs.ReadAt(fd, records->data(), records->size(), index.fresh->size, &got);
  if (read && got != static_cast<int64_t>(records->size())) {
    read = IoResult::Failure("read", index.base.path, "unexpected end of file");
  }
  (void)fs.Close(fd);  // only read
  return io.Passed(read, "read", index.base.path);
}

// The added records' references, made in the packed index's numbering, in the old
// one's; the old index lies under its temporary name while there are any.
bool RenumberAdded(FileSystem& fs, IoStatus& io, const Pair& index, std::string* records) {
  if (records->empty() || index.temp.found != Found::Old) return true;
  return RenumberCarriedReferences(fs, io, index.temp.path, index.old->size, index.temp.info.size,
                                   index.fresh->size / kIndexRecordBytes, records);
}

// Puts the records after the old index's own, durably, before the new index goes.
bool AppendRecords(FileSystem& fs, IoStatus& io, const std::string& path, const std::string& records) {
  if (records.empty()) return true;
  int fd = -1;
  if (!io.Passed(fs.Open(path, OpenKind::ReadWrite, &fd), "open", path)) return false;
  int64_t end = 0;
  IoResult written = fs.Size(fd, &end);
  if (written) written = fs.WriteAt(fd, records.data(), records.size(), end);
  if (written) written = fs.Sync(fd);
  const bool ok = io.Passed(written, "write", path);
  return fs.Close(fd).ok() && ok;
}

// The pack is dropped: whatever the temporary names hold goes, then the record.
RecoveryOutcome Drop(FileSystem& fs, IoStatus& io, const std::string& directory) {
  return DropOldFiles(fs, io, directory) ? RecoveryOutcome::NothingToDo : RecoveryOutcome::Failed;
}

// The old file is under the base name, or can be swapped back from the temporary name.
bool CanPutBack(const Pair& pair) { return pair.base.found == Found::Old || pair.temp.found == Found::Old; }

// Where names cannot be swapped, the old file is renamed over the new one, whose
// added records were read before.
bool PutBack(FileSystem& fs, IoStatus& io, const Pair& pair) {
  if (pair.base.found == Found::Old) return true;
  const IoResult swapped = fs.Exchange(pair.temp.path, pair.base.path);
  if (swapped.refusal() == Refusal::NotHere) {
    return io.Passed(fs.Rename(pair.temp.path, pair.base.path), "rename back", pair.base.path);
  }
  return io.Passed(swapped, "swap back", pair.base.path);
}

// The new file is under the base name, or the rename that was not made can be: only
// onto the old file exactly as the pack read it, so nothing written to it since is
// lost; or, for the message file, one that nodes added to after the end the pack
// read, where the packed file ends no later, so that what they added is carried
// into it at its own offsets (window_changes.h).
bool CanMoveForward(const Pair& pair, bool carriesAdded) {
  if (pair.base.found == Found::New) return true;
  if (pair.base.found != Found::Old || pair.temp.found != Found::New) return false;
  const int64_t size = pair.base.info.size;
  return size == pair.old->size || (carriesAdded && size > pair.old->size && pair.fresh->size <= pair.old->size);
}

bool MoveForward(FileSystem& fs, IoStatus& io, const Pair& pair) {
  if (pair.base.found == Found::New) return true;
  if (pair.base.info.size > pair.old->size &&
      !CarryTextTail(fs, io, pair.base.path, pair.old->size, pair.temp.path)) {
    return false;
  }
  return io.Passed(fs.Rename(pair.temp.path, pair.base.path), "rename", pair.base.path);
}

// The packed records a node marked deleted in the new index under the base name.
bool Marks(FileSystem& fs, IoStatus& io, const Pair& index, std::vector<int64_t>* marked) {
  marked->clear();
  if (index.base.found != Found::New) return true;
  return MarkedRecords(fs, io, index.base.path, index.fresh->size / static_cast<int64_t>(kIndexRecordSize), marked);
}

// What nodes changed in place in the packed records is not carried into the old
// index (replace_recovery.h): the replace is finished instead where that loses
// nothing, the old index lying, as the pack read it, under its temporary name or
// nowhere.
bool FinishesForward(const Pair& index, bool changedInPlace) {
  if (!changedInPlace) return false;
  return index.temp.found != Found::Old || index.temp.info.size == index.old->size;
}

// Going back over marks, the sysop is told which messages are live again.
bool NoteLostMarks(FileSystem& fs, IoStatus& io, const Pair& index, const std::vector<int64_t>& marked,
                   std::string* lost) {
  if (marked.empty()) return true;
  std::string note;
  const int64_t packed = index.fresh->size / static_cast<int64_t>(kIndexRecordSize);
  if (!LostMarksNote(fs, io, index.temp.path, index.old->size, packed, marked, &note)) return false;
  *lost = index.base.path + ": " + note;
  return true;
}

RecoveryOutcome Settle(FileSystem& fs, IoStatus& io, const std::string& directory, const Pair& index,
                       const Pair& text, std::string* lost) {
  const Found mix = index.base.found;
  const Found brd = text.base.found;
  if (mix == Found::New && brd == Found::New) {
    return CompleteReplace(fs, io, directory, index.base.path, text.base.path) ? RecoveryOutcome::NothingToDo
                                                                          : RecoveryOutcome::Failed;
  }
  // Nothing was put in place, or all was put back: the pack is dropped.
  if (mix == Found::Old && brd == Found::Old) return Drop(fs, io, directory);
  const bool mixed = (mix == Found::New && brd == Found::Old) || (mix == Found::Old && brd == Found::New);
  const std::string found = " (" + WhatWasFound({&index.base, &index.temp, &text.base, &text.temp}) + ")";
  if (!mixed) return Refuse(io, directory, "the base's files are not the ones the record describes" + found);
  // A swap made or undone half-way goes back: the old files hold every message, and
  // the records nodes added to the new index since go with them. Texts added to a
  // new message file would have no place there: such a base is left to the sysop.
  // A deletion a node marked in the new index, or a reply it counted there, is not
  // carried there: the replace is then finished instead, where it can be
  // (replace_recovery.h).
  const bool forward = CanMoveForward(index, false) && CanMoveForward(text, true);
  std::vector<int64_t> marked;
  std::string records;
  if (!Marks(fs, io, index, &marked) || !ReadAddedRecords(fs, io, index, &records)) return RecoveryOutcome::Failed;
  const bool changedInPlace = !marked.empty() || HoldsReply(records);
  if (CanPutBack(index) && CanPutBack(text) && !(forward && FinishesForward(index, changedInPlace))) {
    if (Added(text) > 0) return Refuse(io, directory, "a node added to the new message file, which cannot go back");
    if (!RenumberAdded(fs, io, index, &records) || !NoteLostMarks(fs, io, index, marked, lost)) {
      return RecoveryOutcome::Failed;
    }
    if (!PutBack(fs, io, index) || !PutBack(fs, io, text)) return RecoveryOutcome::Failed;
    if (!AppendRecords(fs, io, index.base.path, records)) return RecoveryOutcome::Failed;
    if (!io.Passed(SyncSwap(fs, directory, index.base.path, text.base.path))) return RecoveryOutcome::Failed;
    return Drop(fs, io, directory);
  }
  // Where a rename replaced an old file, that file has no name left: the other
  // rename is made, with what nodes added to the old message file meanwhile.
  if (forward) {
    if (!MoveForward(fs, io, index) || !MoveForward(fs, io, text)) return RecoveryOutcome::Failed;
    return CompleteReplace(fs, io, directory, index.base.path, text.base.path) ? RecoveryOutcome::Completed
                                                                          : RecoveryOutcome::Failed;
  }
  return Refuse(io, directory, "neither the old nor the new files can be put together again" + found);
}

RecoveryOutcome Recover(FileSystem& fs, IoStatus& io, const std::string& directory, const ReplaceRecord& record,
                        std::string* lost) {
  Pair index, text;
  index.old = &record.oldIndex;
  index.fresh = &record.newIndex;
  text.old = &record.oldText;
  text.fresh = &record.newText;
  const bool looked =
      Look(fs, io, record.indexPath, record.oldIndex, record.newIndex, &index.base) &&
      Look(fs, io, PathIn(directory, kTempIndexName), record.oldIndex, record.newIndex, &index.temp) &&
      Look(fs, io, record.textPath, record.oldText, record.newText, &text.base) &&
      Look(fs, io, PathIn(directory, kTempTextName), record.oldText, record.newText, &text.temp);
  return looked ? Settle(fs, io, directory, index, text, lost) : RecoveryOutcome::Failed;
}

}  // namespace

RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, IoStatus& io, const std::string& messageDirectory,
                                         const BaseFilesCheck& namesABase, ReplaceRecord* finished,
                                         std::string* lostMarks) {
  ReplaceRecord record;
  switch (ReadReplaceRecord(fs, io, messageDirectory, &record)) {
    case RecordState::Absent:
      return RecoveryOutcome::NothingToDo;
    case RecordState::Unreadable:
      return Refuse(io, messageDirectory, "unreadable, or not a whole replace record");
    case RecordState::Untrusted:
      return RecoveryOutcome::Untrusted;
    case RecordState::Incomplete: {
      // Cut short while being written: no rename had begun, the base is whole.
      return RemoveReplaceRecord(fs, io, messageDirectory) ? RecoveryOutcome::NothingToDo : RecoveryOutcome::Failed;
    }
    case RecordState::Complete:
      break;
  }
  // A record that names anything but a base's two files is never followed.
  const bool aBase = namesABase(record);
  if (!RecordNamesItsOwnFiles(io, messageDirectory, record, aBase)) return RecoveryOutcome::Untrusted;
  if (!aBase) return Refuse(io, messageDirectory, "it names files that are not a base's .MIX and .BRD");
  const RecoveryOutcome outcome = Recover(fs, io, messageDirectory, record, lostMarks);
  if (outcome == RecoveryOutcome::Completed) *finished = record;
  return outcome;
}

}  // namespace vendol
