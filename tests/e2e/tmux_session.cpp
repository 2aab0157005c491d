/*
 * Runs a command in a detached tmux session, sends it keys and reads back its screen, with each
 * step a separate short run of the tmux client. Requests all pass through Tmux(), which names the
 * object's own socket every time, so they reach the one server the constructor started. The
 * constructor records success in started_; without it SendKeys, Capture and PaneValue return a
 * failure value and run nothing. WaitUntil polls through Capture, and the destructor ends the
 * session and removes the socket.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "e2e/run_binary.h"

extern char** environ;

namespace vendol::e2e {
namespace {

// How often a waiting test looks at the screen again.
constexpr std::chrono::milliseconds kPollInterval{50};
// A Unix socket's path must fit in sockaddr_un.
constexpr size_t kMaxSocketPath = 100;

// An empty entry in PATH means the current directory. The loop condition is <= so that a trailing
// colon counts as such an entry: for "/bin:" the second pass has start 5, equal to the size, and
// tries "./" plus the program.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string directory = end > start ? directories.substr(start, end - start) : ".";
    const std::string candidate = directory + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The search runs once per process, so a later change to PATH goes unnoticed. An empty result is
// what Available() takes as no tmux.
const std::string& TmuxPath() {
  static const std::string path = FindOnPath("tmux");
  return path;
}

// The process id keeps test processes running side by side apart, the counter the sessions within
// one process.
std::string UniqueName() {
  static std::atomic<int> next{0};
  return "vendol-test-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
}

std::string SocketPath(const std::string& name) {
  std::error_code ec;
  std::string directory = std::filesystem::temp_directory_path(ec).string();
  // The 7 counts the slash, the five characters of ".tmux" and the terminating null: with a name
  // of 20 characters, a directory of up to 73 is kept.
  if (ec || directory.size() + name.size() + 7 > kMaxSocketPath) directory = "/tmp";
  return directory + "/" + name + ".tmux";
}

// The server that the first command starts passes its environment on to the
// session: a UTF-8 locale for the box characters, and no trace of a tmux that
// the tests themselves may run in.
std::vector<std::string> TmuxEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("TMUX=") || variable.starts_with("TMUX_PANE=") || variable.starts_with("LC_ALL=")) {
      continue;
    }
    environment.emplace_back(variable);
  }
  environment.emplace_back("LC_ALL=C.UTF-8");
  return environment;
}

// The pointers lead into the strings of `words`, which must stay alive and unchanged until execve
// has used them. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool TmuxSession::Available() { return !TmuxPath().empty(); }

TmuxSession::TmuxSession(const std::string& command, int rows) : name_(UniqueName()), socket_(SocketPath(name_)) {
  if (!Available()) {
    error_ = "tmux is not on PATH";
    return;
  }
  std::string output;
  // The options come first, so that the session's program starts on a terminal
  // of its final size.
  const int code = Tmux({"set-option", "-g", "status", "off", ";", "set-option", "-g", "default-terminal",
                         "tmux-256color", ";", "new-session", "-d", "-s", name_, "-x", "80", "-y",
                         std::to_string(rows), "--", "/bin/sh", "-c", command},
                        &output, &error_);
  started_ = code == 0;
  if (!started_ && error_.empty()) error_ = "tmux ended with " + std::to_string(code);
}

TmuxSession::~TmuxSession() {
  if (started_) {
    std::string ignored;
    Tmux({"kill-session", "-t", name_}, &ignored);
  }
  std::error_code ec;
  std::filesystem::remove(socket_, ec);
}

// True means that tmux took the keys, not that the program has read them yet.
bool TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", name_};
  args.insert(args.end(), keys.begin(), keys.end());
  std::string ignored;
  return started_ && Tmux(args, &ignored) == 0;
}

CapturedScreen TmuxSession::Capture(bool withColours) {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", name_};
  if (withColours) args.emplace_back("-e");
  std::string output;
  if (!started_ || Tmux(args, &output) != 0) return CapturedScreen();
  return CapturedScreen(output);
}

std::string TmuxSession::PaneValue(const std::string& format) {
  std::string output;
  if (!started_ || Tmux({"display-message", "-p", "-t", name_, format}, &output) != 0) return "";
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

bool TmuxSession::WaitUntil(const std::function<bool(const CapturedScreen&)>& done,
                            std::chrono::milliseconds timeout, CapturedScreen* last) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    *last = Capture(true);
    if (done(*last)) return true;
    // The time is checked only after a look at the screen, so even a zero timeout gets one look,
    // and on failure `last` holds the screen that was judged last.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::Tmux(const std::vector<std::string>& args, std::string* output, std::string* errors) const {
  std::vector<std::string> argv = {TmuxPath(), "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> environment = TmuxEnvironment();
  // Built before the fork, since the child of a process with several threads should not allocate
  // memory before it calls execve.
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);

  int outPipe[2];
  int errPipe[2];
  // Close-on-exec drops the original pipe ends in the child; the copies dup2 makes on descriptors
  // 0 to 2 lack the flag and survive.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
    // Reached only if execve fails; _exit skips the exit handlers and buffered output inherited
    // from the test process.
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (child < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return -1;
  }
  StartedRun run;
  run.pid = child;
  run.outputFd = outPipe[0];
  run.errorFd = errPipe[0];
  // Both pipes are read to their end together, so that neither can fill up and
  // stall tmux.
  const RunOutput ran = FinishVendol(run, std::chrono::minutes(2));
  *output += ran.output;
  if (errors != nullptr) *errors += ran.errors;
  if (ran.killed) ADD_FAILURE() << "tmux " << args.front() << " had not ended within 2 minutes; the test killed it";
  return ran.exitCode >= 0 && ran.exitCode < 1000 ? ran.exitCode : -1;
}

}  // namespace vendol::e2e
