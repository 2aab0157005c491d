#include "place/hold_base.h"

#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "support/file_size_lookup.h"

namespace vendol {
namespace {

// The host directory of a DOS or host path's last component, without a trailing
// separator ("." for none).
std::string HostDirectory(FileSystem& fs, const std::string& path) {
  const size_t cut = path.find_last_of("/\\:");
  if (cut == std::string::npos) return ".";
  const bool keepSeparator = cut == 0 || path[cut] == ':';  // the root, or a drive
  std::string host = HostPath(fs, path.substr(0, keepSeparator ? cut + 1 : cut));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host.empty() ? "." : host;
}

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
  if (CheckFreeSpace(context.platform.fs, context.files.basePath)) return true;
  FailBaseEarly(context, BaseError::NoDiskSpace,
                {"", DirectoryOf(context.files.textPath), "less free space than twice the base's size"});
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
  FailBaseEarly(context, error);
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
bool CheckFreeSpace(FileSystem& fs, const std::string& basePath) {
  FoundFiles found;
  FileSizeLookup(fs, basePath + ".*", found);
  const int64_t first = found.count >= 1 ? found.sizes[1] : 0;
  const int64_t second = found.count >= 2 ? found.sizes[2] : 0;
  const int64_t need = 2 * (first + second);
  int64_t free = -1;
  // The directory exists (or the check fails anyway), so mapping it needs no listing,
  // unlike the base name without extension, which names no file.
  if (!fs.FreeBytes(HostDirectory(fs, basePath), &free)) free = -1;
  return free > need;
}

}  // namespace vendol
