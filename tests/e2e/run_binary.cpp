#include "e2e/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vendol::e2e {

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
    if (::chdir(directory.c_str()) != 0) _exit(127);
    // A base found in use is tried again at once, unless a test asks for the wait.
    ::setenv("VENDOL_RETRY_WAIT", "0", 0);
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
  if (::waitpid(run.pid, &run.status, WNOHANG) == run.pid) run.exited = true;
  return !run.exited;
}

namespace {

// The longest any run of a test may take, in the slowest build: past it the run is
// killed and the test sees it, instead of waiting for ever.
constexpr auto kRunDeadline = std::chrono::minutes(10);

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads both pipes as they fill, so that neither side waits for the other. False
// when the deadline came first.
bool ReadToTheEnd(StartedRun& run, RunOutput& result, std::chrono::steady_clock::time_point deadline) {
  pollfd ends[2] = {{run.outputFd, POLLIN, 0}, {run.errorFd, POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const int ready = ::poll(ends, 2, MillisecondsLeft(deadline));
    if (ready == 0) break;
    if (ready < 0) continue;  // interrupted
    for (int i = 0; i < 2; ++i) {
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
  return open == 0;
}

}  // namespace

RunOutput FinishVendol(StartedRun& run) {
  RunOutput result;
  if (run.pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
  bool ended = ReadToTheEnd(run, result, deadline);
  while (ended && StillRunning(run)) {
    if (MillisecondsLeft(deadline) == 0) ended = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    ::kill(run.pid, SIGKILL);
    result.errors += "\n[the run did not end within its deadline and was killed]\n";
  }
  if (!run.exited) {
    ::waitpid(run.pid, &run.status, 0);
    run.exited = true;
  }
  const int status = run.status;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

RunOutput RunVendol(const std::string& directory, const std::vector<std::string>& args) {
  StartedRun run = StartVendol(directory, args);
  return FinishVendol(run);
}

RunOutput RunVendolUnderStrace(const std::string& directory, const std::vector<std::string>& straceOptions,
                               const std::vector<std::string>& args) {
  std::vector<std::string> all = straceOptions;
  all.push_back(VENDOL_BINARY);
  all.insert(all.end(), args.begin(), args.end());
  StartedRun run = StartVendol(
      directory, all,
      [] {
        // LeakSanitizer cannot work under ptrace: a sanitizer build's leak check is
        // off for this run alone, which would otherwise end in the sanitizer's error.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string set = (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") +
                                "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", set.c_str(), 1);
      },
      kStrace);
  return FinishVendol(run);
}

}  // namespace vendol::e2e
