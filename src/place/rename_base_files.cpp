#include "place/rename_base_files.h"

#include <optional>
#include <string>

#include "place/carry_late_writes.h"
#include "place/replace_record.h"
#include "place/replace_result.h"

namespace vendol {
namespace {

// A fresh file at `path` with every byte of the open file `from` and the owner,
// group and mode of `like`, synced.
bool CopyTo(FileSystem& fs, IoStatus& io, int from, const std::string& path, int like) {
  FileInfo permissions;
  int fd = -1;
  if (!io.Passed(fs.StatOpen(like, &permissions), "stat", path)) return false;
  if (!io.Passed(fs.Open(path, OpenKind::CreateFresh, &fd), "create", path)) return false;
  std::string block(64 * 1024, '\0');
  IoResult copied;
  for (int64_t offset = 0, got = 1; copied && got > 0; offset += got) {
    copied = fs.ReadAt(from, block.data(), block.size(), offset, &got);
    if (copied && got > 0) copied = fs.WriteAt(fd, block.data(), static_cast<size_t>(got), offset);
  }
  if (copied) copied = fs.CopyPermissions(fd, permissions);
  if (copied) copied = fs.Sync(fd);
  const bool ok = io.Passed(copied, "copy", path);
  return io.Passed(fs.Close(fd), "close", path) && ok;
}

bool OpenedBetweenTheRenames(BaseLock& lock) { return lock.Leased() ? lock.Broken() : lock.SeenOpenElsewhere(); }

// The first rename undone: the old index has no name since it, so its bytes go
// back under the base name by way of the temporary name, and the new index's back
// under the temporary name, where the caller discards it. Openers of the base
// name wait on the new index's lease meanwhile.
// Put back, the base names lead to files other than the ones the base lock holds.
std::optional<PackResult> PutIndexBack(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock,
                                       int newIndexFd, bool& putBack) {
  // Each step names what it acts on, kept should it fail: the copies are made
  // under the temporary name.
  FailedOn on = FailedOn::NewFile;
  const bool put = CopyTo(fs, io, lock.IndexFd(), names.newIndex, lock.IndexFd()) &&
                   (on = FailedOn::PuttingInPlace,
                    io.Passed(fs.Rename(names.newIndex, names.index), "rename back", names.index)) &&
                   (on = FailedOn::NewFile, CopyTo(fs, io, newIndexFd, names.newIndex, lock.IndexFd())) &&
                   (on = FailedOn::Directory, io.Passed(SyncSwap(fs, names.directory, names.index, names.text)));
  if (!put) return LeftHalfway(io.TakeCause(), {FailedFile::Index, on}, BaseLeft::HalfReplaced);
  putBack = true;
  return std::nullopt;
}

}  // namespace

std::optional<PackResult> RenameBaseFiles(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock,
                                          NewFileLeases& fresh, bool& putBack) {
  if (lock.Broken()) return std::nullopt;
  if (const IoResult renamed = fs.Rename(names.newIndex, names.index); !renamed) {
    return NotReplaced(renamed.As("rename", names.index).cause(), {FailedFile::Index, FailedOn::PuttingInPlace});
  }
  if (OpenedBetweenTheRenames(lock)) return PutIndexBack(fs, io, names, lock, fresh.IndexFd(), putBack);
  if (const IoResult renamed = fs.Rename(names.newText, names.text); !renamed) {
    return LeftHalfway(renamed.As("rename", names.text).cause(), {FailedFile::Text, FailedOn::PuttingInPlace},
                       BaseLeft::HalfReplaced);
  }
  if (const IoResult synced = SyncSwap(fs, names.directory, names.index, names.text); !synced) {
    return LeftHalfway(synced.cause(), {FailedFile::Other, FailedOn::Directory}, BaseLeft::Packed);
  }
  // Asked for now, an old file's lease was reached by an open that found the file
  // under its base name just before the rename: what it writes there is carried
  // into the new file; what cannot be carried, the sysop is told of.
  PackResult renamed = Replaced();
  renamed.report.renamedWithoutLeases = !lock.Leased();
  const bool lost = lock.Leased() ? !CarryLateWrites(fs, io, names, lock, fresh) : lock.SeenOpenElsewhere();
  if (lost) {
    renamed.report.note = NotCarriedNote(names,
                                         "just as the packed one was renamed over it (this file system cannot swap "
                                         "two names)",
                                         "changed a message already there, or leases are not had here", "rename");
  }
  return renamed;
}

}  // namespace vendol
