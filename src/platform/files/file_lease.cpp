#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "platform/files/file_lease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

#include "platform/process/handler_state.h"

namespace vendol {
namespace {

// The leases held now, which the handler reads and marks.
LeaseState& Leases() { return Handlers().leases; }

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
  LeaseState& leases = Leases();
  for (int i = 0; i < kMaxLeases; ++i) {
    const int fd = leases.fd[i];
    if (fd < 0 || fd != info->si_fd) continue;
    leases.asked[i] = 1;
    if (!leases.holdBreaks) GiveUp(fd);
  }
  errno = saved;
}

bool InstallHandler() {
  if (Leases().signal != 0) return true;
  struct sigaction action {};
  action.sa_sigaction = OnLeaseBreak;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  const int signal = SIGRTMIN + 2;
  if (::sigaction(signal, &action, nullptr) != 0) return false;
  Leases().signal = signal;
  return true;
}

int SlotOf(int fd) {
  for (int i = 0; i < kMaxLeases; ++i) {
    if (Leases().fd[i] == fd) return i;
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
    sigaddset(&set, Leases().signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockLeaseSignal() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockLeaseSignal(const BlockLeaseSignal&) = delete;
  BlockLeaseSignal& operator=(const BlockLeaseSignal&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    (void)Release();
    keeper_ = other.keeper_;
    fd_ = other.fd_;
    other.keeper_ = nullptr;
  }
  return *this;
}

IoResult Lease::Release() {
  if (keeper_ == nullptr) return {};
  LeaseKeeper* keeper = keeper_;
  keeper_ = nullptr;
  return keeper->EndLease(fd_);
}

IoResult HostLeases::Take(int fd, Lease* lease) {
  // Whatever *lease held ends first: ended after this one is made, it would end
  // this one when both are of the same descriptor.
  (void)lease->Release();
  if (!InstallHandler()) return IoResult::System("lease", "", errno, Refusal::NotHere);
  BlockLeaseSignal block;
  const int slot = SlotOf(-1);
  if (slot < 0) return IoResult::System("lease", "", ENOLCK, Refusal::NotHere);
  // The kernel signals the process that takes the lease; the signal's own number
  // also tells the handler which descriptor is meant.
  if (::fcntl(fd, F_SETSIG, Leases().signal) != 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    const int error = errno;
    return IoResult::System("lease", "", error,
                            error == EAGAIN || error == EBUSY ? Refusal::OpenElsewhere : Refusal::NotHere);
  }
  LeaseState& leases = Leases();
  leases.asked[slot] = 0;
  leases.fd[slot] = fd;
  *lease = Lease(*this, fd);
  return {};
}

IoResult HostLeases::EndLease(int fd) {
  if (Leases().signal == 0 || fd < 0 || SlotOf(fd) < 0) return {};
  BlockLeaseSignal block;
  const int slot = SlotOf(fd);
  LeaseState& leases = Leases();
  leases.fd[slot] = -1;
  leases.asked[slot] = 0;
  // EAGAIN: the handler gave the lease up already.
  if (::fcntl(fd, F_SETLEASE, F_UNLCK) == 0 || errno == EAGAIN) return {};
  return IoResult::System("end lease", "", errno);
}

bool HostLeases::LeaseBroken(int fd) {
  const int slot = fd < 0 ? -1 : SlotOf(fd);
  return slot >= 0 && Leases().asked[slot] != 0;
}

HostLeases& TheHostLeases() {
  static HostLeases leases;
  return leases;
}

namespace {

void HoldBreaks(bool hold) {
  LeaseState& leases = Leases();
  if (leases.signal == 0) {
    leases.holdBreaks = hold ? 1 : 0;
    return;
  }
  BlockLeaseSignal block;
  leases.holdBreaks = hold ? 1 : 0;
  if (hold) return;
  for (int i = 0; i < kMaxLeases; ++i) {
    if (leases.fd[i] >= 0 && leases.asked[i] != 0) GiveUp(leases.fd[i]);
  }
}

}  // namespace

LeaseBreakHold::LeaseBreakHold() { HoldBreaks(true); }
LeaseBreakHold::~LeaseBreakHold() { HoldBreaks(false); }

}  // namespace vendol
