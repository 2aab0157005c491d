/*
 * Forks and execs a helper program with its standard output on a pipe, then reads that pipe line
 * by line against deadlines. Start must succeed first; WaitReady and Finish then draw on the same
 * buffer, so a line that arrived early is kept for the next reader. Finish closes the pipe and
 * reaps the child, which leaves the destructor nothing to do.
 */
#include "e2e/node_process.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/tool_binary.h"

namespace vendol::e2e {

using std::chrono::steady_clock;

bool NodeProcess::Start(const std::string& pattern, const std::string& msgs, const std::string& base,
                        int64_t waitMicros, const std::string& text) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const std::string program = ToolPath("vendol_node"), wait = std::to_string(waitMicros);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<const char*> argv = {program.c_str(), pattern.c_str(), msgs.c_str(), base.c_str(),
                                     wait.c_str(),    text.c_str(),    nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv fails; Finish sees the nonzero code and reports nothing posted.
    _exit(127);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return false;
  }
  pid_ = child;
  out_ = fds[0];
  started_ = steady_clock::now();
  waitMicros_ = waitMicros;
  return true;
}

std::string NodeProcess::ReadLine(steady_clock::time_point deadline) {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (out_ < 0) return "";
    // A passed deadline becomes a timeout of 0, which still picks up output already there; a
    // negative one would make poll wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    pollfd from = {out_, POLLIN, 0};
    char buffer[512];
    const ssize_t got =
        ::poll(&from, 1, static_cast<int>(std::max<int64_t>(left, 0))) > 0 ? ::read(out_, buffer, sizeof buffer) : -1;
    if (got <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

bool NodeProcess::WaitReady() { return ReadLine(steady_clock::now() + std::chrono::seconds(30)) == "ready"; }

NodeResult NodeProcess::Finish(std::chrono::seconds limit) {
  NodeResult result;
  // With a wait of 2 s and a limit of 60 s, a call 0.5 s after the start gives 62 s from the
  // start, a call at 5 s gives 65 s.
  const auto deadline = std::max(started_ + std::chrono::microseconds(waitMicros_), steady_clock::now()) + limit;
  result.line = ReadLine(deadline);
  long long position = -1, openBrd = -1, openMix = -1;
  int retries = 0;
  result.posted = std::sscanf(result.line.c_str(), "posted position=%lld open_brd_us=%lld open_mix_us=%lld retries=%d",
                              &position, &openBrd, &openMix, &retries) == 4;
  result.position = position;
  result.openBrdMicros = openBrd;
  result.retries = retries;
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  if (pid_ > 0) {
    // At least one second remains for the exit, even when ReadLine used up the deadline.
    const auto left = std::max(deadline - steady_clock::now(), steady_clock::duration(std::chrono::seconds(1)));
    const int code = WaitForChild(pid_, std::chrono::duration_cast<std::chrono::milliseconds>(left));
    if (code != 0) result.posted = false;
    if (code == kNoEnd) result.line += " (killed: still going at the test's deadline)";
  }
  pid_ = -1;
  return result;
}

NodeProcess::~NodeProcess() {
  if (out_ >= 0) ::close(out_);
  if (pid_ > 0) KillAndReap(pid_);  // a test cut short
}

}  // namespace vendol::e2e
