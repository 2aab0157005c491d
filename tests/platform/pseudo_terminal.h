#pragma once
// A pseudo-terminal for tests: the program side is `side()`, and everything the
// program writes there is collected from the other side.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

namespace vendol::testing_pty {

class PseudoTerminal {
 public:
  PseudoTerminal(unsigned short rows, unsigned short columns) {
    winsize size{rows, columns, 0, 0};
    ok_ = ::openpty(&controller_, &side_, nullptr, nullptr, &size) == 0;
    if (ok_) reader_ = std::thread([this] { Collect(); });
  }
  ~PseudoTerminal() { Close(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return ok_; }
  int side() const { return side_; }
  void Type(const std::string& keys) { (void)!::write(controller_, keys.data(), keys.size()); }
  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{rows, columns, 0, 0};
    ::ioctl(controller_, TIOCSWINSZ, &size);
  }
  // Closes the program side and returns all it wrote.
  std::string Finish() {
    Close();
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

 private:
  void Collect() {
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(controller_, buffer, sizeof buffer);
      if (count <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(count));
    }
  }
  void Close() {
    if (!ok_) return;
    ok_ = false;
    ::close(side_);
    reader_.join();
    ::close(controller_);
  }

  bool ok_ = false;
  int controller_ = -1;
  int side_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace vendol::testing_pty
