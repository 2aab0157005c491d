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
// - the renames are made durable with every lease still held.
// What is left, and what a node must do to fall into it:
// - an open that resolved a base name before its rename and reaches the old
//   file's lease only after it: it goes on with a file that has no name, and what
//   it writes there is lost, as the old file cannot be given its name back. The
//   kernel takes its lease check microseconds after it resolves the path, but
//   a FUSE file system may answer the lookup of the name only as the rename is
//   made (exFAT: 1 post lost in 3,630, over 100 packs, nodes posting every
//   20 ms). Such an opener, seen once the renames are durable, is told on
//   standard error, with the file it went on with;
// - two nodes within the same moments, one reaching the new index, the other the
//   old .BRD: the first goes on with a new index that the undo took the name from.
//
// Without leases nothing makes an opener wait but the base lock's locks: the
// processes that can be seen are searched between the renames (the first is
// undone for one that has an old file open), but an open between that search and
// the second rename reaches the old .BRD and is not caught.
#include <optional>

#include "pack/pack_result.h"
#include "place/base_lock.h"
#include "place/swap_base_files.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// newIndexFd and newTextFd: the new files, open (and leased where leases are had).
// The results are the swap's (swap_base_files.h); an opener between the renames that
// had the first put back, durably, sets putBack and gives nothing.
std::optional<PackResult> RenameBaseFiles(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock,
                                          int newIndexFd, bool& putBack);

}  // namespace vendol
