#pragma once
// Lets go of file pages from memory, and closes the descriptors of removed files,
// on a thread of its own. A file read once, from
// start to end, is let go of behind its reader while the reading goes on; left to
// the end, freeing the pages of a large file that is being removed holds up the
// close that frees it for a good part of a pack's time.
//
// The pages are only a copy of what is on disk: letting them go changes nothing a
// reader sees, and a range that is read again is read from disk. Every range is
// dropped through the descriptor it was asked for, so a descriptor must be
// forgotten (Forget) before it is closed, lest a later file given its number have
// its pages let go of.
//
// The last close of a file that was removed frees its blocks, which on a disk that
// discards freed blocks at once (ext4 mounted with `discard`) waits for the disk:
// for the old message file of a pack, a good part of the pack's time. Such a
// close is left to the thread (CloseInBackground); its descriptor's number stays taken
// until then, so nothing else can be reached through it.
#include <cstdint>

namespace vendol {

// Asks for the pages of [offset, offset + length) of fd to go, without waiting.
void DropCacheLater(int fd, int64_t offset, int64_t length);
// Drops what is still asked for fd and waits while a range of it is being let go
// of; fd may be closed when it returns.
void ForgetCacheDrops(int fd);
// Closes fd, a descriptor only read through, without waiting: whatever was asked
// for it before is forgotten, and it must not be used again.
void CloseInBackground(int fd);
// Waits while a close asked for with CloseInBackground is not done: the blocks of the
// files closed are free when it returns. False when none was pending.
bool AwaitBackgroundCloses();

}  // namespace vendol
