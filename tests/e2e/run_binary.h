#pragma once
// Runs the real vendol binary in a directory, headless, and collects what it wrote.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vendol::e2e {

struct RunOutput {
  int exitCode = -1;  // 1000 + the signal's number when a signal ended the run
  std::string output;  // standard output
  std::string errors;  // standard error
  bool killed = false;  // the test killed the run at its deadline
};

RunOutput RunVendol(const std::string& directory, const std::vector<std::string>& args);

// A run that was started and not yet waited for, so that a test can signal it.
struct StartedRun {
  pid_t pid = -1;
  int outputFd = -1;  // the read end of the run's standard output
  int errorFd = -1;   // the read end of its standard error
  bool exited = false;
  int status = 0;  // waitpid's status once exited
};

inline constexpr char kStrace[] = "/usr/bin/strace";

// The program run under strace with the options given (a program of the tests'
// tools, to see or fail the system calls it makes).
RunOutput RunVendolUnderStrace(const std::string& directory, const std::vector<std::string>& straceOptions,
                               const std::vector<std::string>& args);

// inChild, when given, runs in the child just before the binary starts (to set
// resource limits, say). binary: another copy of the program to run.
StartedRun StartVendol(const std::string& directory, const std::vector<std::string>& args,
                       const std::function<void()>& inChild = {}, const std::string& binary = VENDOL_BINARY);
// False once the run has ended (its status is then kept for FinishVendol).
bool StillRunning(StartedRun& run);
// Reads the run's output to its end and waits for it; a run that has not ended
// within `limit` is killed (exit code 1009, `killed` set, and standard error says so).
RunOutput FinishVendol(StartedRun& run, std::chrono::seconds limit = std::chrono::seconds(300));

// Waits for the child `pid` to end: its exit code (1000 + the signal's number when
// a signal ended it), or kNoEnd when it had not ended within `limit` and was killed.
inline constexpr int kNoEnd = -2;
int WaitForChild(pid_t pid, std::chrono::milliseconds limit);
// The same with the moment to give up at (at once when it has passed).
int WaitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline);
// Kills the child `pid` and reaps it, waiting at most ten seconds (a process killed
// in the middle of a system call ends when the call returns).
void KillAndReap(pid_t pid);

// Reads `fd` until its end, until it has `most` bytes, or until `deadline`,
// whichever comes first.
std::string ReadPipe(int fd, size_t most, std::chrono::steady_clock::time_point deadline);

// Runs `command` under /bin/sh -c in a process group of its own, as std::system
// would run it: its exit code (1000 + the signal's number when a signal ended it),
// or kNoEnd when it had not ended within `limit`; the group was then killed, and
// the test fails, saying so.
int RunShell(const std::string& command, std::chrono::seconds limit = std::chrono::seconds(300));

// The state letter of /proc/PID/stat ('T': stopped), or 0.
char ProcessState(pid_t pid);
// Calls `done` every millisecond until it answers true (true) or `limit` has passed
// (false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace vendol::e2e
