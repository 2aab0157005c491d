/*
 * Tests a base in three steps, stopping at the first that fails: both files must be regular, the
 * disk must have room, and the lock must be taken. Each step reports its own failure through
 * FailBaseEarly. Success leaves the lock's two descriptors in context.files.
 */
#include "engine/hold_base.h"

#include "engine/free_space.h"
#include "engine/pack_base.h"
#include "platform/dos_path.h"
#include "platform/file_kind.h"
#include "platform/io_status.h"

namespace vendol {
namespace {

bool FilesThere(PackContext& context) {
  FileSystem& fs = context.platform.fs;
  for (const std::string* path : {&context.files.indexPath, &context.files.textPath}) {
    const FileKind kind = KindOf(fs, *path);
    if (kind != FileKind::Regular) {
      // A FIFO or a directory in a base file's place is no base file either, but
      // the operator looks for a different mistake.
      const char* why = kind == FileKind::Missing ? "no such file" : "not a regular file";
      FailBaseEarly(context, BaseError::FilesNotFound, {"", *path, why});
      return false;
    }
  }
  return true;
}

// Files of 3 MB and 1 MB need more than 8 MB free; exactly 8 MB fails.
bool RoomToPack(PackContext& context) {
  if (CheckFreeSpace(context.platform.fs, context.files.basePath)) return true;
  FailBaseEarly(context, BaseError::NoDiskSpace,
                {"", DirectoryOf(context.files.textPath), "less free space than twice the base's size"});
  return false;
}

bool TakeLock(PackContext& context, BaseLock& lock) {
  const BaseFiles& files = context.files;
  // Stays the error for the two outcomes below that set none of their own.
  BaseError error = BaseError::TempFilesFailed;
  switch (lock.Take(files.indexPath, files.textPath, files.directory)) {
    case BaseLockOutcome::Held:
      context.files.heldIndexFd = lock.IndexFd();
      context.files.heldTextFd = lock.TextFd();
      // A refusal already recorded is kept, so the first one stays.
      if (context.results.leaseRefusal.empty()) context.results.leaseRefusal = lock.LeaseRefusal();
      return true;
    case BaseLockOutcome::InUse:
      error = BaseError::BaseInUse;
      break;
    case BaseLockOutcome::OtherFileSystem:  // a rename cannot put the packed base in place
    case BaseLockOutcome::Failed:
      break;
  }
  FailBaseEarly(context, error, TakeIoCause());
  return false;
}

}  // namespace

bool HoldBase(PackContext& context, BaseLock& lock) {
  // The space check counts an absent file as zero bytes and could pass without it, so FilesThere
  // has to come first.
  return FilesThere(context) && RoomToPack(context) && TakeLock(context, lock);
}

}  // namespace vendol
