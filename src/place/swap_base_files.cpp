#include "place/swap_base_files.h"

#include <string>

#include "platform/files/file_lease.h"
#include "platform/files/io_status.h"
#include "place/rename_base_files.h"
#include "place/replace_record.h"

namespace vendol {
namespace {

using Names = SwapNames;

enum class Leasing { Leased, OpenElsewhere, Failed };

// Leases on the two new files for the time of the swap. Their end, with their
// descriptors, lets an opener that waited go on with whichever file the base name
// then leads to.
class NewFileLeases final {
 public:
  explicit NewFileLeases(FileSystem& fs) : fs_(fs) {}
  ~NewFileLeases() {
    for (int i = 0; i < 2; ++i) {
      (void)leases_[i].Release();  // before its descriptor, whose number may be given again
      if (fds_[i] >= 0) (void)fs_.Close(fds_[i]);  // opened only to be leased: nothing to lose
    }
  }
  NewFileLeases(const NewFileLeases&) = delete;
  NewFileLeases& operator=(const NewFileLeases&) = delete;

  // Where leases cannot be had at all, the old files are not leased either, and the
  // base goes without (base_lock.h).
  Leasing Take(IoStatus& io, const Names& names) {
    const Leasing index = LeaseFile(io, names.newIndex, 0);
    return index == Leasing::Leased ? LeaseFile(io, names.newText, 1) : index;
  }
  int IndexFd() const { return fds_[0]; }
  // The file whose new file could not be opened (Take gave Failed).
  ReplacedFile FailedFile() const { return failed_ == 0 ? ReplacedFile::Index : ReplacedFile::Text; }

 private:
  Leasing LeaseFile(IoStatus& io, const std::string& path, int i) {
    if (!io.Passed(fs_.Open(path, OpenKind::ReadWrite, &fds_[i]), "open", path)) {
      failed_ = i;
      return Leasing::Failed;
    }
    const IoResult leased = fs_.TakeLease(fds_[i], &leases_[i]);
    if (leased.refusal() == Refusal::OpenElsewhere) return Leasing::OpenElsewhere;
    return Leasing::Leased;  // held, or not to be had here: the swap goes on without it
  }

  FileSystem& fs_;
  int fds_[2] = {-1, -1};
  Lease leases_[2];
  int failed_ = -1;
};

// Leased, an open of an old file shows as a break. Without leases nothing made an
// opener wait, and a node that opened an old file after the last look before the
// swap waits only for the base lock before it writes there; seen holding it now,
// with both swaps made, it has the swaps undone, so that what it writes lands in
// the file under the base name.
bool OpenedDuringSwap(BaseLock& lock) { return lock.Leased() ? lock.Broken() : lock.SeenOpenElsewhere(); }

SwapOutcome Failing(SwapFailure& failure, SwapOutcome outcome, ReplacedFile file, BaseLeft left) {
  failure = SwapFailure{file, left};
  return outcome;
}

// The swaps made durable: both base names lead to the new files for good.
SwapOutcome Synced(FileSystem& fs, IoStatus& io, const Names& names, SwapFailure& failure, SwapOutcome synced,
                   BaseLeft unsynced) {
  if (SyncSwap(fs, io, names.directory, names.index, names.text)) return synced;
  return Failing(failure, SwapOutcome::Halfway, ReplacedFile::Other, unsynced);
}

// The swaps made so far undone, the last first, and made durable before any opener
// goes on.
SwapOutcome SwapBack(FileSystem& fs, IoStatus& io, const Names& names, bool textSwapped, SwapFailure& failure) {
  if (textSwapped && !io.Passed(fs.Exchange(names.newText, names.text), "swap back", names.text)) {
    return Failing(failure, SwapOutcome::Halfway, ReplacedFile::Text, BaseLeft::Packed);
  }
  if (!io.Passed(fs.Exchange(names.newIndex, names.index), "swap back", names.index)) {
    return Failing(failure, SwapOutcome::Halfway, ReplacedFile::Index, BaseLeft::HalfReplaced);
  }
  return Synced(fs, io, names, failure, SwapOutcome::OpenedElsewhere, BaseLeft::RecordLeft);
}

SwapOutcome Swap(FileSystem& fs, IoStatus& io, const Names& names, BaseLock& lock, SwapFailure& failure) {
  const LeaseBreakHold held;
  // Ends before the breaks are let go: an opener waiting on a new file goes on
  // with it first.
  NewFileLeases fresh(fs);
  switch (fresh.Take(io, names)) {
    case Leasing::Leased:
      break;
    case Leasing::OpenElsewhere:
      return SwapOutcome::OpenedElsewhere;
    case Leasing::Failed:
      return Failing(failure, SwapOutcome::NotBegun, fresh.FailedFile(), BaseLeft::AsItWas);
  }
  if (lock.Broken()) return SwapOutcome::OpenedElsewhere;
  if (const IoResult swapped = fs.Exchange(names.newIndex, names.index); !swapped) {
    if (swapped.refusal() == Refusal::NotHere) return RenameBaseFiles(fs, io, names, lock, fresh.IndexFd(), failure);
    (void)io.Passed(swapped, "swap", names.index);
    return Failing(failure, SwapOutcome::NotBegun, ReplacedFile::Index, BaseLeft::AsItWas);
  }
  if (lock.Broken()) return SwapBack(fs, io, names, false, failure);
  if (!io.Passed(fs.Exchange(names.newText, names.text), "swap", names.text)) {
    const bool undone = io.Passed(fs.Exchange(names.newIndex, names.index), "swap back", names.index);
    return undone ? Failing(failure, SwapOutcome::NotBegun, ReplacedFile::Text, BaseLeft::AsItWas)
                  : Failing(failure, SwapOutcome::Halfway, ReplacedFile::Text, BaseLeft::HalfReplaced);
  }
  if (lock.Broken()) return SwapBack(fs, io, names, true, failure);
  const SwapOutcome synced = Synced(fs, io, names, failure, SwapOutcome::Swapped, BaseLeft::Packed);
  if (synced != SwapOutcome::Swapped) return synced;
  return OpenedDuringSwap(lock) ? SwapBack(fs, io, names, true, failure) : SwapOutcome::Swapped;
}

}  // namespace

SwapOutcome SwapBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, SwapFailure& failure) {
  const Names names{files.tempIndexPath, files.tempTextPath, lock.IndexTarget(), lock.TextTarget(),
                    files.directory};
  return Swap(fs, files.io, names, lock, failure);
}

}  // namespace vendol
