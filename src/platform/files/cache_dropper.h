#pragma once
// Lets go of file pages from memory on a thread of its own. A file read once, from
// start to end, is let go of behind its reader while the reading goes on; left to
// the end, freeing the pages of a large file that is being removed holds up the
// close that frees it for a good part of a pack's time.
//
// The pages are only a copy of what is on disk: letting them go changes nothing a
// reader sees, and a range that is read again is read from disk. Every range is
// dropped through the descriptor it was asked for, so a descriptor must be
// forgotten (Forget) before it is closed, lest a later file given its number have
// its pages let go of.
#include <cstdint>

namespace vendol {

// Asks for the pages of [offset, offset + length) of fd to go, without waiting.
void DropCacheLater(int fd, int64_t offset, int64_t length);
// Drops what is still asked for fd and waits while a range of it is being let go
// of; fd may be closed when it returns.
void ForgetCacheDrops(int fd);

}  // namespace vendol
