#pragma once
// Write leases, and on the host the signal through which the kernel asks for them.
//
// A lease holder learns that another process opens its file from a signal. The
// handler notes which lease was asked for and, unless breaks are held, gives the
// lease and the descriptor's file lock up at once, so that the opener goes on
// within the signal's delivery time instead of the kernel's lease-break time (tens
// of seconds). The handler touches only the small table of leases below and makes
// only fcntl calls, which are async-signal-safe.
#include "platform/files/io_result.h"

namespace vendol {

// Whoever grants leases: answers for the leases it granted, by descriptor.
class LeaseKeeper {
 public:
  virtual ~LeaseKeeper() = default;
  // True once another open of the file has asked for fd's lease since it was taken.
  virtual bool LeaseBroken(int fd) = 0;
  // Ends fd's lease if it still has one, and forgets a break.
  virtual IoResult EndLease(int fd) = 0;
};

// A write lease on one open descriptor (FileSystem::TakeLease). It ends when it is
// released or destroyed, and with the descriptor: release it before the descriptor
// is closed, as a later descriptor may be given the same number.
class Lease final {
 public:
  Lease() = default;
  Lease(LeaseKeeper& keeper, int fd) : keeper_(&keeper), fd_(fd) {}
  ~Lease() { (void)Release(); }
  Lease(Lease&& other) noexcept : keeper_(other.keeper_), fd_(other.fd_) { other.keeper_ = nullptr; }
  Lease& operator=(Lease&& other) noexcept;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  bool Held() const { return keeper_ != nullptr; }
  // True once another open of the file asked for the lease. Such an opener waits
  // until the lease ends: at once, by default (the lease and the descriptor's file
  // lock are given up as the request arrives), or, while breaks are held
  // (LeaseBreakHold), only when it is released, so that the holder can first put
  // things right. Answered without a system call.
  bool Broken() const { return keeper_ != nullptr && keeper_->LeaseBroken(fd_); }
  IoResult Release();

 private:
  LeaseKeeper* keeper_ = nullptr;
  int fd_ = -1;
};

// While one lives, a request for a lease of this process is only noted and the
// lease stays until released. Its end gives up every lease asked for meanwhile.
class LeaseBreakHold final {
 public:
  LeaseBreakHold();
  ~LeaseBreakHold();
  LeaseBreakHold(const LeaseBreakHold&) = delete;
  LeaseBreakHold& operator=(const LeaseBreakHold&) = delete;
};

// The host's leases. Taking one installs the handler first if need be. At most
// kMaxLeases are held at once (the size of the handlers' lease table,
// process/handler_state.h).
class HostLeases final : public LeaseKeeper {
 public:
  IoResult Take(int fd, Lease* lease);
  bool LeaseBroken(int fd) override;
  IoResult EndLease(int fd) override;
};

HostLeases& TheHostLeases();

}  // namespace vendol
