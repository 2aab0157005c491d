#pragma once
// Write leases on the host, and the signal through which the kernel asks for them.
//
// A lease holder learns that another process opens its file from a signal. The
// handler notes which lease was asked for and, unless breaks are held, gives the
// lease and the descriptor's file lock up at once, so that the opener goes on
// within the signal's delivery time instead of the kernel's lease-break time (tens
// of seconds). The handler touches only the small table of leases below and makes
// only fcntl calls, which are async-signal-safe.
namespace vendol {

// Takes a write lease on fd, installing the handler first if need be. False, with
// errno set, when the lease is refused. At most kMaxLeases are held at once (the
// size of the handlers' lease table, process/handler_state.h).
bool TakeWriteLease(int fd);
// Gives fd's lease up and forgets it.
bool ReleaseWriteLease(int fd);
// True once the lease of fd was asked for (also after it was given up by the handler).
bool WriteLeaseBroken(int fd);
// While held, the handler only notes a request and the lease stays until released.
// Ending the hold gives up every lease that was asked for in the meantime.
void HoldWriteLeaseBreaks(bool hold);

}  // namespace vendol
