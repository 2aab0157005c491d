#include "place/swap_base_files.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/files/file_lease.h"
#include "platform/files/io_status.h"
#include "place/carry_late_writes.h"
#include "place/new_file_leases.h"
#include "place/rename_base_files.h"
#include "place/replace_record.h"
#include "place/replace_result.h"

namespace vendol {
namespace {

using Names = SwapNames;

// Leased, an open of an old file shows as a break. Without leases nothing made an
// opener wait, and a node that opened an old file after the last look before the
// swap waits only for the base lock before it writes there; seen holding it now,
// with both swaps made, it has the swaps undone, so that what it writes lands in
// the file under the base name.
bool OpenedDuringSwap(BaseLock& lock) { return lock.Leased() ? lock.Broken() : lock.SeenOpenElsewhere(); }

// The swaps made so far undone, the last first, and made durable before any opener
// goes on: nothing, the swap to be tried again.
std::optional<PackResult> SwapBack(FileSystem& fs, const Names& names, bool textSwapped) {
  if (textSwapped) {
    if (const IoResult back = fs.Exchange(names.newText, names.text); !back) {
      return LeftHalfway(back.As("swap back", names.text).cause(), {FailedFile::Text, FailedOn::PuttingInPlace},
                         BaseLeft::Packed);
    }
  }
  if (const IoResult back = fs.Exchange(names.newIndex, names.index); !back) {
    return LeftHalfway(back.As("swap back", names.index).cause(), {FailedFile::Index, FailedOn::PuttingInPlace},
                       BaseLeft::HalfReplaced);
  }
  if (const IoResult synced = SyncSwap(fs, names.directory, names.index, names.text); !synced) {
    return LeftHalfway(synced.cause(), {FailedFile::Other, FailedOn::Directory}, BaseLeft::RecordLeft);
  }
  return std::nullopt;
}

// The old files, which no base name leads to any more, given no permissions at all
// (their owner and group stay): an open that reaches one later still, through the
// descriptor of a lookup made before the swap, is refused (as any opener but root
// is) rather than going on with a file that is about to be removed. Where the
// mode cannot be changed (the run is not the files' owner) nothing else changes.
void ShutOldFiles(FileSystem& fs, BaseLock& lock) {
  for (const int fd : {lock.IndexFd(), lock.TextFd()}) {
    FileInfo shut;
    if (!fs.StatOpen(fd, &shut)) continue;
    shut.mode = 0;
    (void)fs.CopyPermissions(fd, shut);
  }
}

// The swap durable, the old files lose their temporary names as well, with every
// lease still held and its breaks held back; then the old files' leases are looked
// at last. A program that reached an old file only by now (through the descriptor
// of a lookup made before the swap) is let go, and what it appended there is
// carried into the new files (carry_late_writes.h).
PackResult RemovedWhileHeld(FileSystem& fs, IoStatus& io, const Names& names, BaseLock& lock, NewFileLeases& fresh) {
  ShutOldFiles(fs, lock);
  if (!RemoveTempFiles(fs, io, names.directory)) {
    return LeftHalfway(io.TakeCause(), {FailedFile::Other, FailedOn::NewFile}, BaseLeft::Packed);
  }
  PackResult swapped = Replaced();
  if (!CarryLateWrites(fs, io, names, lock, fresh, Answer::None)) {
    swapped.report.note = NotCarriedNote(names,
                                         "after the packed one took its name (a file server that looked the name up "
                                         "before the swap and opened what it found only after it)",
                                         "or changed a message already there", "swap");
  }
  return swapped;
}

std::optional<PackResult> Swap(FileSystem& fs, IoStatus& io, const Names& names, BaseLock& lock, bool& putBack) {
  const LeaseBreakHold held;
  // Ends before the breaks are let go: an opener waiting on a new file goes on
  // with it first.
  NewFileLeases fresh(fs);
  switch (fresh.Take(io, names)) {
    case Leasing::Leased:
      break;
    case Leasing::OpenElsewhere:
      return std::nullopt;
    case Leasing::Failed:
      return NotReplaced(io.TakeCause(), {fresh.Failed(), FailedOn::NewFile});
  }
  if (lock.Broken()) return std::nullopt;
  if (const IoResult swapped = fs.Exchange(names.newIndex, names.index); !swapped) {
    if (swapped.refusal() == Refusal::NotHere) return RenameBaseFiles(fs, io, names, lock, fresh, putBack);
    return NotReplaced(swapped.As("swap", names.index).cause(), {FailedFile::Index, FailedOn::PuttingInPlace});
  }
  if (lock.Broken()) return SwapBack(fs, names, false);
  if (const IoResult swapped = fs.Exchange(names.newText, names.text); !swapped) {
    // The failed swap is the cause, whether or not the index's is undone.
    IoCause cause = swapped.As("swap", names.text).cause();
    const bool undone = fs.Exchange(names.newIndex, names.index).ok();
    const FailedStep step{FailedFile::Text, FailedOn::PuttingInPlace};
    return undone ? NotReplaced(std::move(cause), step) : LeftHalfway(std::move(cause), step, BaseLeft::HalfReplaced);
  }
  if (lock.Broken()) return SwapBack(fs, names, true);
  // The swaps made durable: both base names lead to the new files for good.
  if (const IoResult synced = SyncSwap(fs, names.directory, names.index, names.text); !synced) {
    return LeftHalfway(synced.cause(), {FailedFile::Other, FailedOn::Directory}, BaseLeft::Packed);
  }
  if (OpenedDuringSwap(lock)) return SwapBack(fs, names, true);
  return RemovedWhileHeld(fs, io, names, lock, fresh);
}

}  // namespace

std::optional<PackResult> SwapBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock) {
  const Names names{files.tempIndexPath, files.tempTextPath, lock.IndexTarget(), lock.TextTarget(),
                    files.directory};
  bool putBack = false;
  std::optional<PackResult> swapped = Swap(fs, files.io, names, lock, putBack);
  if (!putBack) return swapped;
  // Named once the leases are let go and the opener goes on.
  lock.NoteOpener();
  return BaseChanged(files.io.TakeCause());
}

}  // namespace vendol
