/*
 * Runs programs in forked children for the tests and gathers what they print and how they ended.
 * StartVendol hands back a pid and the read ends of two pipes; FinishVendol drains both, kills the
 * child once the limit passes, and closes and reaps what was started, so it is called once per
 * run. StillRunning may be asked in between: if it reaps the child, the status stays in the
 * StartedRun for FinishVendol. The remaining helpers wait for a bare pid, read one pipe, run a
 * shell command or poll a condition, each against a time limit.
 */
#include "e2e/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "fixture/bbs_fixture.h"

namespace vendol::e2e {
namespace {

using std::chrono::steady_clock;

// Waits for the child to end until `deadline`, putting waitpid's status in
// *status; false when it had not ended by then.
bool WaitForStatus(pid_t pid, steady_clock::time_point deadline, int* status) {
  for (;;) {
    // Asked before the clock is looked at, so a child that has already ended is reaped even when
    // the deadline is past. An error, such as a pid already reaped, answers false at once and
    // leaves *status alone.
    const pid_t ended = ::waitpid(pid, status, WNOHANG);
    if (ended == pid) return true;
    if (ended < 0 || steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// KillAndReap, answering waitpid's status.
int KillForStatus(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  // The bare number SIGKILL is itself a valid wait status, "ended by signal 9", so a child that
  // could not be reaped in ten seconds still reads as killed.
  if (!WaitForStatus(pid, steady_clock::now() + std::chrono::seconds(10), &status)) status = SIGKILL;
  return status;
}

// Exit codes stop at 255, so a death by signal cannot be mistaken for one: SIGKILL, 9, gives 1009.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }

}  // namespace

StartedRun StartVendol(const std::string& directory, const std::vector<std::string>& args,
                       const std::function<void()>& inChild, const std::string& binary) {
  StartedRun run;
  int pipeFds[2], errorFds[2];
  if (::pipe(pipeFds) != 0) return run;
  if (::pipe(errorFds) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return run;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(errorFds[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::close(pipeFds[0]);
    ::close(errorFds[0]);
    // The arguments' relative paths are resolved from here, and so is a relative `binary`. _exit
    // leaves the forked copy of the test process without running its exit handlers or flushing its
    // buffers twice.
    if (::chdir(directory.c_str()) != 0) _exit(127);
    // A base found in use is tried again at once, unless a test asks for the wait.
    ::setenv("VENDOL_RETRY_WAIT", "0", 0);
    // Runs after the redirections and the default above, so it can override either, and its
    // changes stay in the child.
    if (inChild) inChild();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    _exit(127);
  }
  ::close(pipeFds[1]);
  ::close(errorFds[1]);
  // The parent's write ends had to be closed first: while one stayed open, FinishVendol would
  // never see the end of that pipe.
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(errorFds[0]);
    return run;
  }
  run.pid = child;
  run.outputFd = pipeFds[0];
  run.errorFd = errorFds[0];
  return run;
}

bool StillRunning(StartedRun& run) {
  if (run.exited || run.pid < 0) return false;
  // This waitpid reaps the child, and a status can be had only once; `exited` keeps FinishVendol
  // from waiting for it again.
  if (::waitpid(run.pid, &run.status, WNOHANG) == run.pid) run.exited = true;
  return !run.exited;
}

RunOutput FinishVendol(StartedRun& run, std::chrono::seconds limit) {
  RunOutput result;
  if (run.pid < 0) return result;
  const auto deadline = steady_clock::now() + limit;
  bool killed = false;
  // Both pipes are read as they fill, so that neither side waits for the other.
  pollfd ends[2] = {{run.outputFd, POLLIN, 0}, {run.errorFd, POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    // A negative timeout would make poll wait forever, so a deadline 5 ms gone counts as 0. After
    // the kill, each poll gets a second for the pipes to drain and close.
    const int ready = ::poll(ends, 2, killed ? 1000 : static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (ready == 0 && killed)) break;
    if (ready == 0) {
      // The pipes close once the killed run is gone (it starts no process of its own).
      ::kill(run.pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips an entry whose fd is negative, which is how a finished pipe drops out. A hangup
      // also sets revents, and the read then returns what is left before it returns 0.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<size_t>(got));
        continue;
      }
      ::close(ends[i].fd);
      ends[i].fd = -1;
      --open;
    }
  }
  for (const pollfd& end : ends) {
    if (end.fd >= 0) ::close(end.fd);
  }
  run.outputFd = run.errorFd = -1;
  if (!run.exited) {
    // Closed pipes do not prove that the child has ended, so it gets at least one more second,
    // even when the deadline is already past.
    if (!WaitForStatus(run.pid, std::max(deadline, steady_clock::now() + std::chrono::seconds(1)), &run.status)) {
      run.status = KillForStatus(run.pid);
      killed = true;
    }
    run.exited = true;
  }
  result.exitCode = ExitCodeOf(run.status);
  result.killed = killed;
  if (killed) {
    result.errors += "\n(the test killed the run: it had not ended within " + std::to_string(limit.count()) + " s)\n";
  }
  return result;
}

int WaitForChild(pid_t pid, std::chrono::milliseconds limit) { return WaitForChild(pid, steady_clock::now() + limit); }

int WaitForChild(pid_t pid, steady_clock::time_point deadline) {
  int status = 0;
  if (WaitForStatus(pid, deadline, &status)) return ExitCodeOf(status);
  (void)KillForStatus(pid);
  return kNoEnd;
}

void KillAndReap(pid_t pid) { (void)KillForStatus(pid); }

std::string ReadPipe(int fd, size_t most, steady_clock::time_point deadline) {
  std::string got;
  char buffer[4096];
  while (got.size() < most) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    pollfd end = {fd, POLLIN, 0};
    const int ready = ::poll(&end, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // The cap keeps the result from exceeding `most`: for 5000, a full first read of 4096 leaves
    // 904 for the next. On a timeout, error or end of file the caller gets what came so far, and
    // the descriptor stays open.
    const ssize_t bytes = ::read(fd, buffer, std::min(sizeof buffer, most - got.size()));
    if (bytes < 0 && errno == EINTR) continue;
    if (bytes <= 0) break;
    got.append(buffer, static_cast<size_t>(bytes));
  }
  return got;
}

int RunShell(const std::string& command, std::chrono::seconds limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return -1;
  (void)::setpgid(child, child);  // whichever of the two comes first
  const int code = WaitForChild(child, limit);
  // WaitForChild has killed only the shell itself. The negative pid addresses the whole process
  // group, which is why the shell was given its own.
  if (code == kNoEnd) {
    ::kill(-child, SIGKILL);  // what the shell started, still going
    ADD_FAILURE() << "the command had not ended within " << limit.count() << " s; the test killed it: " << command;
  }
  return code;
}

char ProcessState(pid_t pid) {
  const std::string stat = fixture::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' ends
  // it: in "12 (a) b) S 1" the state is the S two places on.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so `done` is asked at least once, even with a limit of zero.
    if (done()) return true;
    if (steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

RunOutput RunVendol(const std::string& directory, const std::vector<std::string>& args) {
  StartedRun run = StartVendol(directory, args);
  return FinishVendol(run);
}

RunOutput RunVendolUnderStrace(const std::string& directory, const std::vector<std::string>& straceOptions,
                               const std::vector<std::string>& args) {
  std::vector<std::string> all = straceOptions;
  // strace reads its own options first, then the program to run, then that program's arguments, so
  // this order matters.
  all.push_back(VENDOL_BINARY);
  all.insert(all.end(), args.begin(), args.end());
  StartedRun run = StartVendol(
      directory, all,
      [] {
        // LeakSanitizer cannot work under ptrace: a sanitizer build's leak check is
        // off for this run alone, which would otherwise end in the sanitizer's error.
        const char* options = std::getenv("ASAN_OPTIONS");
        // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0".
        const std::string set = (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") +
                                "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", set.c_str(), 1);
      },
      kStrace);
  return FinishVendol(run);
}

}  // namespace vendol::e2e
