#pragma once
// Runs a program on a real terminal for a test: a detached tmux session of 80x25
// (or another height) on a tmux server of its own, keys typed with send-keys, the screen read back
// with capture-pane. Only this session's server is ever stopped.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/captured_screen.h"

namespace vendol::e2e {

// Quotes a word for /bin/sh.
std::string ShellQuote(const std::string& word);

class TmuxSession {
 public:
  // True when a tmux program is found on PATH.
  static bool Available();

  // Runs `command` under /bin/sh -c in a new session named "vendol-test-<pid>-<n>":
  // 80 columns, `rows` rows, no status line, a 256-colour terminal type and a UTF-8
  // locale. The session ends when the command does.
  explicit TmuxSession(const std::string& command, int rows = 25);
  // Kills the session; its server, which holds nothing else, goes with it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // What tmux said when the session could not be started.
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }

  // Keys as tmux names them ("Escape", "Enter") or literal text.
  bool SendKeys(const std::vector<std::string>& keys);
  // The visible screen; with colours, capture-pane's -e escapes are read too.
  CapturedScreen Capture(bool withColours = false);
  // A value of the pane as tmux's display-message formats it ("#{alternate_on}",
  // "#{cursor_flag}", "#{pane_pid}"); empty when tmux could not be asked.
  std::string PaneValue(const std::string& format);
  // Captures the screen (with colours) until `done` holds for it or `timeout` has
  // passed; *last is the last capture. True when `done` held.
  bool WaitUntil(const std::function<bool(const CapturedScreen&)>& done, std::chrono::milliseconds timeout,
                 CapturedScreen* last);

 private:
  // Runs tmux against this session's server; returns its exit code (-1 when it
  // could not be run) and what it printed on standard output in *output and on
  // standard error in *errors.
  int Tmux(const std::vector<std::string>& args, std::string* output, std::string* errors = nullptr) const;

  std::string name_;
  std::string socket_;
  bool started_ = false;
  std::string error_;
};

}  // namespace vendol::e2e
