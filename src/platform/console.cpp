#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vendol {

void Console::Note(std::string_view line) {
  const std::string text = "vendol: " + std::string(line) + "\n";
  const char* bytes = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t put = ::write(STDERR_FILENO, bytes, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nobody to tell: the line is lost, the run goes on
    bytes += put;
    left -= static_cast<size_t>(put);
  }
}

}  // namespace vendol
