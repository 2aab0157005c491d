#include "engine/swap_base_files.h"

#include <string>

#include "platform/io_status.h"
#include "engine/replace_record.h"

namespace vendol {
namespace {

// Requests for the leases wait until Release or the end of the object.
class HeldBreaks final {
 public:
  explicit HeldBreaks(FileSystem& fs) : fs_(fs) { fs_.HoldLeaseBreaks(true); }
  ~HeldBreaks() { Release(); }
  HeldBreaks(const HeldBreaks&) = delete;
  HeldBreaks& operator=(const HeldBreaks&) = delete;
  void Release() {
    if (held_) fs_.HoldLeaseBreaks(false);
    held_ = false;
  }

 private:
  FileSystem& fs_;
  bool held_ = true;
};

struct Names {
  std::string newIndex, newText, index, text, directory;
};

// For file systems that cannot swap two names: a rename replaces each old file.
SwapOutcome RenameOver(FileSystem& fs, IoStatus& io, const Names& names, BaseLock& lock) {
  if (lock.Broken()) return SwapOutcome::OpenedElsewhere;
  if (!io.Noted(fs.Rename(names.newIndex, names.index), "rename", names.index)) return SwapOutcome::NotBegun;
  if (!io.Noted(fs.Rename(names.newText, names.text), "rename", names.text)) return SwapOutcome::Halfway;
  return SyncSwap(fs, io, names.directory, names.index, names.text) ? SwapOutcome::Swapped : SwapOutcome::Halfway;
}

// Both swaps undone, text first, and made durable before any opener goes on.
SwapOutcome SwapBack(FileSystem& fs, IoStatus& io, const Names& names) {
  if (!io.Noted(fs.Exchange(names.newText, names.text), "swap back", names.text)) return SwapOutcome::Halfway;
  if (!io.Noted(fs.Exchange(names.newIndex, names.index), "swap back", names.index)) return SwapOutcome::Halfway;
  return SyncSwap(fs, io, names.directory, names.index, names.text) ? SwapOutcome::OpenedElsewhere
                                                               : SwapOutcome::Halfway;
}

SwapOutcome Swap(FileSystem& fs, IoStatus& io, const Names& names, BaseLock& lock) {
  HeldBreaks held(fs);
  if (lock.Broken()) return SwapOutcome::OpenedElsewhere;
  if (!fs.Exchange(names.newIndex, names.index)) {
    if (CannotSwapHere()) {
      held.Release();  // an opener must not wait on a rename it cannot be saved from
      return RenameOver(fs, io, names, lock);
    }
    io.Noted(false, "swap", names.index);
    return SwapOutcome::NotBegun;
  }
  if (!io.Noted(fs.Exchange(names.newText, names.text), "swap", names.text)) {
    const bool undone = io.Noted(fs.Exchange(names.newIndex, names.index), "swap back", names.index);
    return undone ? SwapOutcome::NotBegun : SwapOutcome::Halfway;
  }
  if (lock.Broken()) return SwapBack(fs, io, names);
  if (!SyncSwap(fs, io, names.directory, names.index, names.text)) return SwapOutcome::Halfway;
  return lock.Broken() ? SwapBack(fs, io, names) : SwapOutcome::Swapped;
}

}  // namespace

SwapOutcome SwapBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock) {
  const Names names{files.tempIndexPath, files.tempTextPath, lock.IndexTarget(), lock.TextTarget(),
                    files.directory};
  const SwapOutcome outcome = Swap(fs, files.io, names, lock);
  if (outcome == SwapOutcome::OpenedElsewhere) lock.NoteOpener();
  return outcome;
}

}  // namespace vendol
