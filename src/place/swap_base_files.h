#pragma once
// The step of a replace that puts a base's new files under its names, made safe for
// nodes that hold base files open.
//
// A DOS node in an emulator reaches a base file through an ordinary descriptor, and
// must never go on with a file that no longer has a base name: what it wrote there
// would be lost. So each new file takes the base name by a swap of the two names
// (the old file keeps the temporary name), and every file the two base names can
// lead to during the swap carries a lease whose breaks are held back: the old files
// the base lock's, the new files leases of their own, taken before the first swap.
// An open of either base name therefore waits until the swap is finished or undone
// and made durable:
// - before the first swap, a lease of an old file already asked for leaves the base
//   as it is;
// - an open of an old file asked for between or after the swaps (its path was
//   resolved before the swap) has every swap made so far undone, and made durable,
//   before the lease is given up: the opener goes on with a file under its base
//   name, and the pack is not put in place;
// - an open that reaches a new file under a base name waits there, and goes on with
//   it once the swap is durable;
// - the swaps are made durable with every lease still held, and the old files'
//   leases checked once more, so an open of an old file that resolved its path
//   before the swap but reached the lease only while the directories were synced
//   is caught as well;
// - then the old files are given no permissions at all and lose their temporary
//   names, every lease still held, and their leases are looked at last. An open
//   that reached an old file by then (a file server that looks a name up and opens
//   what it found only later, through the descriptor of its lookup: smbd does,
//   about a millisecond later) cannot be given a name any more; it is let go, the
//   new file of its old one still leased, the run waits up to a second for it to
//   close the file, and what it appended is carried into the new files
//   (carry_late_writes.h), as where names are renamed. One that comes later still
//   is refused by the file's permissions (a file server's client is told that
//   access is denied; opened again by name, the base leads to the new files),
//   rather than going on with a file that has no name.
// What is left, and what a node must do to fall into it:
// - an open that looked a base name up before the swap and reaches the old file
//   after the run's last look with root's rights (a file server serving its share
//   as root), which no permission stops, or where the run could not take the old
//   files' permissions away (it is not their owner, and holds no leases either):
//   the kernel takes an open's lease check microseconds after it resolves the
//   path, so only a program that opens what an earlier lookup found falls here,
//   and it must take longer between the two than the swap, its sync and the
//   removal take. What it writes goes to a file without a name and is lost unseen.
//   Such a lookup leaves no lease request and no lock; only a search of every
//   process's descriptors would show it (3 to 5 ms a search on a machine with some
//   700 descriptors open in 230 processes), for each base replaced, and the run
//   does not make one;
// - an opener seen at the last look that keeps the old file open past the run's
//   wait, or changes a message there rather than appending one: what is not
//   carried is lost, and told on standard error with what the sysop is to do;
// - an open that reaches a new file during a swap that another opener then has
//   undone: two nodes opening the base within the same moments of the swap, one of
//   them with its path resolved before it.
//
// Without leases nothing makes an opener wait but the base lock's locks, which a
// node that locks before it writes waits on with the file open. So once both swaps
// are durable the processes that can be seen are searched once more for one that
// has an old file open: it opened after the last look before the swap, and would
// write to a file without a base name as soon as the locks are let go, so the swaps
// are undone.
//
// Where a file system cannot swap names, the new files are renamed over the old
// ones under the same leases, their breaks held back (rename_base_files.h), and
// what an opener that reached an old file only after its rename appended there is
// carried into the new one likewise.
#include <optional>
#include <string>

#include "pack/base_files.h"
#include "pack/pack_result.h"
#include "place/base_lock.h"
#include "platform/files/file_system.h"

namespace vendol {

// The names a swap acts on: the temporary files, the files the base names lead to,
// and the directory of the temporary files.
struct SwapNames {
  std::string newIndex, newText, index, text, directory;
};

// The swap made durable gives Replaced, a failure what the pack ends with
// (place/replace_result.h). Nothing: another program opened the base, and nothing is
// changed, or all was swapped back, durably; the swap may be tried again (the caller
// names the opener). Another program that opened the base between two renames, the
// first undone, durably, with copies, leaves the base names on files other than the
// ones the base lock holds: the base is changed (BaseChanged), and not tried again.
std::optional<PackResult> SwapBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock);

}  // namespace vendol
