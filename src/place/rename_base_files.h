#pragma once
// The step of a replace where the file system cannot swap two names (FUSE file
// systems such as exFAT, network mounts): each new file is renamed over its base
// file, index first, and the old file loses its name for good.
//
// The leases are those of the swap (swap_base_files.h): the old files the base
// lock's, the new files their own, every break held back until the renames are
// durable or undone. So:
// - an open of a base name that reaches a new file (the .MIX between the renames,
//   either after them) waits, and goes on once both renames are durable: a node
//   that opens the .MIX and then the .BRD never meets the old .BRD;
// - an open of the old .BRD asked for between the renames (a node that opens the
//   .BRD first) waits on the old file's lease, and the first rename is undone: the
//   old index, read through the base lock's descriptor, goes back under its base
//   name as a copy, the new index back under its temporary name likewise, both
//   durably, before the opener goes on with the old .BRD. The base is left as it
//   was, in use, and packed by a later run;
// - the renames are made durable with every lease still held;
// - an open of the old .BRD that reaches its lease after the look that follows
//   the first rename, while the second is made (on exFAT through FUSE a rename is
//   a request to the file system's process, up to a millisecond; nodes posting
//   every 20 ms had 1 post in about 3,600 go so), or one that looked the name up
//   before the second rename and reaches the lease after it, goes on with the old
//   .BRD once it has no base name (the file system keeps an open file that was
//   renamed over under a hidden name, so the open succeeds). Once the renames are
//   durable it is let go, the new file of its old one still leased, and what it
//   appends there is carried into the new file (carry_late_writes.h).
// What is left, and what a node must do to fall into it:
// - an open that looked a base name up before its rename and reaches the lease
//   only after the run's last look: after the renames and their sync, and after
//   one more answer of the file system, which serves requests in turn (any sent
//   before the run's is answered first); it must be kept off the processor for all
//   that. Or one that keeps the old file open past the run's wait for it (a
//   second), or writes anything but appends: where that is seen before the leases
//   are let go, it is told on standard error, as what it writes is lost;
// - two nodes within the same moments, one reaching the new index, the other the
//   old .BRD: the first goes on with a new index that the undo took the name from.
//
// Without leases nothing makes an opener wait but the base lock's locks: the
// processes that can be seen are searched between the renames (the first is
// undone for one that has an old file open), and once more after them (one seen
// then is told), but an open between that search and the second rename reaches
// the old .BRD, and what it writes is lost unseen. Nothing closes that window
// where a file system offers neither a swap of two names nor leases, and the run
// says so once on standard error.
#include <optional>

#include "pack/pack_result.h"
#include "place/base_lock.h"
#include "place/new_file_leases.h"
#include "place/swap_base_files.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// fresh: the new files, open (and leased where leases are had).
// The results are the swap's (swap_base_files.h); an opener between the renames that
// had the first put back, durably, sets putBack and gives nothing.
std::optional<PackResult> RenameBaseFiles(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock,
                                          NewFileLeases& fresh, bool& putBack);

}  // namespace vendol
