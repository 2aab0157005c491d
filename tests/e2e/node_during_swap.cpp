#include "e2e/node_during_swap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "e2e/program_in_child.h"
#include "e2e/run_binary.h"
#include "fixture/node_post.h"
#include "platform/files/file_lease.h"
#include "run/program.h"

namespace vendol::e2e {
namespace {

// open(2) of `path`, read and write, with the microseconds spent in it added to
// the longest in *micros.
int TimedOpen(const std::string& path, int64_t* micros) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_RDWR);
  const auto spent = std::chrono::steady_clock::now() - start;
  *micros = std::max<int64_t>(*micros, std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
  return fd;
}

// Writes `bytes` at `at`, under a write lock of that range first when `locked`
// (waiting for it, as a node that locks what it appends does).
bool WriteLocked(int fd, const std::string& bytes, off_t at, bool locked) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = static_cast<off_t>(bytes.size());
  if (locked && ::fcntl(fd, F_OFD_SETLKW, &range) != 0) return false;
  return ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

int RunWithNodeDuringSwap(const std::string& directory, const SwapOpen& open, const std::string& base,
                          const std::string& text, SwapNodeReport* report, std::string* notes) {
  *report = SwapNodeReport{};
  int fds[2], told[2];
  if (::pipe(fds) != 0) return -1;
  if (::pipe(told) != 0) return -1;
  ForwardingFileSystem real;
  std::string written;  // the child's notes, as it captured them
  const int code = RunProgramInChild(directory, real, &written, [&](Platform& platform) {
    const std::string resolved = base + (open.indexResolved ? ".MIX" : ".BRD");
    NodeDuringSwap swap(open, base, ::open(resolved.c_str(), O_PATH | O_CLOEXEC), fds[1], text);
    Platform through{swap, platform.clock, platform.memory, platform.keyboard, platform.console};
    const int exit = ExitStatus(RunProgram(through, {"0"}));
    const int node = swap.WaitForNode();
    (void)!::write(told[1], written.data(), written.size());
    _exit(node == 0 ? exit : 100 + (node > 0 && node < 100 ? node : 50));
  });
  ::close(fds[1]);
  ::close(told[1]);
  ::fcntl(told[0], F_SETFL, O_NONBLOCK);
  char block[4096];
  for (ssize_t n; (n = ::read(told[0], block, sizeof block)) > 0;) {
    if (notes != nullptr) notes->append(block, static_cast<size_t>(n));
  }
  ::close(told[0]);
  // The node wrote before the run could end; a node still going (the run was killed
  // at its deadline) must not hold the read.
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  SwapNodeReport posted;
  if (::read(fds[0], &posted, sizeof posted) == static_cast<ssize_t>(sizeof posted)) *report = posted;
  ::close(fds[0]);
  return code;
}

IoResult NodeDuringSwap::TakeLease(int fd, Lease* lease) {
  IoResult taken = inner().TakeLease(fd, lease);
  if (taken) leased_.push_back(fd);
  return taken;
}

IoResult NodeDuringSwap::Exchange(const std::string& a, const std::string& b) {
  if (open_.renames) return IoResult::System("swap", b, EINVAL, Refusal::NotHere);
  IoResult swapped = inner().Exchange(a, b);
  if (swapped && !open_.atRemoval) StartNodeAfter(b);
  return swapped;
}

IoResult NodeDuringSwap::Rename(const std::string& from, const std::string& to) {
  IoResult renamed = inner().Rename(from, to);
  if (renamed && open_.renames && !open_.atRemoval) StartNodeAfter(to);
  return renamed;
}

IoResult NodeDuringSwap::Remove(const std::string& path) {
  if (open_.atRemoval) StartNodeAfter(path);
  return inner().Remove(path);
}

void NodeDuringSwap::StartNodeAfter(const std::string& to) {
  if (node_ >= 0 || !to.ends_with(open_.after)) return;
  StartNode();
  WaitForLeaseRequest();
}

int NodeDuringSwap::WaitForNode() {
  return node_ > 0 ? WaitForChild(node_, std::chrono::seconds(60)) : -1;
}

void NodeDuringSwap::StartNode() {
  node_ = ::fork();
  if (node_ != 0) return;
  const std::string resolved = "/proc/self/fd/" + std::to_string(pathFd_);
  const bool textFirst = open_.textFirst && !open_.indexResolved;
  const std::string index = open_.indexResolved ? resolved : base_ + ".MIX";
  const std::string text = textFirst ? resolved : base_ + ".BRD";
  SwapNodeReport report;
  report.openMicros = 0;
  // Each open waits while a lease of the file it reaches is held.
  const int first = TimedOpen(textFirst ? text : index, &report.openMicros);
  const int second = TimedOpen(textFirst ? index : text, &report.openMicros);
  if (first < 0 || second < 0) _exit(2);
  const int mix = textFirst ? second : first, brd = textFirst ? first : second;
  fixture::NodePost post{text_, ::lseek(brd, 0, SEEK_END)};
  report.position = post.position;
  const std::string message = post.Message(), record = post.Record();
  const std::string deleted(1, '\x01');  // the status of the first record
  const bool written = WriteLocked(brd, message, post.position, open_.locks) &&
                       WriteLocked(mix, record, ::lseek(mix, 0, SEEK_END), open_.locks) &&
                       (!open_.marksFirst || WriteLocked(mix, deleted, 24, open_.locks));
  const bool reported = ::write(report_, &report, sizeof report) == sizeof report;
  ::usleep(static_cast<useconds_t>(open_.holdMs) * 1000);  // the files stay open while the base is held again
  _exit(written && reported ? 0 : 3);
}

void NodeDuringSwap::WaitForLeaseRequest() {
  for (int i = 0; i < 5000; ++i) {
    // The run keeps the leases it took; the host's table tells which were asked for.
    for (int fd : leased_) {
      if (TheHostLeases().LeaseBroken(fd)) return;
    }
    ::usleep(1000);
  }
}

}  // namespace vendol::e2e
