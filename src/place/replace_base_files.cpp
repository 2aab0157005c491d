#include "place/replace_base_files.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/files/dos_path.h"
#include "platform/process/fault_trap.h"
#include "platform/files/io_status.h"
#include "place/file_digest.h"
#include "place/replace_record.h"
#include "place/replace_result.h"
#include "place/swap_base_files.h"

namespace vendol {
namespace {

// What became of a new file made ready to be put in place: Done; Failed (a write,
// sync, stat or close failed: the file's own error, as a failing writer's); or
// NotPermitted (its owner, group or mode was refused). `on`: what the step that
// failed acted on (the new file, or the old one it takes its permissions from).
enum class Finished { Done, Failed, NotPermitted };
struct Finish {
  Finished how = Finished::Done;
  FailedOn on = FailedOn::NewFile;
};

// The owner, group and mode of the file being replaced (the one the lock holds open),
// so that a BBS running as another user can still write the new one; given to the
// new file on its own descriptor, so that a name changed meanwhile changes nothing
// else. A file that ends without them (the run's user may not give them) is not put
// in place. What is not permitted is a change the user's rights or the file system
// refuse (EPERM, ENOSYS: no repair or retry changes that); a stat, or a chmod, that
// the host's trouble failed (a disk error, a read-only file system) fails like any
// other step on the file.
Finish TakePermissions(FileSystem& fs, IoStatus& io, RecordFile& file, int oldFd, const std::string& oldPath) {
  FileInfo old, made;
  if (!io.Passed(fs.StatOpen(oldFd, &old), "stat", oldPath)) return {Finished::Failed, FailedOn::LookingAtBase};
  if (const IoResult given = file.TakePermissions(old); !given) {
    return {given.cause().Trouble() == HostTrouble::None ? Finished::NotPermitted : Finished::Failed};
  }
  if (!file.Describe(&made)) return {Finished::Failed};
  if (made.uid == old.uid && made.gid == old.gid && made.mode == old.mode) return {Finished::Done};
  const std::string reason = "cannot be given the owner and group of " + oldPath + " (user " +
                             std::to_string(old.uid) + ", group " + std::to_string(old.gid) + ")";
  io.NoteRefused("chown", file.HostPath(), reason.c_str());
  return {Finished::NotPermitted};
}

// Writes the file out to disk, gives it the old file's permissions and closes it,
// remembering which file it was.
Finish FinishNewFile(FileSystem& fs, IoStatus& io, RecordFile& file, int oldFd, const std::string& oldPath,
                     FileInfo* written) {
  const bool synced = file.Sync() && file.Describe(written);
  const Finish permitted = synced ? TakePermissions(fs, io, file, oldFd, oldPath) : Finish{Finished::Failed};
  // A failed close fails the file; the first cause stays the one kept before it.
  if (!file.Close()) return {Finished::Failed, permitted.how == Finished::Failed ? permitted.on : FailedOn::NewFile};
  return permitted;
}

// The name still leads to the file that was written, not to one put in its place.
// (Its change time moved when it took the old file's permissions.)
IoResult StillOurs(FileSystem& fs, const std::string& path, const FileInfo& written) {
  FileInfo named;
  if (const IoResult looked = fs.Stat(path, &named); !looked) return looked.As("stat", path);
  if (!named.isSymlink && SameFile(named, written) && named.size == written.size) return {};
  return IoResult::Failure("rename", path, "no longer the file the pack wrote");
}

IoResult Identify(FileSystem& fs, int fd, const std::string& path, FileIdentity* identity) {
  FileInfo info;
  if (const IoResult looked = fs.StatOpen(fd, &info); !looked) return looked.As("stat", path);
  *identity = FileIdentity::Of(info);
  return {};
}

// Where the file system keeps no birth time, the digest of what the old file holds
// as the pack read it (through the lock's descriptor) or of the new file as written.
IoResult DigestOld(FileSystem& fs, int fd, const std::string& path, DigestOf what, FileIdentity* identity) {
  if (identity->bornNs != 0) return {};
  identity->digestOf = what;
  const IoResult read = DigestOpenFile(fs, fd, identity->size, what, &identity->digest).As("read", path);
  identity->digested = read.ok();
  return read;
}

IoResult DigestNew(FileSystem& fs, const std::string& path, DigestOf what, FileIdentity* identity) {
  if (identity->bornNs != 0) return {};
  bool whole = false;
  identity->digestOf = what;
  const IoResult read = DigestFile(fs, path, identity->size, what, &identity->digest, &whole);
  if (!read) return read.As("read", path);
  identity->digested = whole;
  return whole ? IoResult{} : IoResult::Failure("read", path, "no longer the file the pack wrote");
}

// A step's result; a failure names the file whose error it is and what the step
// acted on.
bool Step(bool done, FailedFile file, FailedOn on, FailedStep& failed) {
  if (!done) failed = {file, on};
  return done;
}

// The same for a step that returns its call's result: a failure's cause is kept.
bool Step(const IoResult& done, FailedFile file, FailedOn on, FailedStep& failed, IoCause& cause) {
  if (!Step(done.ok(), file, on, failed)) cause = done.cause();
  return done.ok();
}

// The temporary files written out and closed and the base's files let go of, every
// step checked. Nothing: ready for the record; otherwise nothing was replaced.
std::optional<PackResult> PrepareNewFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, ReplaceRecord* record) {
  constexpr FailedFile kIndex = FailedFile::Index, kText = FailedFile::Text;
  constexpr FailedOn kNew = FailedOn::NewFile, kLook = FailedOn::LookingAtBase, kBytes = FailedOn::BaseBytes;
  FailedStep failed;
  FileInfo writtenIndex, writtenText;
  const Finish index = FinishNewFile(fs, files.io, files.tempIndex, lock.IndexFd(), lock.IndexTarget(), &writtenIndex);
  const Finish text = FinishNewFile(fs, files.io, files.tempText, lock.TextFd(), lock.TextTarget(), &writtenText);
  // The base's files were only read, through the lock's descriptors, which stay.
  const bool indexClosed = files.index.Close().ok();
  const bool textClosed = indexClosed && files.text.Close().ok();
  if (!Step(index.how != Finished::Failed, kIndex, index.on, failed) ||
      !Step(text.how != Finished::Failed, kText, text.on, failed) || !Step(indexClosed, kIndex, kBytes, failed) ||
      !Step(textClosed, kText, kBytes, failed)) {
    return NotReplaced(files.io.TakeCause(), failed);  // the first of the files' steps, all attempted
  }
  if (!Step(index.how == Finished::Done, kIndex, index.on, failed) ||
      !Step(text.how == Finished::Done, kText, text.on, failed)) {
    return NotPermitted(files.io.TakeCause(), failed);
  }
  constexpr DigestOf kIndexDigest = DigestOf::IndexRecords, kTextDigest = DigestOf::Bytes;
  *record = ReplaceRecord{lock.IndexTarget(), lock.TextTarget(), FileIdentity::Of(writtenIndex),
                          FileIdentity::Of(writtenText), {}, {}};
  IoCause cause;
  const bool ready =
      Step(StillOurs(fs, files.tempIndex.HostPath(), writtenIndex), kIndex, kNew, failed, cause) &&
      Step(StillOurs(fs, files.tempText.HostPath(), writtenText), kText, kNew, failed, cause) &&
      Step(Identify(fs, lock.IndexFd(), lock.IndexTarget(), &record->oldIndex), kIndex, kLook, failed, cause) &&
      Step(Identify(fs, lock.TextFd(), lock.TextTarget(), &record->oldText), kText, kLook, failed, cause) &&
      Step(DigestNew(fs, files.tempIndex.HostPath(), kIndexDigest, &record->newIndex), kIndex, kNew, failed,
           cause) &&
      Step(DigestNew(fs, files.tempText.HostPath(), kTextDigest, &record->newText), kText, kNew, failed, cause) &&
      Step(DigestOld(fs, lock.IndexFd(), lock.IndexTarget(), kIndexDigest, &record->oldIndex), kIndex, kBytes,
           failed, cause) &&
      Step(DigestOld(fs, lock.TextFd(), lock.TextTarget(), kTextDigest, &record->oldText), kText, kBytes, failed,
           cause);
  if (ready) return std::nullopt;
  return NotReplaced(std::move(cause), failed);
}

// A replace that failed before its first step counts as not begun only once its
// record is gone for sure: a record left behind would have the next run take the
// temporary files of whatever base is packed later for this one's.
PackResult WithdrawRecord(FileSystem& fs, IoStatus& io, const std::string& directory, PackResult notBegun) {
  FileInfo record;
  const std::string path = PathIn(directory, kReplaceRecordName);
  IoCause failed;
  if (const IoResult looked = fs.Stat(path, &record); !looked) {
    failed = looked.As("stat", path).cause();
  } else if (record.exists && !RemoveReplaceRecord(fs, io, directory)) {
    failed = io.TakeCause();
  } else {
    return notBegun;
  }
  // The cause is the failure that led here, where there was one.
  BaseFailure& failure = *notBegun.report.failure;
  IoCause cause = failure.cause.empty() ? std::move(failed) : std::move(failure.cause);
  return LeftHalfway(std::move(cause), {failure.file, failure.about.on}, BaseLeft::RecordLeft);
}

// How often a swap is tried that an opener had undone: the next try waits for the
// opener to let the file go.
constexpr int kSwapTries = 3;

// The base held again and found unchanged since it was read, each checked last,
// right before the swap, so that an open or a change made while the record was
// synced is seen too; then swapped.
PackResult SwapWhenHeld(FileSystem& fs, BaseFiles& files, BaseLock& lock) {
  for (int attempt = 1;; ++attempt) {
    // A base still open elsewhere, or whose lease could not be had again, is in use.
    // The lock keeps the cause with the base's files.
    if (lock.Rehold() != BaseLockOutcome::Held || !lock.Unchanged()) return BaseChanged(files.io.TakeCause());
    if (std::optional<PackResult> swapped = SwapBaseFiles(fs, files, lock)) return std::move(*swapped);
    if (attempt == kSwapTries) {
      lock.NoteOpener();
      return BaseChanged(files.io.TakeCause());
    }
  }
}

}  // namespace

PackResult ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, TempFilesAtFault& atFault) {
  ReplaceRecord record;
  if (std::optional<PackResult> failed = PrepareNewFiles(fs, files, lock, &record)) return std::move(*failed);
  // The record lies beside the temporary files, where the next run looks for it;
  // from here on it, not the fault trap, answers for the temporary files.
  const std::string& directory = files.directory;
  atFault.Forget();
  FailedOn recordOn = FailedOn::WritingRecord;
  if (!WriteReplaceRecord(fs, files.io, directory, record, &recordOn)) {
    return WithdrawRecord(fs, files.io, directory, NotReplaced(files.io.TakeCause(), {FailedFile::Other, recordOn}));
  }
  PackResult swapped = SwapWhenHeld(fs, files, lock);
  if (swapped.outcome == PackOutcome::StoppedHalfway) return swapped;
  if (swapped.outcome != PackOutcome::Replaced) return WithdrawRecord(fs, files.io, directory, std::move(swapped));
  // The removals are synced later, by the next record or the end of the run
  // (replace_record.h).
  FailedOn removedOn = FailedOn::NewFile;
  if (RemoveOldFiles(fs, files.io, directory, &removedOn)) {
    lock.ReleaseRemoved();
    return swapped;
  }
  return LeftHalfway(files.io.TakeCause(), {FailedFile::Other, removedOn}, BaseLeft::Packed);
}

}  // namespace vendol
