#pragma once
// What a program wrote to an old base file that it reached only after the file
// lost its base name, carried into the new file: where names cannot be swapped, as
// below, and after a swap (swap_base_files.h), where the old files lose their
// temporary names too before the run's last look at their leases.
//
// Such a program's open reached the old file's lease after the run's last look
// before the file's rename: while the rename was made (on exFAT through FUSE a
// request to the file system's process, up to a millisecond), or, with the name
// looked up before it, after it. The open still succeeds (the file system keeps
// an open file that was renamed over under a hidden name). It waits on the lease,
// whose breaks are held, so once both renames are durable it is let go with the
// new files still leased, and the run waits a short while for it to close the old
// file:
// - what it appended to the old .BRD goes after the end of the new one, and the
//   index records it wrote that point into it (in the new .MIX, or with the rest of
//   what it appended to the old .MIX) are moved with it, their headers too;
// - what it appended to the old .MIX goes after the end of the new one.
// The new file of the old one it holds stays leased meanwhile, so no other program
// appends there first; the other new file is let go, as the program goes on to it.
// Only appends are carried: a change to an existing record of the old .MIX (a
// message marked deleted) is lost, and told; one to an existing message's text in
// the old .BRD is lost unseen (nodes append texts; they do not rewrite them).
#include <string>

#include "place/base_lock.h"
#include "place/new_file_leases.h"
#include "place/swap_base_files.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// True when nothing was lost: no old file was reached, or what was written there
// was carried. False when a program still had an old file open after the wait,
// changed a record of the old .MIX, kept reaching old files through several
// carries, or a step of the carry failed (its cause is kept): what was written
// there (after the carry) is lost.
// answer: First has the run wait for an answer of the file system (a directory
// sync) before each look at the leases, for a FUSE file system that serves
// requests in turn; None looks at once, as the kernel takes an open's lease check
// with its path lookup.
enum class Answer { First, None };
bool CarryLateWrites(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, NewFileLeases& fresh,
                     Answer answer = Answer::First);

// What the sysop is told where CarryLateWrites gave false: `reached`, how the
// program came to the old file; `other`, the causes besides a wait that ran out;
// `step`, the step after which what it wrote is lost.
std::string NotCarriedNote(const SwapNames& names, const char* reached, const char* other, const char* step);

}  // namespace vendol
