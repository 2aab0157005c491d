#include "place/hold_base.h"

#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "support/file_size_lookup.h"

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

bool RoomToPack(PackContext& context) {
  const BaseFiles& files = context.files;
  if (CheckFreeSpace(context.platform.fs, files.basePath, files.directory)) return true;
  FailBaseEarly(context, BaseError::NoDiskSpace, {"", files.directory, "less free space than twice the base's size"});
  return false;
}

bool TakeLock(PackContext& context, BaseLock& lock) {
  const BaseFiles& files = context.files;
  BaseError error = BaseError::TempFilesFailed;
  switch (lock.Take(files.indexPath, files.textPath, files.directory)) {
    case BaseLockOutcome::Held:
      context.files.held = &lock;
      return true;
    case BaseLockOutcome::InUse:
      error = BaseError::BaseInUse;
      break;
    case BaseLockOutcome::CannotReplace:
    case BaseLockOutcome::Failed:
      break;
  }
  // The lock keeps the cause of the way it failed with the base's files.
  FailBaseEarly(context, error, context.files.io.TakeCause(), lock.FailedOnWhat());
  return false;
}

}  // namespace

bool HoldBase(PackContext& context, BaseLock& lock) {
  return FilesThere(context) && RoomToPack(context) && TakeLock(context, lock);
}

// The sizes and the free space are 64-bit, so a base of more than 1 GiB cannot make
// its estimate wrap around into a pass. The file system is asked about the message
// directory itself; the current directory is never changed. Entries beyond the
// lookup's count hold nothing of this base, so they count as empty.
bool CheckFreeSpace(FileSystem& fs, const std::string& basePath, const std::string& directory) {
  FoundFiles found;
  FileSizeLookup(fs, basePath + ".*", found);
  const int64_t first = found.count >= 1 ? found.sizes[1] : 0;
  const int64_t second = found.count >= 2 ? found.sizes[2] : 0;
  const int64_t need = 2 * (first + second);
  int64_t free = -1;
  if (!fs.FreeBytes(directory, &free)) return false;
  // Space that the last replace's old files were still giving back counts.
  if (free > need || !fs.AwaitLaterCloses()) return free > need;
  return fs.FreeBytes(directory, &free) && free > need;
}

}  // namespace vendol
