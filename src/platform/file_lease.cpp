#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "platform/file_lease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace vendol {
namespace {

// The leases held now: a descriptor (-1: a free slot) and whether it was asked for.
volatile sig_atomic_t g_leaseFd[kMaxLeases] = {-1, -1, -1, -1};
volatile sig_atomic_t g_leaseAsked[kMaxLeases] = {0, 0, 0, 0};
volatile sig_atomic_t g_holdBreaks = 0;
int g_leaseSignal = 0;  // set once, before the first lease

// Gives a lease and the file lock of its descriptor up, so that the opener can
// also read and write the bytes it finds locked by us.
void GiveUp(int fd) {
  (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  (void)::fcntl(fd, F_OFD_SETLK, &unlock);
}

void OnLeaseBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  for (int i = 0; i < kMaxLeases; ++i) {
    const int fd = g_leaseFd[i];
    if (fd < 0 || fd != info->si_fd) continue;
    g_leaseAsked[i] = 1;
    if (!g_holdBreaks) GiveUp(fd);
  }
  errno = saved;
}

bool InstallHandler() {
  if (g_leaseSignal != 0) return true;
  struct sigaction action {};
  action.sa_sigaction = OnLeaseBreak;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  const int signal = SIGRTMIN + 2;
  if (::sigaction(signal, &action, nullptr) != 0) return false;
  g_leaseSignal = signal;
  return true;
}

int SlotOf(int fd) {
  for (int i = 0; i < kMaxLeases; ++i) {
    if (g_leaseFd[i] == fd) return i;
  }
  return -1;
}

// The signal is blocked while the table changes, so the handler never sees a slot
// half made.
class BlockLeaseSignal {
 public:
  BlockLeaseSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, g_leaseSignal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockLeaseSignal() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockLeaseSignal(const BlockLeaseSignal&) = delete;
  BlockLeaseSignal& operator=(const BlockLeaseSignal&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

bool TakeWriteLease(int fd) {
  if (!InstallHandler()) return false;
  BlockLeaseSignal block;
  const int slot = SlotOf(-1);
  if (slot < 0) {
    errno = ENOLCK;
    return false;
  }
  // The kernel signals the process that takes the lease; the signal's own number
  // also tells the handler which descriptor is meant.
  if (::fcntl(fd, F_SETSIG, g_leaseSignal) != 0) return false;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return false;
  g_leaseAsked[slot] = 0;
  g_leaseFd[slot] = fd;
  return true;
}

bool ReleaseWriteLease(int fd) {
  if (g_leaseSignal == 0 || fd < 0 || SlotOf(fd) < 0) return true;
  BlockLeaseSignal block;
  const int slot = SlotOf(fd);
  g_leaseFd[slot] = -1;
  g_leaseAsked[slot] = 0;
  return ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0 || errno == EAGAIN;
}

bool WriteLeaseBroken(int fd) {
  const int slot = fd < 0 ? -1 : SlotOf(fd);
  return slot >= 0 && g_leaseAsked[slot] != 0;
}

void HoldWriteLeaseBreaks(bool hold) {
  if (g_leaseSignal == 0) {
    g_holdBreaks = hold ? 1 : 0;
    return;
  }
  BlockLeaseSignal block;
  g_holdBreaks = hold ? 1 : 0;
  if (hold) return;
  for (int i = 0; i < kMaxLeases; ++i) {
    if (g_leaseFd[i] >= 0 && g_leaseAsked[i] != 0) GiveUp(g_leaseFd[i]);
  }
}

}  // namespace vendol
